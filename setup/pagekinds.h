#pragma once

#include "widgets/pagekind.h"

// The page kinds of the set-up pages, for the programs' page lists.

// The channel-configuration page.
PageKind channelConfigPage();
// The acquisition-device page; it stays while its device test runs.
PageKind acquisitionDevicePage();
