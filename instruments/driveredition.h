#pragma once

// Which program the drivers serve. Both programs share every driver; a model
// that the lite program drives differently (the M450) takes the edition in its
// constructor and keeps it for its life. The factory passes the edition the
// program chose at start-up (setDriverEdition, factory.h).
enum class DriverEdition {
    Full, // daqstation
    Lite, // daqstation-lite
};
