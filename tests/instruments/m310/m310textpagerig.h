#pragma once

#include "tests/setup/devicepagelink.h"

#include "store/devicestore.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

// The device page with an instrument of the M310 text dialect (the M310 text
// family and the M450) simulated behind it.
namespace M310TextTest {

using SetupTest::requestTexts;
using SetupTest::storedDevices;

struct Channel {
    QString no, type, function, wiring, unit;
};

// A stored channel configuration of `model`: gain 1, offset 0, no coefficients,
// no limits, internal compensation unless given.
inline ChannelConfigRecord config(const QString &model, const QList<Channel> &channels,
                                  const QString &compensation = QStringLiteral("内部补偿"),
                                  const QString &coldJunction = QStringLiteral("0"))
{
    ChannelConfigRecord c;
    c.name = QStringLiteral("m310");
    c.createTime = QStringLiteral("2026-12-01 08:00:00");
    c.mode = model;
    c.channelCount = channels.size();
    c.compensation = compensation;
    c.coldJunction = coldJunction;
    for (const Channel &ch : channels) {
        c.channelNo << ch.no;
        c.label << QStringLiteral("CH") + ch.no;
        c.type << ch.type;
        c.function << ch.function;
        c.wiring << ch.wiring;
        c.unit << ch.unit;
        c.gainM << QStringLiteral("1");
        c.offsetB << QStringLiteral("0");
        for (QStringList *l : {&c.a_c0, &c.b_c1, &c.c_c2, &c.d_c3, &c.r0_c4, &c.a4_c5, &c.b4_c6})
            *l << QStringLiteral("0");
        c.lowerAlarmOn << false;
        c.lowerAlarm << QStringLiteral("0");
        c.upperAlarmOn << false;
        c.upperAlarm << QStringLiteral("0");
    }
    return c;
}

template <class T>
T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

} // namespace M310TextTest
