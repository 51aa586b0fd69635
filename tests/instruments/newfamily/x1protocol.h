#pragma once

#include "instruments/channelrecord.h"

#include <QList>
#include <QString>
#include <QStringList>

// The X1 thermometer's dialect and model, without a link: four inputs
// "1".."4", each a platinum resistance thermometer or off; "READ?" answers one
// line of four comma-separated values.
namespace X1 {

constexpr int ChannelCount = 4;

QStringList channelNumbers(int count);
bool validateChannels(const QList<ChannelRecord> &channels, QString &error);

// The command that reads every input.
QString readCommand();
// The values of a "READ?" reply line; false when it does not hold four.
bool parseReading(const QString &line, QStringList &values);

} // namespace X1
