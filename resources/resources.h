#pragma once

namespace daq {
// Registers the built-in pictures (":/KWD4100/Image/...") of the static resource
// library: those rendered from icons/*.svg at build time and the waiting animation.
void initResources();
}
