#pragma once

#include "widgets/pagekind.h"

// The page kinds of the report pages, for the programs' page lists.

// The report page; it stays while its simple export writes.
PageKind verificationReportPage();
