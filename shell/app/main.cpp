/*
 * Starts the program with a factory that builds the daqstation window and registers its pages.
 */
#include "daqstationpages.h"

#include "shell/kwd4100.h"
#include "shell/program.h"

int main(int argc, char *argv[])
{
    return runProgram(argc, argv, [] {
        auto *window = new KWD4100;
        registerDaqstationPages(*window);
        return window;
    });
}
