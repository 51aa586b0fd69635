/* A stand-in installer for the update tests: writes its argv[0], the folder it
 * runs in and its other arguments, one a line, into the file named by the
 * environment variable DAQ_PROBE_MARK. */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    const char *mark = getenv("DAQ_PROBE_MARK");
    char folder[4096];
    FILE *out;
    int i;
    if (!mark || !getcwd(folder, sizeof folder))
        return 2;
    out = fopen(mark, "w");
    if (!out)
        return 2;
    fprintf(out, "%s\n%s\n", argv[0], folder);
    for (i = 1; i < argc; ++i)
        fprintf(out, "%s\n", argv[i]);
    return fclose(out) == 0 ? 0 : 2;
}
