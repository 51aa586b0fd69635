#pragma once

#include <QtGlobal>

// Blocks the calling thread for at least `ms` milliseconds of monotonic time.
// Processes no events. Sleeps in short slices instead of spinning, so a long
// wait costs no processor time; 0 returns at once.
void delayMs(quint32 ms);
