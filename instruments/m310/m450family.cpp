// The M450's row of the driver factory's model table.
#include "instruments/factory.h"
#include "instruments/m310/m310textimport.h"
#include "instruments/m310/m310textmodels.h"
#include "instruments/m310/m310timing.h"
#include "instruments/m310/m450collection.h"
#include "instruments/m310/m450models.h"

DAQ_DRIVER_FAMILY(m450)
{
    ModelDescription d = ModelDescription::of<CollectionM450>(QStringLiteral("M450"));
    d.rates = M450::rates();
    d.commTypes = M310Text::commTypes();
    d.compensations = M450::compensations();
    d.units = M450::units();
    d.unitsOf = &M450::unitList;
    d.wirings = M450::wirings();
    d.channelTypes = M450::types();
    d.channelFunctionsOf = &M450::channelFunctionList;
    d.channelNumbersOf = &M450::channelNumberList;
    d.maxChannels = M450::kChannels;
    d.coefficientsOf = &M450::coefficientMask;
    d.validate = &M450::validateChannels;
    d.sendsGains = true; // "CALC:SCAL:GAIN" for every row whose gain is set
    d.scanIntervalOf = [](const QString &rate, const QList<ChannelRecord> &) { return M450::minScanInterval(rate); };
    d.baudRates = M310Text::baudRates();
    d.filterCounts = M310Text::filterCounts();
    // The address is not a setting; baud rate, network and filter count are.
    d.hardwareMask = {false, true, true, true, true, true};
    d.timingKeys = {Timing::TextReplyWait, Timing::CommOpenStateWait, Timing::M310TextGainOffsetPause,
                    Timing::M310TextChannelsOnPause, Timing::M450ColdJunctionPause};
    // The family's record files, read by the shared reader.
    d.recordReader = [] { return std::make_unique<M310TextImport::FileReader>(M310TextImport::Reader::Shared); };
    return {d};
}
