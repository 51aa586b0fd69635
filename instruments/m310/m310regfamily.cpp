// The M310 register-family rows of the driver factory's model table. A bare
// "M310-NTC" or "M310-RTD" reaches these as "-V1" through resolveModelVersion.
#include "instruments/factory.h"
#include "instruments/m310/m310regcollection.h"
#include "instruments/m310/m310regimport.h"
#include "instruments/m310/m310regmodels.h"
#include "instruments/m310/m310timing.h"

namespace {

// The description of one model from its row of m310regmodels.h.
template <class Driver>
ModelDescription describe(M310Reg::Model model)
{
    const M310Reg::ModelRow &row = M310Reg::modelRow(model);
    ModelDescription d = ModelDescription::of<Driver>(QString::fromUtf8(row.modelString));
    d.rates = M310Reg::rates();
    d.commTypes = M310Reg::commTypes();
    d.compensations = M310Reg::compensations();
    d.units = row.units;
    d.wirings = row.wirings;
    d.channelTypes = row.types;
    d.channelFunctions = row.functions;
    d.channelNumbersOf = &M310Reg::channelNumberList;
    d.maxChannels = M310Reg::ChannelCount;
    d.coefficientsOf = [model](const QString &function) { return M310Reg::coefficientMask(model, function); };
    d.validate = &M310Reg::validateChannels;
    // Thermocouple modules keep a gain and offset per channel.
    d.sendsGains = row.tableCoefficients == M310Reg::TableCoefficients::GainOffset;
    d.scanIntervalOf = &M310Reg::minScanInterval;
    d.baudRates = M310Reg::baudRates();
    d.hardwareMask = M310Reg::hardwareParamsMask();
    d.timingKeys = {Timing::RegisterReplyWait, Timing::RegisterProbeWait, Timing::CommOpenStateWait,
                    Timing::M310RegConfigureSettle, Timing::M310RegReadPause, Timing::M310RegWritePause};
    d.recordReader = [] { return std::make_unique<M310RegImport::FileReader>(); };
    return d;
}

} // namespace

DAQ_DRIVER_FAMILY(m310reg)
{
    using M310Reg::Model;
    return {describe<CollectionM310_TC_1>(Model::Tc), describe<CollectionM310_PCR_1>(Model::Pcr),
            describe<CollectionM310_NTC_1>(Model::Ntc), describe<CollectionM310_NTC_1_1>(Model::Ntc1_1),
            describe<CollectionM310_RTD_1>(Model::Rtd)};
}
