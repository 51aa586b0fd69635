#pragma once

#include "instruments/m310/m310regmodels.h"
#include "instruments/registercollection.h"

// Drivers of the M310 register family: register frames as hex text with the
// CRC high byte first, over a serial port or TCP. The module address is learnt
// at every open from the probe "000300010001" (answered with a byte count of
// 1 and the address byte, from any address).
//
// CollectionM310_1 holds what the five models share; the model's row of
// m310regmodels.h says what sets it apart (option lists, coefficient masks,
// what a channel table writes), and each model class only names its row. The frames come from m310regprotocol.h, and
// this class only sends them, in order, and checks their replies: a read
// counts on the read-reply layout with the expected byte count, a write on the
// module repeating the request (its length, address, function, register and
// value or count), every reply on its CRC and the module's address.
//
// The channel table of configureChannels sets the block that measurements read
// (temperatures when its first unit is "℃", raw values otherwise), the number
// of channels served (16 for two-wire tables, 8 otherwise; thermocouples 16
// unless the first wiring is "空") and the channels whose values are returned.
// It survives close and a later open.
class CollectionM310_1 : public RegisterCollection
{
    Q_OBJECT

public:
    CollectionM310_1(const ModelDescription &description, M310Reg::Model model);

    // --- Device ------------------------------------------------------------------
    bool readSerialNumber(QString &serialNumber) override;

    // --- instrument operations ------------------------------------------------------------
    // Sets the module's clock.
    bool syncTime(QDateTime now) override;
    // One register read of the whole served block (up to 4 tries): one value per
    // channel of the configured table, fixed-point with 6 decimals, "NaN" for a
    // channel whose register holds no number. Needs configureChannels first.
    bool readChannelData(QStringList &values) override;
    // Thermocouple gains, the speed, the first row's sensor or wiring setting
    // and the probe coefficients of the rows, then a 2 s settling pause. A table
    // with a channel outside the served range or a value that is no number is
    // refused before anything is sent.
    bool configureChannels(QString rate, QList<ChannelRecord> channels) override;
    // The probe coefficients of one channel ("R(T)", "2.252kΩ", "5kΩ", "10kΩ":
    // A-D; "PT385": R0; "ITS90": R0, A, B, C, A4, B4); on thermocouple modules
    // the channel's gain and offset (nothing when the gain is not set). Needs
    // an open module, no configured table.
    bool writeCoefficients(ChannelRecord channel) override;
    // Reads them back into the record (thermocouple modules: gain and offset).
    bool readCoefficients(ChannelRecord &channel) override;

    // --- hardware settings -------------------------------------------------------------
    // Serial number, baud rate, IP address, subnet mask and port, with a pause
    // after each read; the address is the learnt one, the version "1".
    bool readHardwareParams(HardwareParams &params) override;
    // Address, baud rate, IP address, subnet mask and port, 1 s apart; the
    // module takes them on at its next start. Every value is checked before the
    // first write. The filter count is not written.
    bool writeHardwareParams(const HardwareParams &params, QString &message) override;

private:
    // Sends one exchange and waits for its reply; `data` gets a read's data bytes.
    bool run(const M310Reg::Exchange &exchange, QByteArray *data = nullptr);
    bool runAll(const QList<M310Reg::Exchange> &plan);

    const M310Reg::Model m_model;
    M310Reg::TableState m_table;
};

// "M310-TC": thermocouples, gain and offset per channel.
class CollectionM310_TC_1 : public CollectionM310_1
{
    Q_OBJECT
public:
    explicit CollectionM310_TC_1(const ModelDescription &model) : CollectionM310_1(model, M310Reg::Model::Tc) {}
};

// "M310-RTD-V1": platinum resistance, PT385 or ITS-90.
class CollectionM310_RTD_1 : public CollectionM310_1
{
    Q_OBJECT
public:
    explicit CollectionM310_RTD_1(const ModelDescription &model) : CollectionM310_1(model, M310Reg::Model::Rtd) {}
};

// "M310-NTC-V1": thermistors, two- or four-wire.
class CollectionM310_NTC_1 : public CollectionM310_1
{
    Q_OBJECT
public:
    explicit CollectionM310_NTC_1(const ModelDescription &model) : CollectionM310_1(model, M310Reg::Model::Ntc) {}
};

// "M310-PCR": thermistors without a wiring setting.
class CollectionM310_PCR_1 : public CollectionM310_1
{
    Q_OBJECT
public:
    explicit CollectionM310_PCR_1(const ModelDescription &model) : CollectionM310_1(model, M310Reg::Model::Pcr) {}
};

// "M310-NTC-V1.1": thermistors with a choice of curve.
class CollectionM310_NTC_1_1 : public CollectionM310_1
{
    Q_OBJECT
public:
    explicit CollectionM310_NTC_1_1(const ModelDescription &model) : CollectionM310_1(model, M310Reg::Model::Ntc1_1) {}
};
