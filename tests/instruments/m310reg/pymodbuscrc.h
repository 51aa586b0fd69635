#pragma once

#include "fixtures.h"

#include <QProcess>
#include <QStringList>

// The CRC-16/MODBUS that pymodbus, an independent Modbus implementation,
// computes for each frame (hex text): four hex digits, the order Modbus RTU
// puts on the wire (low byte first). Empty when pymodbus did not answer.
namespace M310RegTest {

inline QStringList pymodbusCrcs(const QStringList &hexFrames)
{
    QProcess py;
    py.start(TestSupport::systemPython(),
             {"-c", "import sys\nfrom pymodbus.utilities import computeCRC\n"
                    "for line in sys.stdin.read().split():\n"
                    "    print('%04x' % computeCRC(bytes.fromhex(line)))\n"});
    if (!py.waitForStarted())
        return {};
    py.write(hexFrames.join('\n').toLatin1());
    py.closeWriteChannel();
    if (!py.waitForFinished(30000) || py.exitCode() != 0)
        return {};
    return QString::fromLatin1(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace M310RegTest
