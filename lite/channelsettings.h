#pragma once

#include "store/records.h"

#include <QList>
#include <QString>

struct ModelDescription;

// The channel settings of one device in the lite edition, without widgets.
//
// A device's settings are the ChannelConfig row named by its serial number;
// the row's model is the model they were made for. The lite editor stores no
// coefficients: every stored channel carries the gain "-1000" (not set, so the
// drivers that program gain and offset with the channels leave them alone),
// zeros for the offset and the seven coefficients, and the alarms off with
// the limits "0" and "100". The coefficients live on the instrument and are
// read and written there by the coefficient dialog.
namespace LiteChannels {

// One channel as the lite editor shows it; type, function and wiring are
// canonical words.
struct Channel {
    QString number;
    QString label;
    QString type;
    QString function;
    QString wiring;
    QString unit;
};

// The channels a table of `count` rows starts with: the model's channel
// numbers for that count (a row past the end of a short list has no number),
// labels "CH" + number, each number's first type and that type's first
// function and wiring, unit "℃".
QList<Channel> firstChoices(const ModelDescription &model, int count);

// The row to store: name, creation time, model, reserved text, compensation
// and cold-junction temperature from `settings`; the channels as given; the
// fixed values described above.
ChannelConfigRecord storedRow(const ChannelConfigRecord &settings, const QList<Channel> &channels);

// Whether two rows of settings measure alike: everything but name and creation time equal.
bool sameSettings(const ChannelConfigRecord &a, const ChannelConfigRecord &b);

} // namespace LiteChannels
