#pragma once

#include "instruments/registers/deviceinfocollection.h"
#include "instruments/registers/protocolplan.h"

// The one sequencing of the device-information modules that measure on
// request and whose family describes them by a protocol table (protocolplan.h):
// the K90 meter and the K60_TC module (k60/) and the M580 scanner (m320/).
// What differs between them is their table row and their pure protocol file;
// a driver class of its own adds only what its module has beyond the table
// (CollectionK60_TC: the thermocouple-type write and its framing of replies).
//
//   configureChannels  the table's plan for the table; a refused table sends
//                      nothing (a log line with the problem). The plan's
//                      reading and the table are kept (across close and open),
//                      then the writes go out in order, each with its tries
//                      (the table's coefficientPause after a coefficient
//                      write); the first failure ends it. A table row with a
//                      settle pause waits it at the end.
//   readChannelData    (and fetchChannelData) the kept reading: each block
//                      with the table's tries (its retryPause after a failed
//                      attempt; a link that drops ends it at once), the
//                      blockGap between two blocks, then a value per row (10
//                      decimals, kΩ and MΩ scaled, "NaN" for a value that is
//                      no number). False without a module address.
//   writeCoefficients  the set of the channel's function, if it has one
//   readCoefficients   the set back into the record, gain 1 and offset 0 (the
//                      modules apply none); a failed read leaves the record as
//                      it was
// Both coefficient operations succeed without sending anything for a module
// whose table has no coefficients.
class ProtocolCollection : public DeviceInfoCollection
{
    Q_OBJECT

public:
    // Register frames with a CRC (low byte first) on every link, the probe's
    // reply with two data bytes, the device-information registers at their
    // usual numbers, the version in lower case.
    ProtocolCollection(const ModelDescription &model, const Protocol::Table &table);

    // A description of `model` whose driver is a ProtocolCollection of `table`.
    template <const Protocol::Table &table>
    static ModelDescription describe(const QString &model)
    {
        ModelDescription d;
        d.model = model;
        d.create = [](const ModelDescription &self, DriverEdition) -> Collection * {
            return new ProtocolCollection(self, table);
        };
        return d;
    }

    bool readChannelData(QStringList &values) override;
    bool configureChannels(QString rate, QList<ChannelRecord> channels) override;
    bool writeCoefficients(ChannelRecord channel) override;
    bool readCoefficients(ChannelRecord &channel) override;

protected:
    // A module with a link or settings registers of its own.
    ProtocolCollection(const ModelDescription &model, const Protocol::Table &table, const RegisterLink &link,
                       const DeviceInfo::RegisterTable &registers, DeviceInfo::HexCase versionCase);

    // One write of a plan (see Protocol::Write).
    bool send(const Protocol::Write &write);

private:
    bool readBlock(const Protocol::Block &block, QList<double> &values);

    const Protocol::Table &m_table;
    // Of the last configuration (kept across close and open).
    Protocol::Reading m_reading;
};
