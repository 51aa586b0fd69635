/*
 * Registers the resources and images libraries once; calls after the first do nothing.
 */
#include "resources.h"

#include <QtGlobal>

static void initDaqResources()
{
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(images);
}

namespace daq {
void initResources()
{
    static bool done = false;
    if (!done) {
        initDaqResources();
        done = true;
    }
}
}
