// The K60-family rows of the driver factory's model table: what each model
// offers, from its row of the model tables (k60models.h, k60mapmodels.h) or its
// protocol file, and its driver.
#include "instruments/factory.h"
#include "instruments/k60/collectionk60.h"
#include "instruments/k60/collectionk60tc.h"
#include "instruments/k60/k60layout.h"
#include "instruments/k60/k60tcprotocol.h"
#include "instruments/k60/k60timing.h"
#include "instruments/k60/k90protocol.h"
#include "instruments/registers/m580protocol.h"
#include "instruments/registers/protocolcollection.h"
#include "store/vocabulary.h"

namespace {

// The waits of the modules on the family's link.
QVector<Timing::Key> linkKeys()
{
    return {Timing::RegisterReplyWait, Timing::RegisterProbeWait,  Timing::CommOpenStateWait,
            Timing::DeviceInfoWritePause, Timing::K60BlockReplyWait, Timing::K60BlockRetryPause,
            Timing::K60ReadRetryPause, Timing::K60BlockGap,       Timing::K60CoefficientPause};
}

// What a row of either model table says of the channels: their one type,
// functions, numbers, coefficients and the check of a table.
template <class Row>
void describeChannels(ModelDescription &d, const Row &row)
{
    d.channelTypes = QStringList{row.channelType};
    d.channelFunctions = row.functions;
    d.channelNumbers = K60::channelNumberList(row, 0);
    d.channelNumbersOf = [&row](int count) { return K60::channelNumberList(row, count); };
    d.maxChannels = row.channels;
    d.coefficientsOf = [&row](const QString &function) { return K60::coefficientMask(row, function); };
    d.validate = [&row](const QList<ChannelRecord> &channels, QString &error) {
        return K60::validateChannels(row, channels, error);
    };
}

// The layouts of the model tables' rows (k60layout.h): one per row, each
// serving every model string of its row.
const K60::ModuleLayout kK60{K60::K60Module};
const K60::ModuleLayout kQV27N{K60::QV27NModule};
const K60::ModuleLayout kQV27R{K60::QV27RModule};
const K60::MappedLayout kK60Ch32{K60::K60Ch32Model};
const K60::MappedLayout kK60Rtd{K60::K60RtdModel};
const K60::MappedLayout kK60Ch36Ntc{K60::K60Ch36NtcModel};
const K60::MappedLayout kK60Ch36Rtd{K60::K60Ch36RtdModel};
const K60::MappedLayout kK70Ntc{K60::K70NtcModel};
const K60::MappedLayout kK70Rtd{K60::K70RtdModel};

// The one driver of those models, with the layout of the model's row.
template <const auto &layout>
Collection *k60Driver(const ModelDescription &description, DriverEdition)
{
    return new CollectionK60(description, layout);
}

template <const auto &layout>
ModelDescription withDriver(const char *model)
{
    ModelDescription d;
    d.model = QString::fromUtf8(model);
    d.create = &k60Driver<layout>;
    return d;
}

// A 16- or 4-channel module from its row of k60models.h.
template <const K60::ModuleLayout &layout>
ModelDescription module(const char *model)
{
    const K60::ModuleModel &row = layout.model;
    ModelDescription d = withDriver<layout>(model);
    d.rates = K60::rates();
    d.commTypes = K60::commTypes(row);
    d.compensations = K60::compensations();
    d.units = K60::units();
    d.wirings = K60::wirings();
    describeChannels(d, row);
    d.scanInterval = 0.1;
    d.baudRates = K60Link::baudRates(8);
    d.filterCounts = K60Link::filterCounts();
    d.hardwareMask = K60::hardwareMask(row);
    d.timingKeys = linkKeys();
    return d;
}

// A module with a register map of its own, from its row of k60mapmodels.h.
template <const K60::MappedLayout &layout>
ModelDescription mapped(const char *model)
{
    const K60::MappedModel &row = layout.model;
    ModelDescription d = withDriver<layout>(model);
    d.rates = row.rates;
    d.commTypes = QStringList{CommType::serial(), CommType::network()};
    d.compensations = K60::compensations();
    d.units = row.units;
    d.wirings = row.wirings;
    describeChannels(d, row);
    d.scanIntervalOf = [&row](const QString &rate, const QList<ChannelRecord> &) {
        return K60::minScanInterval(row, rate);
    };
    d.baudRates = K60Link::baudRates(9);
    d.filterCounts = K60Link::filterCounts();
    d.hardwareMask = ModelDescription::flags(6, true);
    d.timingKeys = linkKeys();
    return d;
}

ModelDescription thermocoupleModule()
{
    ModelDescription d = ModelDescription::of<CollectionK60_TC>(QStringLiteral("K60-TC"));
    d.rates = QStringList{Word::standard()};
    d.commTypes = QStringList{CommType::serial(), CommType::network()};
    d.compensations = QStringList{Word::internalCompensation()};
    d.units = K60TC::units();
    d.wirings = K60TC::wirings();
    d.channelTypes = QStringList{K60TC::channelType()};
    d.channelFunctions = K60TC::thermocouples();
    d.channelNumbers = K60TC::channelNumberList(0);
    d.channelNumbersOf = &K60TC::channelNumberList;
    d.maxChannels = K60TC::ChannelCount;
    d.validate = &K60TC::validateChannels;
    d.scanInterval = 1.0;
    d.baudRates = M580::baudRates();
    d.filterCounts = K60Link::filterCounts();
    d.hardwareMask = ModelDescription::flags(6, true);
    d.timingKeys = {Timing::K60TcReplyWait, Timing::K60TcProbeWait, Timing::CommOpenStateWait,
                    Timing::DeviceInfoWritePause, Timing::K60TcConfigureSettle};
    return d;
}

ModelDescription meter()
{
    ModelDescription d = ProtocolCollection::describe<K90::ProtocolTable>(QStringLiteral("K90"));
    d.rates = M580::rates();
    d.commTypes = QStringList{CommType::serial()};
    d.compensations = M580::compensations();
    d.units = M580::units();
    d.wirings = M580::wirings();
    d.channelTypes = K90::channelTypes();
    d.channelFunctionsOf = &M580::channelFunctionList;
    d.channelNumbers = QStringList{QStringLiteral("101")};
    d.maxChannels = 1;
    d.coefficientsOf = &M580::coefficientMask;
    d.validate = &K90::validateChannels;
    d.scanInterval = 0.01;
    d.baudRates = M580::baudRates();
    d.filterCounts = K60Link::filterCounts();
    // Address, baud rate and filter count; no network settings.
    d.hardwareMask = QList<bool>{true, true, false, false, false, true};
    d.timingKeys = {Timing::RegisterReplyWait, Timing::RegisterProbeWait, Timing::CommOpenStateWait,
                    Timing::DeviceInfoWritePause};
    return d;
}

} // namespace

DAQ_DRIVER_FAMILY(k60)
{
    return {
        module<kK60>("K60"),
        module<kK60>("K60-NTC"),
        module<kK60>("K60-Plus"),
        module<kK60>("K70"),
        module<kQV27N>("QV27N"),
        module<kQV27R>("QV27R"),
        mapped<kK60Ch32>("K60-32CH"),
        mapped<kK60Rtd>("K60-RTD"),
        mapped<kK60Ch36Ntc>("K60-NTC-36CH"),
        mapped<kK60Ch36Rtd>("K60-RTD-36CH"),
        mapped<kK70Ntc>("K70-NTC-32CH"),
        mapped<kK70Rtd>("K70-RTD-32CH"),
        thermocoupleModule(),
        meter(),
    };
}
