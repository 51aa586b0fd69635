#pragma once

// The one pseudo-random sequence of the charts (series colours, marker
// colours): a fixed seed, so every run of the program draws the same colours.
// GUI thread only.
namespace ChartRandom {

// Next number of the sequence, 0 to 2^31 - 1.
int next();
// Starts the sequence again from its seed.
void restart();

} // namespace ChartRandom
