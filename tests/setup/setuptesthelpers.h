/*
 * Helpers shared by the set-up tests: they click table cells the way a user does, read cell and
 * column texts back, build lists and stored channel configurations, and reset the working
 * directory's database and "config.ini". Most of them take a table and work on it alone.
 * freshDatabase and enableModels change the default database connection and the ini file, which
 * later steps read, so a test calls them before it opens a page or editor.
 */
#pragma once

#include "englishtext.h"
#include "fixtures.h"
#include "messageseam.h"

#include "instruments/collection.h"
#include "instruments/factory.h"
#include "store/database.h"
#include "store/devicestore.h"
#include "store/records.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace SetupTest {

// Scrolls the cell into view first, so that visualRect gives viewport coordinates and a click at
// the centre lands on the cell itself.
inline QPoint cellCentre(QTableWidget *table, int row, int column)
{
    const QModelIndex index = table->model()->index(row, column);
    table->scrollTo(index);
    return table->visualRect(index).center();
}
// Clicks a cell like a user; editors that a click closed are gone afterwards.
inline void clickCell(QTableWidget *table, int row, int column)
{
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(table, row, column));
    // Runs pending deferred deletes now, so a cell editor that the click closed through
    // deleteLater is destroyed before the test looks for editors.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
inline void doubleClickCell(QTableWidget *table, int row, int column)
{
    const QPoint p = cellCentre(table, row, column);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    // The first click selects the cell and closes any open editor, flushed as in clickCell; only
    // then does the double click open an editor on this cell.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, p);
}
inline QString cell(QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    // A cell without an item reads as an empty string, so columnTexts gives one entry per row.
    return item ? item->text() : QString();
}
inline QStringList columnTexts(QTableWidget *table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << cell(table, row, column);
    return texts;
}

inline QStringList repeated(int count, const QString &text)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << text;
    return list;
}

// A fresh copy of the delivered database, opened on the default connection.
inline bool freshDatabase()
{
    // Closes every connection before the copy is installed, so no open connection still uses the
    // old database.
    TestSupport::closeAllConnections();
    TestSupport::installDatabase();
    return Database::openDefault();
}

// Offers these models in "config.ini" of the working directory.
inline void enableModels(const QStringList &models)
{
    QSettings ini(QStringLiteral("config.ini"), QSettings::IniFormat);
    // Stores the list as UTF-8, so non-ASCII model names read back unchanged.
    ini.setIniCodec("UTF-8");
    ini.setValue(QStringLiteral("/Acquisition/Mode"), models);
}

inline std::unique_ptr<Collection> driver(const QString &model)
{
    return std::unique_ptr<Collection>(createCollection(model));
}

// Installs the English translation for the lifetime of the object.
using English = TestSupport::English;

// A stored configuration of `channels` "热电偶"/"K" rows (not validated by any driver).
inline ChannelConfigRecord storedConfig(const QString &name, int channels, const QString &mode = QStringLiteral("1586A"))
{
    ChannelConfigRecord c;
    c.name = name;
    c.createTime = QStringLiteral("2026-01-02 03:04:05");
    c.mode = mode;
    c.channelCount = channels;
    c.compensation = QStringLiteral("内部补偿");
    c.coldJunction = QStringLiteral("0");
    // The values vary with the index i, so every row can be told apart; for example, row 1 has
    // channel "102", gain "1.01", offset "-0.1", a "1.5", lower alarm off at "-11" and upper alarm
    // on at "201".
    for (int i = 0; i < channels; ++i) {
        c.channelNo << QString::number(101 + i);
        c.label << QStringLiteral("CH%1").arg(101 + i);
        c.type << QStringLiteral("热电偶");
        c.function << QStringLiteral("K");
        c.wiring << QStringLiteral("二线制");
        c.gainM << QStringLiteral("1.0%1").arg(i);
        c.offsetB << QStringLiteral("-0.%1").arg(i);
        c.unit << QStringLiteral("℃");
        c.a_c0 << QString::number(i + 0.5);
        c.b_c1 << QString::number(i * 2);
        c.c_c2 << QStringLiteral("3.9083e-03");
        c.d_c3 << QString::number(-i);
        c.r0_c4 << QStringLiteral("100.%1").arg(i);
        c.a4_c5 << QStringLiteral("0");
        c.b4_c6 << QString::number(i * 7);
        c.lowerAlarmOn << (i % 2 == 0);
        c.lowerAlarm << QString::number(-10 - i);
        c.upperAlarmOn << (i % 2 == 1);
        c.upperAlarm << QString::number(200 + i);
    }
    return c;
}

} // namespace SetupTest
