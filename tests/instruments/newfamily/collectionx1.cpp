/*
 * The X1 driver on the text-line base: each reading sends one command and parses the single reply
 * line with the X1 protocol functions.
 */
#include "collectionx1.h"

#include "x1protocol.h"
#include "x1timing.h"

CollectionX1::CollectionX1(const ModelDescription &model)
    : TextLineCollection(model, TextLink{Timing::X1ReplyWait, std::nullopt, Timing::CommOpenStateWait})
{
}

bool CollectionX1::readSerialNumber(QString &serialNumber)
{
    return query(QStringLiteral("*IDN?\n"), serialNumber);
}

bool CollectionX1::readChannelData(QStringList &values)
{
    QString line;
    // The reply is parsed only when the query succeeded.
    return query(X1::readCommand(), line) && X1::parseReading(line, values);
}
