/*
 * Adapts the M310 text-protocol modules to the collection interface. The model table picked at
 * construction provides the filter count and the result texts used by the hardware-settings
 * methods.
 */
#include "instruments/m310/m310textcollection.h"

#include "instruments/m310/m310textprotocol.h"

#include <QCoreApplication>

namespace T = M310Text;

CollectionM310::CollectionM310(const ModelDescription &description, T::Model m)
    : M310TextLink(description)
    , textModel(T::model(m))
{
}

// --- configuration and coefficients -----------------------------------------------------

bool CollectionM310::configureChannels(QString rate, QList<ChannelRecord> channels)
{
    // The lambda hands the rows it is given, together with the rate and this module's model table,
    // to configurationSettings.
    return configure(channels, [&](const QList<ChannelRecord> &rows, QList<T::Setting> &settings, QString &problem) {
        return T::configurationSettings(textModel, rate, rows, settings, problem);
    });
}

bool CollectionM310::probeTypeSettings(const ChannelRecord &row, QList<T::Setting> &settings, QString &problem) const
{
    return T::probeTypeSettings(row, settings, problem);
}

// --- hardware settings ------------------------------------------------------------------

bool CollectionM310::readHardwareParams(HardwareParams &params)
{
    return readSettings(params, textModel.filterCount);
}

bool CollectionM310::writeHardwareParams(const HardwareParams &params, QString &message)
{
    const bool ok = writeSettings(params, textModel.filterCount);
    // The message is translated under the context "CollectionM310" from the model's success or
    // failure text, whichever the write result picks.
    message = QCoreApplication::translate("CollectionM310", ok ? textModel.writeSucceeded : textModel.writeFailed);
    return ok;
}
