/*
 * Builds M450 drivers and routes their work to the inherited M310 text link. The constructors
 * resolve the edition once through M450::edition. Configuration and per-row probe types take their
 * settings from the M450 model functions, while the inherited routines do the sending. Hardware
 * settings use the inherited read and write routines and turn the outcome into a user message.
 */
#include "instruments/m310/m450collection.h"

#include "instruments/factory.h"

#include <QCoreApplication>

namespace T = M310Text;

CollectionM450::CollectionM450(DriverEdition edition)
    : CollectionM450(builtInModel(QStringLiteral("M450")), edition)
{
}

// M450::edition returns one of two function-local statics, so the reference kept in m_edition
// stays valid for the object's whole life.
CollectionM450::CollectionM450(const ModelDescription &model, DriverEdition edition)
    : M310TextLink(model)
    , m_edition(M450::edition(edition))
{
}

// --- configuration ----------------------------------------------------------------------

bool CollectionM450::configureChannels(QString rate, QList<ChannelRecord> channels)
{
    // The inherited configure hands the row list to this lambda, which builds the M450 setting
    // list for the captured rate and this driver's edition.
    return configure(channels, [&](const QList<ChannelRecord> &rows, QList<T::Setting> &settings, QString &problem) {
        return M450::configurationSettings(m_edition, rate, rows, settings, problem);
    });
}

bool CollectionM450::probeTypeSettings(const ChannelRecord &row, QList<T::Setting> &settings, QString &problem) const
{
    return M450::probeTypeSettings(m_edition, row, settings, problem);
}

// --- hardware settings ------------------------------------------------------------------

bool CollectionM450::readHardwareParams(HardwareParams &params)
{
    return readSettings(params, true);
}

bool CollectionM450::writeHardwareParams(const HardwareParams &params, QString &message)
{
    const bool ok = writeSettings(params, true);
    // On success the user is told to disconnect and reconnect; on failure only that setting
    // failed.
    message = ok ? QCoreApplication::translate("CollectionM450", "设置成功,请断开连接重连。")
                 : QCoreApplication::translate("CollectionM450", "设置失败。");
    return ok;
}
