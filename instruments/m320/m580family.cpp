// The M580 row of the driver factory's model table.
#include "instruments/factory.h"
#include "instruments/m320/collectionm580.h"
#include "instruments/m320/m320timing.h"
#include "instruments/registers/m580protocol.h"

DAQ_DRIVER_FAMILY(m580)
{
    // The description is built for CollectionM580 under the model name "M580" and then filled from
    // the M580 protocol tables.
    ModelDescription d = ModelDescription::of<CollectionM580>(QStringLiteral("M580"));
    d.rates = M580::rates();
    d.commTypes = M580::commTypes();
    d.compensations = M580::compensations();
    d.units = M580::units();
    d.wirings = M580::wirings();
    // These fields take function addresses rather than lists, so the factory can ask later, with
    // its own arguments, for channel types, functions, numbers and coefficient masks.
    d.channelTypesOf = &M580::channelTypeList;
    d.channelFunctionsOf = &M580::channelFunctionList;
    d.channelNumbersOf = &M580::channelNumberList;
    d.maxChannels = M580::ChannelCount;
    d.coefficientsOf = &M580::coefficientMask;
    d.validate = &M580::validateChannels;
    d.scanInterval = 0.1;
    d.baudRates = M580::baudRates();
    d.filterCounts = M580::filterCounts();
    d.hardwareMask = ModelDescription::flags(6, true);
    // Only the timing keys listed here are offered for this model: the shared register waits plus
    // the M580 block, retry and coefficient pauses.
    d.timingKeys = {Timing::RegisterReplyWait,    Timing::RegisterProbeWait, Timing::CommOpenStateWait,
                    Timing::DeviceInfoWritePause, Timing::M580BlockPause,    Timing::M580BlockRetryPause,
                    Timing::M580CoefficientPause};
    // The family yields a list holding this one description.
    return {d};
}
