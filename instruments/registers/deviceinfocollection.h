#pragma once

#include "deviceinfo.h"
#include "instruments/registercollection.h"

// Base of the register drivers whose module keeps its identity and
// communication settings in the device-information registers (deviceinfo.h):
// the K60 family (CollectionK60 for its thermistor and platinum-resistance
// modules; the K90 and the K60_TC, the latter at register numbers of its own,
// through ProtocolCollection) and the M580 (ProtocolCollection).
//
// Using it in a driver:
//
//     class CollectionX : public DeviceInfoCollection {
//         explicit CollectionX(const ModelDescription &model)
//             : DeviceInfoCollection(model, RegisterLink{Crc::LowFirst, 2, ...},
//                                    DeviceInfo::RegisterTable{}, // or the model's numbers
//                                    DeviceInfo::HexCase::Upper)
//         {
//         }
//         // A family that finds its framing at open overrides learnAddress()
//         // (RegisterCollection) and sets framing.tcp; nothing here changes.
//     };
//
// with the model's description naming the index registers' lists (baudRates,
// filterCounts) and the settings the model has (hardwareMask).
//
// It gives the driver
//   readSerialNumber      the serial-number registers (needs the learnt address)
//   readHardwareParams    address (the learnt one in lower case, copied first
//                         whatever follows), serial number, version (its two
//                         bytes as four hex digits in the model's HexCase),
//                         then baud rate, IP address, subnet mask, port and
//                         filter count
//   writeHardwareParams   address, baud rate, IP address, subnet mask, port,
//                         filter count, with DeviceInfoWritePause between two
//                         writes; message "设置成功，重启后生效。" or
//                         "设置失败，请检查设备连接。"
// Both sequences stop at the first failure (outputs already filled keep their
// values; writes already made stay in the module) and take only the settings
// whose flag in the description's hardwareMask is set (address, baud rate, IP, mask,
// port, filter count): the QV27R, whose mask is true, true, false, false,
// false, true, reads and writes just its address, baud rate and filter count.
// The module applies the new settings when it restarts; the driver keeps its
// address and link.
//
// The single register operations (protected, for the driver's own sequences)
// all fail without sending while no address is learnt, and outputs are written
// only on success:
//   readVersion, readBaudRate, readFilterCount, readIpAddress, readSubnetMask,
//   readPort                       one attempt each
//   writeModuleAddress, writeBaudRate, writeFilterCount, writeIpAddress,
//   writeSubnetMask, writePort     inputs checked before anything is sent (a
//                                  unit address 1-247 as two hex digits, an
//                                  entry of the model's list, four decimal
//                                  octets 0-255 by the one address check, a
//                                  mask without a gap in its one bits, a port
//                                  1-65535); up to 3 attempts
//   readRegisters / writeRegisters the same exchanges for the driver's own
//                                  registers (a write's confirmation is the read
//                                  layout with two data bytes per register)
// Replies are judged by the link (RegisterCollection::transact): the module's
// address, the function, a closing CRC (none over Modbus TCP), the read
// layout and its exact length; a refusal ends its try at once, and a write
// is sent again up to its attempts. The same
// table therefore serves the framings with and without CRC: lengths count the
// frame from the address to the last data byte.
class DeviceInfoCollection : public RegisterCollection
{
    Q_OBJECT

public:
    DeviceInfoCollection(const ModelDescription &model, const RegisterLink &link,
                         const DeviceInfo::RegisterTable &registers = {},
                         DeviceInfo::HexCase versionCase = DeviceInfo::HexCase::Lower);

    bool readSerialNumber(QString &serialNumber) override;
    bool readHardwareParams(HardwareParams &params) override;
    bool writeHardwareParams(const HardwareParams &params, QString &message) override;

protected:
    bool readVersion(QString &version);
    bool readBaudRate(QString &baudRate);
    bool readFilterCount(QString &filterCount);
    bool readIpAddress(QString &ip);
    bool readSubnetMask(QString &mask);
    bool readPort(QString &port);

    bool writeModuleAddress(const QString &address);
    bool writeBaudRate(const QString &baudRate);
    bool writeFilterCount(const QString &filterCount);
    bool writeIpAddress(const QString &ip);
    bool writeSubnetMask(const QString &mask);
    bool writePort(const QString &port);

    // Reads `count` registers (one attempt); `data` receives their bytes.
    bool readRegisters(quint16 firstRegister, int count, QByteArray &data);
    // Writes data.size() / 2 registers; true on the confirmation in the read
    // layout, up to `tries` attempts.
    bool writeRegisters(quint16 firstRegister, const QByteArray &data, int tries = 3);

    const DeviceInfo::RegisterTable infoRegisters;
    const DeviceInfo::HexCase versionCase;

private:
    bool offers(int setting) const;
    bool readOctets(quint16 firstRegister, QString &text);
    bool writeSetting(int setting, const QString &text);
};
