// The M320 row of the driver factory's model table.
#include "instruments/factory.h"
#include "instruments/m320/collectionm320.h"
#include "instruments/m320/m320import.h"
#include "instruments/m320/m320model.h"
#include "instruments/m320/m320timing.h"

// Builds the M320's model description: the fixed option lists are stored once, while the per-type
// lists, coefficient mask, validation and scan time are given as functions of m320model so they
// are asked for each row.
DAQ_DRIVER_FAMILY(m320)
{
    ModelDescription d = ModelDescription::of<CollectionM320>(QStringLiteral("M320"));
    d.rates = M320::rates();
    d.commTypes = M320::commTypes();
    d.compensations = M320::compensationModes();
    d.units = M320::allUnits();
    d.unitsOf = &M320::unitList;
    d.wiringsOf = &M320::wiringList;
    d.channelTypesOf = &M320::channelTypeList;
    d.channelFunctionsOf = &M320::channelFunctionList;
    d.channelNumbersOf = &M320::channelNumberList;
    d.maxChannels = M320::ChannelCount;
    d.coefficientsOf = &M320::coefficientMask;
    d.validate = &M320::validateChannels;
    d.sendsGains = true; // the gain/offset write of every row whose gain is set
    d.scanIntervalOf = &M320::minScanInterval;
    d.baudRates = M320::baudRates();
    d.hardwareMask = {true, true, true, true, true, false};
    d.timingKeys = {Timing::RegisterReplyWait, Timing::RegisterProbeWait, Timing::CommOpenStateWait,
                    Timing::M320ScanWait, Timing::M320SettingsPause};
    // A new FileReader is made per call, so each import starts with its own matched columns
    // instead of sharing those of an earlier file.
    d.recordReader = [] { return std::make_unique<M320Import::FileReader>(); };
    return {d};
}
