#pragma once

#include "store/timing.h"

#include <QObject>
#include <QString>
#include <QTest>
#include <initializer_list>

// What the tests of drivers and pages against simulated instruments share:
// the transports a test class runs over and the timing it runs with.
namespace TransportTest {

// The rows of a global "transport" column (a class's initTestCase_data):
// one row per link, named as the link ("pty", "tcp", "ble").
inline void addRows(std::initializer_list<const char *> transports = {"pty", "tcp"})
{
    QTest::addColumn<QString>("transport");
    for (const char *t : transports)
        QTest::newRow(t) << QString::fromLatin1(t);
}

// After the class: the overrides of its tests dropped, the timing at full scale.
inline void restoreTiming()
{
    Timing::resetOverrides();
    Timing::setScale(1.0);
}

// The base of a test class whose every test runs over a pseudo-terminal and
// over loopback TCP (the global "transport" column) with the timing scaled
// down: overrides are dropped after each test, the full scale is back after
// the class. A class that needs more of these steps writes its own.
class TestClass : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { addRows(); }
    void initTestCase() { Timing::setScale(0.05); }
    void cleanupTestCase() { restoreTiming(); }
    void cleanup() { Timing::resetOverrides(); }
};

} // namespace TransportTest
