#pragma once

#include <functional>

class KWD4100;

// The start of a program around its main window, the same for both programs:
// the time zone, the application, the log file handler, keep-awake, resources,
// the Bluetooth probe, the font substitutes and the fitting of windows to the
// screen; then the window made by `createWindow` (after the application
// exists), the event loop, and at the end the workers still running joined
// before the program returns.
int runProgram(int argc, char *argv[], const std::function<KWD4100 *()> &createWindow);
