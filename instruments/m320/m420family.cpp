// The M420 row of the driver factory's model table.
#include "instruments/factory.h"
#include "instruments/m320/collectionm420.h"
#include "instruments/m320/m320timing.h"
#include "instruments/m320/m420import.h"
#include "instruments/m320/m420model.h"

DAQ_DRIVER_FAMILY(m420)
{
    // The description is built for CollectionM420 under the model name "M420", then filled from
    // the M420 model's lists and functions.
    ModelDescription d = ModelDescription::of<CollectionM420>(QStringLiteral("M420"));
    d.rates = M420::rates();
    d.commTypes = M420::commTypes();
    d.compensations = M420::compensations();
    d.units = M420::units();
    d.wirings = M420::wirings();
    d.channelTypes = M420::channelTypes();
    // Passed as functions, so the factory asks for the functions and numbers of each type or count
    // when it needs them.
    d.channelFunctionsOf = &M420::channelFunctionList;
    d.channelNumbersOf = &M420::channelNumberList;
    d.maxChannels = M420::ChannelCount;
    d.coefficientsOf = &M420::coefficientMask;
    d.validate = &M420::validateChannels;
    d.scanInterval = M420::MinScanInterval;
    d.baudRates = M420::baudRates();
    d.filterCounts = M420::filterCounts();
    // Address and filter count; no baud rate, IP address, subnet mask or port.
    d.hardwareMask = {true, false, false, false, false, true};
    d.timingKeys = {Timing::RegisterReplyWait,    Timing::RegisterProbeWait,   Timing::CommOpenStateWait,
                    Timing::DeviceInfoWritePause, Timing::M420ValueRetryPause, Timing::M420SocketReplyWait};
    // Each call makes a new reader, so the columns one import stores never carry over to another.
    d.recordReader = [] { return std::make_unique<M420Import::FileReader>(); };
    return {d};
}
