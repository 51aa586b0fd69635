#pragma once

#include "instruments/channelrecord.h"
#include "store/timing.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// What ProtocolCollection (protocolcollection.h) sends and reads for a module
// whose family describes it by a protocol table: the plan of a channel
// configuration, the value blocks a reading then takes, and the row of a
// family in that table. Nothing here talks to a module; each family fills the
// types below from its pure protocol file (k90protocol.h, k60tcprotocol.h,
// m580protocol.h) and names the functions in its table row.
namespace Protocol {

// One write of a configuration.
struct Write {
    quint16 first = 0;
    QByteArray data;         // the registers' data as they travel
    int tries = 3;           // attempts before the configuration fails
    bool single = false;     // one register written alone (function 06, the request
                             // echoed), else function 10 confirmed in the read layout
    bool pauseAfter = false; // a coefficient write: the table's coefficientPause follows
};

// A block of values a reading takes.
struct Block {
    quint16 first = 0;
    int registers = 0;
    const char *failure = nullptr; // the log line (UTF-8) when it cannot be read; null: none
};

// Where a row's value comes from: the block (its position in Reading::blocks),
// the value in it, and the unit the value is scaled to (ValueText::reading).
struct Value {
    int block = 0;
    int index = 0;
    QString unit;
};

// What a reading takes: the blocks in order, then a value per row.
struct Reading {
    QList<Block> blocks;
    QList<Value> values;
};

// What a configuration sends, in order, and what readings take afterwards.
struct Plan {
    QList<Write> writes;
    Reading reading;
};

// A family's row: how its modules are configured, read and calibrated.
struct Table {
    // The plan for a table; false with a problem for the log: then nothing
    // may be sent and the kept plan stays.
    bool (*configuration)(const QList<ChannelRecord> &channels, Plan &plan, QString &problem);
    // What a reading takes before the first configuration.
    Reading (*unconfigured)();
    // The values of a block's data bytes, one per channel.
    QList<double> (*blockValues)(const QByteArray &data);

    bool keepsValuesOnFailure;               // a failed reading leaves the caller's list
                                             // alone (else the list is emptied first)
    int blockTries;                          // attempts per block
    std::optional<Timing::Key> retryPause;   // after each failed attempt
    std::optional<Timing::Key> blockGap;     // between two blocks of one reading
    std::optional<Timing::Key> coefficientPause; // after a write marked pauseAfter
    std::optional<Timing::Key> settle;       // ends a configuration that went through

    // Coefficients; null: the module keeps none (both operations succeed,
    // send nothing and leave the record alone).
    // The write of a channel's set: false with a problem; `write.data` empty:
    // no set, nothing to send.
    bool (*coefficientWrite)(const ChannelRecord &channel, Write &write, QString &problem);
    // The registers of the channel's set: their count (0: the function has
    // none; -1: not on this module, the read fails) and the first.
    int (*coefficientBlock)(const ChannelRecord &channel, quint16 &first);
    // The set's data bytes into the record's texts; false (record untouched)
    // when a value is not finite.
    bool (*applyCoefficients)(ChannelRecord &channel, const QByteArray &data);

    // The log lines (UTF-8) in front of a problem, and their level: a refused
    // configuration, a refused coefficient write.
    QtMsgType logLevel;
    const char *refusedConfiguration;
    const char *refusedCoefficients;
};

} // namespace Protocol
