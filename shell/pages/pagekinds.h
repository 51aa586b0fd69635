#pragma once

#include "widgets/pagekind.h"

// The page kinds of the shell's own pages that need nothing of the window (the
// system-settings page is KWD4100::systemSetPage()).

// The audit-log page, with the audit-log buttons' actions.
PageKind viewLogPage();
