#pragma once

#include "fixtures.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// python3-pymodbus as the independent peer of the K90 and K60_TC tests: runs
// a script under the system's Python, after the imports it needs (the serial
// client, the RTU framer, the request classes, struct), and returns the lines
// it printed. A script that fails or writes to its error output gives one
// line "error: " and what it wrote.
namespace K90TcTest {

inline QStringList pymodbusLines(const QString &script)
{
    const QString prologue = QStringLiteral(
        "from pymodbus.client import ModbusSerialClient\n"
        "from pymodbus.framer.rtu_framer import ModbusRtuFramer\n"
        "from pymodbus.register_read_message import ReadHoldingRegistersRequest\n"
        "from pymodbus.register_write_message import WriteSingleRegisterRequest, WriteMultipleRegistersRequest\n"
        "import struct\n");
    QProcess py;
    py.start(TestSupport::systemPython(), {QStringLiteral("-c"), prologue + script});
    if (!py.waitForFinished(30000))
        return {QStringLiteral("error: no end within 30 s")};
    const QString errors = QString::fromLatin1(py.readAllStandardError());
    if (!errors.isEmpty() || py.exitCode() != 0)
        return {QStringLiteral("error: ") + errors};
    return QString::fromLatin1(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace K90TcTest
