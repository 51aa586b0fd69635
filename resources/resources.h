#pragma once

namespace daq {
// Registers the built-in images (":/KWD4100/Image/...") of the static resource library.
void initResources();
}
