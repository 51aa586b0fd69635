#pragma once

#include <QString>

// The canonical words by name. The database, the drivers' option lists, the
// INI files and the program's own state keep these fixed Chinese words; the
// widgets show their translations (toDisplay / toCanonical, utilities.h). Code
// compares and stores the words through these names, never through a literal
// of its own nor through a displayed text.
namespace Word {
// An empty channel row, an unused selection.
inline QString empty() { return QStringLiteral("空"); }

// Temperature sources of the calibration page.
inline QString bath() { return QStringLiteral("油槽"); }
inline QString bathR() { return QStringLiteral("油槽-R"); }
inline QString dryWell() { return QStringLiteral("干式炉"); }
inline QString dryWellR() { return QStringLiteral("干式炉-R"); }

// States and modes.
inline QString normal() { return QStringLiteral("正常"); }
inline QString invalid() { return QStringLiteral("无效"); }
inline QString automatic() { return QStringLiteral("自动"); }
inline QString manual() { return QStringLiteral("手动"); }
inline QString other() { return QStringLiteral("其他"); }
inline QString byDefault() { return QStringLiteral("默认"); }
inline QString standard() { return QStringLiteral("标准"); }

// Scan rates.
inline QString fast() { return QStringLiteral("快速"); }
inline QString medium() { return QStringLiteral("中速"); }
inline QString slow() { return QStringLiteral("慢速"); }

// Channel types.
inline QString thermocouple() { return QStringLiteral("热电偶"); }
inline QString thermistor() { return QStringLiteral("热敏电阻"); }
inline QString platinum() { return QStringLiteral("铂电阻"); }
inline QString dcVoltage() { return QStringLiteral("直流电压"); }
inline QString acVoltage() { return QStringLiteral("交流电压"); }
inline QString resistance() { return QStringLiteral("电阻"); }
inline QString frequency() { return QStringLiteral("频率"); }
inline QString dcCurrent() { return QStringLiteral("直流电流"); }
inline QString acCurrent() { return QStringLiteral("交流电流"); }

// Cold-junction compensation.
inline QString internalCompensation() { return QStringLiteral("内部补偿"); }
inline QString externalCompensation() { return QStringLiteral("外部补偿"); }
inline QString fixedColdJunction() { return QStringLiteral("固定冷端"); }

// Wirings.
inline QString twoWire() { return QStringLiteral("二线制"); }
inline QString threeWire() { return QStringLiteral("三线制"); }
inline QString fourWire() { return QStringLiteral("四线制"); }
} // namespace Word

// The connection types of a device (DeviceRecord::signalMode, Device::open and a
// driver's commTypeList), as canonical words.
namespace CommType {
inline QString serial() { return QStringLiteral("串口"); }
inline QString network() { return QStringLiteral("网络"); }
inline QString bluetooth() { return QStringLiteral("蓝牙"); }
// True for one of the three words.
bool isKnown(const QString &word);
} // namespace CommType
