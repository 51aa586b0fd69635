#pragma once

// Keeps the system and the display awake for as long as the program runs.
// Asks the login manager for an idle and sleep inhibitor where one is reachable;
// otherwise it logs that it could not and the program goes on. Never fatal.
void keepSystemAwake();
