// The K60-family rows of the driver factory's model table: what each model
// offers, from its row of the model tables (k60models.h, k60mapmodels.h) or its
// protocol file, and its driver.
#include "instruments/factory.h"
#include "instruments/k60/collectionk60.h"
#include "instruments/k60/collectionk60mapped.h"
#include "instruments/k60/collectionk60tc.h"
#include "instruments/k60/collectionk90.h"
#include "instruments/k60/k60mapmodels.h"
#include "instruments/k60/k60models.h"
#include "instruments/k60/k60tcprotocol.h"
#include "instruments/k60/k60timing.h"
#include "instruments/k60/k90protocol.h"
#include "instruments/registers/m580protocol.h"
#include "store/vocabulary.h"

namespace {

// The waits of the modules on the family's link.
QVector<Timing::Key> linkKeys()
{
    return {Timing::RegisterReplyWait, Timing::CommOpenStateWait, Timing::DeviceInfoWritePause,
            Timing::K60BlockReplyWait,  Timing::K60BlockRetryPause, Timing::K60ReadRetryPause,
            Timing::K60BlockGap,        Timing::K60CoefficientPause};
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

// A 16- or 4-channel module from its row of k60models.h.
template <class Driver>
ModelDescription module(const char *model, const K60::ModuleModel &row)
{
    ModelDescription d = ModelDescription::of<Driver>(QString::fromUtf8(model));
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
template <class Driver>
ModelDescription mapped(const char *model, const K60::MappedModel &row)
{
    ModelDescription d = ModelDescription::of<Driver>(QString::fromUtf8(model));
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
    d.timingKeys = {Timing::K60TcReplyWait, Timing::CommOpenStateWait, Timing::DeviceInfoWritePause,
                    Timing::K60TcConfigureSettle};
    return d;
}

ModelDescription meter()
{
    ModelDescription d = ModelDescription::of<CollectionK90>(QStringLiteral("K90"));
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
    d.timingKeys = {Timing::RegisterReplyWait, Timing::CommOpenStateWait, Timing::DeviceInfoWritePause};
    return d;
}

} // namespace

DAQ_DRIVER_FAMILY(k60)
{
    return {
        module<CollectionK60>("K60", K60::K60Module),
        module<CollectionK60>("K60-NTC", K60::K60Module),
        module<CollectionK60>("K60-Plus", K60::K60Module),
        module<CollectionK60>("K70", K60::K60Module),
        module<CollectionQV27N>("QV27N", K60::QV27NModule),
        module<CollectionQV27R>("QV27R", K60::QV27RModule),
        mapped<CollectionK60_32_V1>("K60-32CH", K60::K60Ch32Model),
        mapped<CollectionK60_RTD>("K60-RTD", K60::K60RtdModel),
        mapped<CollectionK60_36_NTC_V1>("K60-NTC-36CH", K60::K60Ch36NtcModel),
        mapped<CollectionK60_36_RTD_V1>("K60-RTD-36CH", K60::K60Ch36RtdModel),
        mapped<CollectionK70_NTC>("K70-NTC-32CH", K60::K70NtcModel),
        mapped<CollectionK70_RTD>("K70-RTD-32CH", K60::K70RtdModel),
        thermocoupleModule(),
        meter(),
    };
}
