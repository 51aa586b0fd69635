#pragma once

#include "instruments/k60/k60link.h"
#include "instruments/k60/k60mapmodels.h"

// Drivers of the K60-family modules whose channels follow a register map of
// their own (k60mapmodels.h): the 32-channel K60, the K60_RTD, the 36-channel
// K60 models and the 32-channel K70 models. One sequencing for all of them,
// run by the model's row; each driver class only names its row.
//
// A configuration writes, as the model has them: the speed code of the rate,
// the wiring (a four-wire mask, or the two-bit wiring table read, changed for
// the table's channels and written back), the two-bit curve table the same
// way, each channel's coefficients (K60CoefficientPause after each) and the
// channel-enable mask; the first failure ends it. Nothing at all is sent for a
// table with a channel outside the module or with coefficients that have no
// registers or are not numbers.
//
// Values are read as K60Link reads a kept table, each block as the model's
// register map has it (10 decimals; "kΩ" and "MΩ" scaled; "NaN" for a value
// the module marks as no number). The binary blocks are judged by their
// expected length: the byte count of a block over 127 registers does not fit
// its byte.
class K60MappedCollection : public K60Link
{
    Q_OBJECT

public:
    bool configureChannels(QString rate, QList<ChannelRecord> channels) override;
    // The channel's coefficient block, whatever its values; gain and offset
    // are not the module's and are not sent.
    bool writeCoefficients(ChannelRecord channel) override;
    // The coefficient block back into the record; gain 1 and offset 0 (the
    // module applies none). A failed read leaves the record as it was.
    bool readCoefficients(ChannelRecord &channel) override;

protected:
    K60MappedCollection(const ModelDescription &description, const K60::MappedModel &model);

    bool readValues(bool temperatures, QList<double> &values) override;
    bool gapBetweenBlocks() const override { return m_model.blockGap; }

private:
    bool editTable(const K60::ConfigStep &step);

    const K60::MappedModel &m_model;
};

// The 32-channel thermistor module ("K60-32CH").
class CollectionK60_32_V1 : public K60MappedCollection
{
    Q_OBJECT

public:
    explicit CollectionK60_32_V1(const ModelDescription &model);
};

// The 16-channel platinum-resistance module ("K60-RTD").
class CollectionK60_RTD : public K60MappedCollection
{
    Q_OBJECT

public:
    explicit CollectionK60_RTD(const ModelDescription &model);
};

// The 36-channel modules: thermistor ("K60-NTC-36CH") and platinum-resistance
// ("K60-RTD-36CH") channels.
class CollectionK60_36_NTC_V1 : public K60MappedCollection
{
    Q_OBJECT

public:
    explicit CollectionK60_36_NTC_V1(const ModelDescription &model);
};

class CollectionK60_36_RTD_V1 : public K60MappedCollection
{
    Q_OBJECT

public:
    explicit CollectionK60_36_RTD_V1(const ModelDescription &model);
};

// The 32-channel K70 modules: thermistor ("K70-NTC-32CH") and
// platinum-resistance ("K70-RTD-32CH") channels.
class CollectionK70_NTC : public K60MappedCollection
{
    Q_OBJECT

public:
    explicit CollectionK70_NTC(const ModelDescription &model);
};

class CollectionK70_RTD : public K60MappedCollection
{
    Q_OBJECT

public:
    explicit CollectionK70_RTD(const ModelDescription &model);
};
