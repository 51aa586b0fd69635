#pragma once

#include "instruments/m310/m310textlink.h"
#include "instruments/m310/m310textmodels.h"

// The M310 text family: four models on the M310 text dialect, each answered
// from its row of the model table (m310textmodels.h). Every user text of the
// family is translated in the context CollectionM310; the model classes add
// no meta-object of their own.
//
// Channel numbers are configured as "101" onwards and addressed on the
// instrument as 1 onwards. The driver keeps the last channel table (with
// instrument numbers) to count and scale the readings.
class CollectionM310 : public M310TextLink
{
    Q_OBJECT

public:
    // "*RST", then the model's settings for the table, the probe coefficients
    // and the channels switched on. A table that cannot be sent as it stands (a
    // channel number that is no number, a gain of 0) is refused before "*RST".
    bool configureChannels(QString rate, QList<ChannelRecord> channels) override;

    bool readHardwareParams(HardwareParams &params) override;
    bool writeHardwareParams(const HardwareParams &params, QString &message) override;

protected:
    CollectionM310(const ModelDescription &description, M310Text::Model model);

    // A thermistor's or platinum resistance's curve goes before its coefficients.
    bool probeTypeSettings(const ChannelRecord &row, QList<M310Text::Setting> &settings,
                           QString &problem) const override;

    const M310Text::TextModel &textModel;
};

// "M310-NTC-V2": 8 thermistor channels.
class CollectionM310_NTC : public CollectionM310
{
public:
    explicit CollectionM310_NTC(const ModelDescription &model) : CollectionM310(model, M310Text::Model::Ntc) {}
};

// "M310-RTD-V2": 8 platinum-resistance channels.
class CollectionM310_RTD : public CollectionM310
{
public:
    explicit CollectionM310_RTD(const ModelDescription &model) : CollectionM310(model, M310Text::Model::Rtd) {}
};

// "M310-VS": 68 thermocouple channels of one type and a pressure input (169).
class CollectionM310_VS : public CollectionM310
{
public:
    explicit CollectionM310_VS(const ModelDescription &model) : CollectionM310(model, M310Text::Model::Vs) {}
};

// "M310-HT": 15 platinum-resistance channels and humidity on 116 to 119.
class CollectionM310_HT : public CollectionM310
{
public:
    explicit CollectionM310_HT(const ModelDescription &model) : CollectionM310(model, M310Text::Model::Ht) {}
};
