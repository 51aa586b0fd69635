/*
 * Gives register drivers the device-information reads and writes, and the two settings sequences
 * built on them. Each single operation needs a learnt address. It puts the module address in front
 * of a DeviceInfo request and hands the request to transact with the expected read-layout length.
 * It then cuts the reply to its data bytes and decodes them. readHardwareParams and
 * writeHardwareParams go through the settings in Setting order, take only those flagged in
 * hardwareParamsMask(), and stop at the first failure.
 */
#include "deviceinfocollection.h"

#include "instruments/instrumenttiming.h"
#include "store/delay.h"


namespace {

// Positions of the settings in hardwareParamsMask().
enum Setting { AddressSetting, BaudRateSetting, IpSetting, MaskSetting, PortSetting, FilterCountSetting };

// Data bytes of the value of one- and two-register settings.
constexpr int kWordBytes = 2;
// An IP address or a mask fills two registers.
constexpr int kOctetBytes = 4;
// Attempts for each setting write; a read gets only one.
constexpr int kWriteTries = 3;

} // namespace

DeviceInfoCollection::DeviceInfoCollection(const ModelDescription &model, const RegisterLink &link,
                                           const DeviceInfo::RegisterTable &registers,
                                           DeviceInfo::HexCase versionCase_)
    : RegisterCollection(model, link)
    , infoRegisters(registers)
    , versionCase(versionCase_)
{
}

bool DeviceInfoCollection::offers(int setting) const
{
    // A mask shorter than the setting's position counts as not offered, because value() gives the
    // default false past its end.
    return hardwareParamsMask().value(setting, false);
}

// --- single registers ---------------------------------------------------------------

bool DeviceInfoCollection::readRegisters(quint16 firstRegister, int count, QByteArray &data)
{
    if (!haveAddress())
        return false;
    QByteArray reply;
    // The expected reply is the read layout with two data bytes per register; the last argument
    // allows a single attempt.
    if (!transact(moduleAddress + DeviceInfo::readRequest(firstRegister, count), ReplyShape::read(2 * count), reply, 1))
        return false;
    // Drops the three header bytes (address, function, byte count) and keeps only the register
    // data.
    data = reply.mid(3);
    return true;
}

bool DeviceInfoCollection::writeRegisters(quint16 firstRegister, const QByteArray &data, int tries)
{
    // Empty or odd-sized data cannot fill whole registers, so such data fails before anything is
    // sent.
    if (!haveAddress() || data.isEmpty() || data.size() % 2 != 0)
        return false;
    QByteArray reply;
    // The module confirms a write in the read layout with as many data bytes as were written. A
    // two-register write of four bytes therefore expects four data bytes.
    return transact(moduleAddress + DeviceInfo::writeRequest(firstRegister, data), ReplyShape::read(data.size()), reply, tries);
}

bool DeviceInfoCollection::readSerialNumber(QString &serialNumber)
{
    QByteArray data;
    if (!readRegisters(infoRegisters.serialNumber, DeviceInfo::SerialNumberRegisters, data))
        return false;
    serialNumber = DeviceInfo::serialNumber(data);
    return true;
}

bool DeviceInfoCollection::readVersion(QString &version)
{
    QByteArray data;
    if (!readRegisters(infoRegisters.version, 1, data))
        return false;
    version = DeviceInfo::version(data, versionCase);
    return true;
}

bool DeviceInfoCollection::readBaudRate(QString &baudRate)
{
    QByteArray data;
    return readRegisters(infoRegisters.baudRate, 1, data) && DeviceInfo::indexEntry(data, baudRateList(), baudRate);
}

bool DeviceInfoCollection::readFilterCount(QString &filterCount)
{
    QByteArray data;
    return readRegisters(infoRegisters.filterCount, 1, data) && DeviceInfo::indexEntry(data, filterCountList(), filterCount);
}

bool DeviceInfoCollection::readOctets(quint16 firstRegister, QString &text)
{
    QByteArray data;
    if (!readRegisters(firstRegister, kOctetBytes / 2, data))
        return false;
    text = DeviceInfo::octets(data);
    return true;
}

bool DeviceInfoCollection::readIpAddress(QString &ip)
{
    return readOctets(infoRegisters.ipAddress, ip);
}

bool DeviceInfoCollection::readSubnetMask(QString &mask)
{
    return readOctets(infoRegisters.subnetMask, mask);
}

bool DeviceInfoCollection::readPort(QString &port)
{
    QByteArray data;
    // kWordBytes / 2 is a single register.
    if (!readRegisters(infoRegisters.port, kWordBytes / 2, data))
        return false;
    port = DeviceInfo::port(data);
    return true;
}

bool DeviceInfoCollection::writeModuleAddress(const QString &address)
{
    QByteArray data;
    // The text is converted before writeRegisters runs, so a rejected text fails without any
    // transaction.
    return haveAddress() && DeviceInfo::addressData(address, data)
           && writeRegisters(infoRegisters.moduleAddress, data, kWriteTries);
}

bool DeviceInfoCollection::writeBaudRate(const QString &baudRate)
{
    QByteArray data;
    return haveAddress() && DeviceInfo::indexData(baudRateList(), baudRate, data)
           && writeRegisters(infoRegisters.baudRate, data, kWriteTries);
}

bool DeviceInfoCollection::writeFilterCount(const QString &filterCount)
{
    QByteArray data;
    return haveAddress() && DeviceInfo::indexData(filterCountList(), filterCount, data)
           && writeRegisters(infoRegisters.filterCount, data, kWriteTries);
}

bool DeviceInfoCollection::writeIpAddress(const QString &ip)
{
    QByteArray data;
    return haveAddress() && DeviceInfo::octetData(ip, data) && writeRegisters(infoRegisters.ipAddress, data, kWriteTries);
}

bool DeviceInfoCollection::writeSubnetMask(const QString &mask)
{
    QByteArray data;
    return haveAddress() && DeviceInfo::maskData(mask, data) && writeRegisters(infoRegisters.subnetMask, data, kWriteTries);
}

bool DeviceInfoCollection::writePort(const QString &port)
{
    QByteArray data;
    return haveAddress() && DeviceInfo::portData(port, data) && writeRegisters(infoRegisters.port, data, kWriteTries);
}

// --- the settings sequences ---------------------------------------------------------------

bool DeviceInfoCollection::readHardwareParams(HardwareParams &params)
{
    // The learnt address is copied before any check, so it is reported even when a later read
    // fails.
    params.address = moduleAddress;
    // Serial number and version are read on every model, whatever its mask says.
    if (!haveAddress() || !readSerialNumber(params.serialNumber) || !readVersion(params.version))
        return false;
    if (offers(BaudRateSetting) && !readBaudRate(params.baudRate))
        return false;
    if (offers(IpSetting) && !readIpAddress(params.ip))
        return false;
    if (offers(MaskSetting) && !readSubnetMask(params.mask))
        return false;
    if (offers(PortSetting) && !readPort(params.port))
        return false;
    if (offers(FilterCountSetting) && !readFilterCount(params.filterCount))
        return false;
    return true;
}

bool DeviceInfoCollection::writeSetting(int setting, const QString &text)
{
    switch (setting) {
    case AddressSetting:
        return writeModuleAddress(text);
    case BaudRateSetting:
        return writeBaudRate(text);
    case IpSetting:
        return writeIpAddress(text);
    case MaskSetting:
        return writeSubnetMask(text);
    case PortSetting:
        return writePort(text);
    case FilterCountSetting:
        return writeFilterCount(text);
    }
    // A setting number outside the enum fails without sending anything.
    return false;
}

bool DeviceInfoCollection::writeHardwareParams(const HardwareParams &params, QString &message)
{
    // The order matches the Setting enum, so inputs.at(setting) picks the text for each setting.
    const QStringList inputs{params.address, params.baudRate, params.ip, params.mask, params.port, params.filterCount};
    bool ok = true;
    bool first = true;
    // Testing ok in the loop condition ends the loop at the first failed write, and later settings
    // are not sent.
    for (int setting = AddressSetting; ok && setting <= FilterCountSetting; ++setting) {
        if (!offers(setting))
            continue;
        // The pause comes only between two writes: there is none before the first offered setting
        // and none after the last.
        if (!first)
            delayMs(quint32(Timing::ms(Timing::DeviceInfoWritePause)));
        first = false;
        ok = writeSetting(setting, inputs.at(setting));
    }
    // A single message covers the whole sequence; it does not say which setting failed.
    message = ok ? tr("设置成功，重启后生效。") : tr("设置失败，请检查设备连接。");
    return ok;
}
