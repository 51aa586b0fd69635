#pragma once

#include "instruments/k60/k60link.h"
#include "instruments/k60/k60models.h"

// Driver of the 16-channel thermistor modules ("K60", "K60-NTC", "K60-Plus" and
// the bare "K70") on the K60-family link, and through its two subclasses of
// the 4-channel QV27 modules. What differs between them is one row of the
// model table (k60models.h); the sequencing is here.
//
// One module carries one characteristic, one wiring and at most two units for
// all its channels. Values are read as K60Link reads a kept table (10
// decimals; "kΩ" and "MΩ" scaled; "NaN" for a value the module marks as no
// number), each block in 3 tries, K60ReadRetryPause apart.
class CollectionK60 : public K60Link
{
    Q_OBJECT

public:
    CollectionK60();
    explicit CollectionK60(const ModelDescription &model);

    // The characteristic, each channel's coefficients (100 ms after each) and
    // the channel mask, as the model has them; `rate` is not used. Nothing is
    // sent for a table with a channel number outside the module or a
    // coefficient that is not a number.
    bool configureChannels(QString rate, QList<ChannelRecord> channels) override;
    // The channel's coefficient block, whatever its type and values; gain and
    // offset are not the module's and are not sent.
    bool writeCoefficients(ChannelRecord channel) override;
    // The coefficient block back into the record; gain 1 and offset 0 (the
    // module applies none). A failed read leaves the record as it was.
    bool readCoefficients(ChannelRecord &channel) override;

protected:
    CollectionK60(const ModelDescription &description, const K60::ModuleModel &model);

    bool readValues(bool temperatures, QList<double> &values) override;

private:
    const K60::ModuleModel &m_model;
};

// The 4-channel thermistor module: no channel mask.
class CollectionQV27N : public CollectionK60
{
    Q_OBJECT

public:
    explicit CollectionQV27N(const ModelDescription &model);
};

// The 4-channel platinum-resistance module, serial only: coefficients R0, A,
// B, C; no characteristic and no mask; address, baud rate and filter count
// are its only settings.
class CollectionQV27R : public CollectionK60
{
    Q_OBJECT

public:
    explicit CollectionQV27R(const ModelDescription &model);
};
