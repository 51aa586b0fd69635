#pragma once

#include "instruments/m310/m310textlink.h"
#include "instruments/m310/m450models.h"

// The M450: four channels for platinum resistance thermometers, thermistors
// and thermocouples (with an external or fixed cold junction), on the M310
// text dialect's link: front-panel keys locked while connected, settings
// answered "SET OK", readings without unit scaling, the family's record files
// (shared reader) and hardware settings with a filter count. Its user texts
// are translated in the context CollectionM450.
//
// The configuration reprograms every channel's sensor kind, raw output,
// wiring and cold junction, and each thermocouple's type; writing or reading
// one channel's coefficients first tells the instrument that channel's sensor
// type. Which type commands go out, and with which thermistor codes, is the
// edition's (M450::edition): the factory builds every M450 of the lite
// program in the lite edition.
class CollectionM450 : public M310TextLink
{
    Q_OBJECT

public:
    explicit CollectionM450(DriverEdition edition = DriverEdition::Full);
    CollectionM450(const ModelDescription &model, DriverEdition edition);

    // "*RST", then the table's settings, coefficients and channels (see
    // M450::configurationSettings). A table that cannot be sent as it stands is
    // refused before "*RST".
    bool configureChannels(QString rate, QList<ChannelRecord> channels) override;

    bool readHardwareParams(HardwareParams &params) override;
    bool writeHardwareParams(const HardwareParams &params, QString &message) override;

protected:
    bool probeTypeSettings(const ChannelRecord &row, QList<M310Text::Setting> &settings,
                           QString &problem) const override;
    // Readings are handed on as the instrument gives them ("V" and "Pa" too).
    bool scalesReadings() const override { return false; }

private:
    const M450::Edition &m_edition;
};
