#pragma once

#include "instruments/channelrecord.h"
#include "instruments/k60/k60mapmodels.h"
#include "instruments/k60/k60models.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What the one driver of the K60-family thermistor and platinum-resistance
// modules (CollectionK60, collectionk60.h) asks of a model: a small policy
// object per register layout, over the model's row. Nothing here waits or
// talks to a module; the driver sends what a layout plans and hands it what
// came back.
//
// Two layouts, one per model table:
//   ModuleLayout   the 16- and 4-channel modules ("K60", "K60-NTC", "K60-Plus",
//                  "K70", "QV27N", "QV27R"): the one register map of
//                  k60models.h, a ModuleModel row saying what the model has
//                  (characteristic, channel mask, coefficient set); values
//                  are doubles read as registers
//   MappedLayout   the modules with a register map of their own ("K60-32CH",
//                  "K60-RTD", "K60-NTC-36CH", "K60-RTD-36CH", "K70-NTC-32CH",
//                  "K70-RTD-32CH"): a MappedModel row of k60mapmodels.h (speed,
//                  masks, two-bit tables, value blocks, coefficient blocks)
namespace K60 {

class Layout
{
public:
    // What a configuration sends, in order (see configurationWrites and
    // configurationSteps); false with a problem for the log: nothing may be sent.
    virtual bool configuration(const QString &rate, const QList<ChannelRecord> &channels, QList<ConfigStep> &steps,
                               QString &problem) const = 0;
    // The block of the temperatures or of the resistances.
    virtual const ValueBlock &values(bool temperatures) const = 0;
    // Whether K60BlockGap separates the two blocks of one read.
    virtual bool blockGap() const = 0;
    // The coefficient write of a channel (writeCoefficients); false with a
    // problem for the log.
    virtual bool coefficientWrite(const ChannelRecord &channel, int &first, QByteArray &data,
                                  QString &problem) const = 0;
    // The coefficient block readCoefficients reads: first register and count.
    // False when there is none; `problem` then says why (empty: nothing to log).
    virtual bool coefficientRead(const ChannelRecord &channel, int &first, int &count, QString &problem) const = 0;
    // The block's registers read back into the record (the record as it was
    // when coefficientRead planned the read).
    virtual void applyCoefficients(const QByteArray &data, ChannelRecord &channel) const = 0;

protected:
    ~Layout() = default;
};

class ModuleLayout final : public Layout
{
public:
    constexpr explicit ModuleLayout(const ModuleModel &row) : model(row) {}

    bool configuration(const QString &rate, const QList<ChannelRecord> &channels, QList<ConfigStep> &steps,
                       QString &problem) const override;
    const ValueBlock &values(bool temperatures) const override;
    bool blockGap() const override { return true; }
    bool coefficientWrite(const ChannelRecord &channel, int &first, QByteArray &data,
                          QString &problem) const override;
    bool coefficientRead(const ChannelRecord &channel, int &first, int &count, QString &problem) const override;
    void applyCoefficients(const QByteArray &data, ChannelRecord &channel) const override;

    const ModuleModel &model;
};

class MappedLayout final : public Layout
{
public:
    constexpr explicit MappedLayout(const MappedModel &row) : model(row) {}

    bool configuration(const QString &rate, const QList<ChannelRecord> &channels, QList<ConfigStep> &steps,
                       QString &problem) const override;
    const ValueBlock &values(bool temperatures) const override;
    bool blockGap() const override { return model.blockGap; }
    bool coefficientWrite(const ChannelRecord &channel, int &first, QByteArray &data,
                          QString &problem) const override;
    bool coefficientRead(const ChannelRecord &channel, int &first, int &count, QString &problem) const override;
    void applyCoefficients(const QByteArray &data, ChannelRecord &channel) const override;

    const MappedModel &model;
};

} // namespace K60
