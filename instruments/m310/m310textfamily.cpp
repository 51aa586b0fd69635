// The M310 text family's rows of the driver factory's model table. The bare
// "M310-NTC" and "M310-RTD" reach these rows when "config.ini" maps them to
// their "-V2" strings or to themselves (resolveModelVersion, createCollection).
#include "instruments/factory.h"
#include "instruments/m310/m310textcollection.h"
#include "instruments/m310/m310textmodels.h"
#include "instruments/m310/m310timing.h"

namespace T = M310Text;

namespace {

// The description of one model from its row of m310textmodels.h.
template <class Driver>
ModelDescription describe(const char *model, T::Model which)
{
    const T::TextModel &m = T::model(which);
    ModelDescription d = ModelDescription::of<Driver>(QString::fromUtf8(model));
    d.rates = m.rates;
    d.commTypes = T::commTypes();
    d.compensations = m.compensations;
    d.maxChannels = m.channelCount;
    d.unitsOf = [&m](const QString &type) { return T::unitList(m, type); };
    d.wiringsOf = [&m](const QString &type) { return T::wiringList(m, type); };
    d.channelTypesOf = [&m](int channel) { return T::channelTypeList(m, channel); };
    d.channelFunctionsOf = [&m](const QString &type) { return T::channelFunctionList(m, type); };
    d.channelNumbersOf = [&m](int count) { return T::channelNumberList(m, count); };
    d.coefficientsOf = [&m](const QString &function) { return T::coefficientMask(m, function); };
    d.validate = [&m](const QList<ChannelRecord> &channels, QString &error) {
        return T::validateChannels(m, channels, error);
    };
    d.sendsGains = true; // "CALC:SCAL:GAIN" for every row whose gain is set
    d.scanIntervalOf = [&m](const QString &rate, const QList<ChannelRecord> &) { return T::minScanInterval(m, rate); };
    d.baudRates = T::baudRates();
    d.filterCounts = T::filterCounts();
    d.hardwareMask = T::hardwareParamsMask(m);
    d.timingKeys = {Timing::TextReplyWait, Timing::CommOpenStateWait, Timing::M310TextGainOffsetPause,
                    Timing::M310TextChannelsOnPause};
    d.recordReader = [reader = m.importReader] { return std::make_unique<M310TextImport::FileReader>(reader); };
    return d;
}

} // namespace

DAQ_DRIVER_FAMILY(m310text)
{
    return {describe<CollectionM310_NTC>("M310-NTC-V2", T::Model::Ntc),
            describe<CollectionM310_RTD>("M310-RTD-V2", T::Model::Rtd),
            describe<CollectionM310_VS>("M310-VS", T::Model::Vs),
            describe<CollectionM310_HT>("M310-HT", T::Model::Ht)};
}
