#pragma once

class KWD4100;

// The pages and the acquisition chain of daqstation, registered with its main
// window, and the drivers' full edition. daqstation-lite registers its own list.
void registerDaqstationPages(KWD4100 &window);
