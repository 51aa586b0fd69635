/*
 * Runs the lite program with a main window of the lite edition.
 */
#include "litewindow.h"

#include "shell/kwd4100.h"
#include "shell/program.h"

int main(int argc, char *argv[])
{
    return runProgram(argc, argv, [] { return new KWD4100(Lite::windowEdition()); });
}
