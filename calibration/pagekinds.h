#pragma once

#include "widgets/pagekind.h"

// The calibration page for the program's page list: it stays while a
// calibration runs ("正在校准中！").
PageKind channelCalibrationPage();
