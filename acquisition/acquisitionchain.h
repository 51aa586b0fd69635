#pragma once

#include "acquisitionrecords.h"

#include <functional>

struct SettingsRecord;

// The acquisition wizard as the main window's "数据采集" button runs it: the
// mode step, the channel step, then the run of the chosen mode. Every dialog
// is modal and parentless and lives only while the chain runs; a later one is
// destroyed before an earlier one.
namespace AcquisitionChain {

// The last step for one mode, given the settings record with both wizard steps
// accepted: it creates its dialog, prepares it from the record, runs it with
// open() and exec(), and destroys it before returning.
using Run = std::function<void(SettingsRecord *settings)>;

struct Steps {
    Acquisition::Edition edition = Acquisition::Edition::Full;
    Run online; // the online acquisition run
    Run import; // the import of instrument record files
};

// The steps this build offers for an edition. A mode whose run is not part of
// the build has an empty Run: the chain then ends after the channel step with
// the record's acquisition fields filled.
Steps standardSteps(Acquisition::Edition edition);

// How far one pass of the chain went.
enum class Outcome {
    ModeCancelled,    // the first dialog was closed without passing its checks
    ChannelsCancelled,
    NoRun,            // both steps accepted; no run for the mode in this build
    Online,           // the online run ran
    Import,           // the import dialog ran
};

// Runs the chain once on `settings`.
Outcome run(SettingsRecord *settings, const Steps &steps);

// The chain as the main window takes it (KWD4100::setAcquisitionChain).
std::function<void(SettingsRecord *settings)> forEdition(Acquisition::Edition edition);

} // namespace AcquisitionChain
