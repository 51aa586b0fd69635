#pragma once

#include "instruments/k60/k60layout.h"
#include "instruments/k60/k60link.h"

// The one driver of the K60-family thermistor and platinum-resistance modules:
// the 16-channel modules ("K60", "K60-NTC", "K60-Plus", the bare "K70"), the
// 4-channel QV27 modules ("QV27N", "QV27R") and the modules with a register
// map of their own ("K60-32CH", "K60-RTD", "K60-NTC-36CH", "K60-RTD-36CH",
// "K70-NTC-32CH", "K70-RTD-32CH"). What differs between the models is their
// row of a model table (k60models.h, k60mapmodels.h), met through the row's
// layout (k60layout.h); the sequencing is here, once.
//
// A configuration sends what the layout plans, in order: register writes (a
// pause of K60CoefficientPause after each coefficient write) and two-bit table
// edits (the table read, 3 tries K60ReadRetryPause apart, its pairs set and
// written back; nothing written when the read fails); the first failure ends
// it. Nothing at all is sent for a table the layout refuses (a channel outside
// the module, coefficients without registers or not numbers); `rate` matters
// only to a model with a speed register.
//
// Values are read as K60Link reads a kept table, each block as the layout has
// it (10 decimals; "kΩ" and "MΩ" scaled; "NaN" for a value the module marks
// as no number): a register read in 3 tries, K60ReadRetryPause apart, or one
// binary block judged by its expected length (the byte count of a block over
// 127 registers does not fit its byte).
class CollectionK60 : public K60Link
{
    Q_OBJECT

public:
    CollectionK60(const ModelDescription &description, const K60::Layout &layout);

    bool configureChannels(QString rate, QList<ChannelRecord> channels) override;
    // The channel's coefficient block, whatever its type and values; gain and
    // offset are not the module's and are not sent.
    bool writeCoefficients(ChannelRecord channel) override;
    // The coefficient block back into the record; gain 1 and offset 0 (the
    // module applies none). A failed read leaves the record as it was.
    bool readCoefficients(ChannelRecord &channel) override;

protected:
    bool readValues(bool temperatures, QList<double> &values) override;
    bool gapBetweenBlocks() const override { return m_layout.blockGap(); }

private:
    bool editTable(const K60::ConfigStep &step);

    const K60::Layout &m_layout;
};
