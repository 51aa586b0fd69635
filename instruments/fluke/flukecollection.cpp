/*
 * Fills in the Fluke part of the text-line base. The constructor fixes the link timings all Fluke
 * models share, and readSerialNumber narrows the generic identify check to the driver's own
 * identity text.
 */
#include "instruments/fluke/flukecollection.h"

#include "instruments/fluke/flukecommon.h"
#include "instruments/fluke/fluketiming.h"

FlukeCollection::FlukeCollection(const ModelDescription &model, Timing::Key replyWait, const QString &identity,
                                 int longestLine)
    : TextLineCollection(model, TextLink{replyWait, Timing::TextCommandPause, Timing::FlukeOpenStateWait, longestLine})
    , m_identity(identity)
{
}

bool FlukeCollection::identify(QString &reply)
{
    // The check looks for "FLUKE" anywhere in the line, not only at its start.
    return query(QStringLiteral("*IDN?\r\n"), reply) && reply.contains(QLatin1String("FLUKE"));
}

bool FlukeCollection::readSerialNumber(QString &serialNumber)
{
    // Another Fluke instrument answers too; only this driver's models are its own.
    return identify(serialNumber) && serialNumber.contains(m_identity);
}

bool FlukeCollection::syncTime(QDateTime now)
{
    return sendAll(Fluke::clockCommands(now));
}

bool FlukeCollection::writeHardwareParams(const HardwareParams &, QString &message)
{
    // Nothing goes to the instrument; the result and message come from
    // hardwareSettingsNotSupported.
    return hardwareSettingsNotSupported(message);
}
