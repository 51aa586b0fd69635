/*
 * Tests ChannelConfigBatch on its own, after setCollection has given it a driver. Its type,
 * function and wiring combos and the enabled state of its nine coefficient inputs follow the
 * chosen type and function. Pressing OK fills values with 17 texts in a fixed order, and Cancel
 * leaves values empty.
 */
#include "messageseam.h"
#include "setuptesthelpers.h"
#include "testregistry.h"

#include "setup/channelconfigbatch.h"
#include "store/utilities.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace SetupTest;

class TstChannelConfigBatch : public QObject
{
    Q_OBJECT

    static QLineEdit *edit(ChannelConfigBatch &d, const char *name) { return d.findChild<QLineEdit *>(name); }
    static QComboBox *box(ChannelConfigBatch &d, const char *name) { return d.findChild<QComboBox *>(name); }
    // Lists the enabled coefficient inputs in a fixed order, stripping the nine-character
    // "lineEdit_" prefix. For example, "lineEdit_MX_B_M" becomes "MX_B_M".
    static QStringList coefficientsEnabled(ChannelConfigBatch &d)
    {
        QStringList on;
        for (const char *name : {"lineEdit_A_C0", "lineEdit_B_C1", "lineEdit_C_C2", "lineEdit_D_C3", "lineEdit_R0_C4",
                                 "lineEdit_A4_C5", "lineEdit_B4_C6", "lineEdit_MX_B_M", "lineEdit_MX_B_B"})
            if (edit(d, name)->isEnabled())
                on << QString::fromLatin1(name).mid(9);
        return on;
    }

private slots:
    void acceptingAtOnceGivesTheDefaults_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("firstThree");
        QTest::addColumn<QStringList>("enabled");
        // With the driver's default type and function, the 1586A enables only gain and offset, and
        // the empty model enables none.
        QTest::newRow("1586A") << "1586A" << QStringList{"热电偶", "K", "二线制"} << QStringList{"MX_B_M", "MX_B_B"};
        QTest::newRow("empty") << "空" << QStringList{"空", "空", "空"} << QStringList{};
    }
    void acceptingAtOnceGivesTheDefaults()
    {
        QFETCH(QString, model);
        QFETCH(QStringList, firstThree);
        QFETCH(QStringList, enabled);
        auto d = driver(model);
        QVERIFY(d);
        ChannelConfigBatch batch;
        batch.setCollection(d.get());
        QCOMPARE(coefficientsEnabled(batch), enabled);
        QTest::mouseClick(batch.findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
        QCOMPARE(batch.result(), int(QDialog::Accepted));
        // The order is type, function and wiring as display text, then gain, offset, unit, seven
        // coefficients, the lower switch and limit, and the upper switch and limit. Switches are
        // written as "true" or "false".
        const QStringList expected = toDisplayList(firstThree) +
                                     QStringList{"1", "0", "℃", "0", "0", "0", "0", "0", "0", "0", "false", "0", "false", "100"};
        QCOMPARE(batch.values, expected);
    }

    void typeAndFunctionDriveTheInputs()
    {
        auto d = driver("1586A");
        QVERIFY(d);
        ChannelConfigBatch batch;
        batch.setCollection(d.get());
        // The type list is taken from the driver's first channel, 101.
        QCOMPARE(box(batch, "comboBox_Type")->count(), 9); // the types of channel 101
        const int units = box(batch, "comboBox_Unit")->count();

        box(batch, "comboBox_Type")->setCurrentText(toDisplay("铂电阻"));
        QCOMPARE(box(batch, "comboBox_Range")->currentText(), QString("ITS90"));
        QCOMPARE(box(batch, "comboBox_Wire")->count(), 3);
        QCOMPARE(coefficientsEnabled(batch).size(), 9);
        edit(batch, "lineEdit_A_C0")->setText("2.5");
        // Switching the function to PT385 leaves only R0 plus gain and offset enabled.
        box(batch, "comboBox_Range")->setCurrentText("PT385");
        QCOMPARE(coefficientsEnabled(batch), QStringList({"R0_C4", "MX_B_M", "MX_B_B"}));
        QCOMPARE(edit(batch, "lineEdit_A_C0")->text(), QString("2.5")); // disabled, text kept

        box(batch, "comboBox_Type")->setCurrentText(toDisplay("频率")); // no functions, no wirings
        QCOMPARE(box(batch, "comboBox_Range")->count(), 0);
        QCOMPARE(box(batch, "comboBox_Wire")->count(), 0);
        QCOMPARE(box(batch, "comboBox_Unit")->count(), units); // the unit box does not follow the type
        batch.findChild<QCheckBox *>("checkBox_HightState")->setChecked(true);
        // The OK slot is called directly instead of clicking the button.
        batch.pt_OK_clicked();
        QCOMPARE(batch.values.size(), 17);
        // A type without functions or wirings returns empty texts for both.
        QCOMPARE(batch.values.mid(0, 3), QStringList({toDisplay("频率"), "", ""}));
        QCOMPARE(batch.values.at(6), QString("2.5")); // a disabled input still returns its text
        QCOMPARE(batch.values.at(15), QString("true"));
    }

    void inputsAdmitOnlyNumberCharacters()
    {
        auto d = driver("空");
        ChannelConfigBatch batch;
        batch.setCollection(d.get());
        batch.show();
        QLineEdit *m = edit(batch, "lineEdit_MX_B_M");
        QLineEdit *low = edit(batch, "lineEdit_Low");
        // The empty model leaves the coefficient inputs disabled, and a disabled widget ignores
        // key clicks, so it is enabled first.
        m->setEnabled(true);
        m->clear();
        QTest::keyClicks(m, "1x2.-345678");
        // "1x2.-345678" loses the x and is then cut to six characters, giving "12.-34".
        QCOMPARE(m->text(), QString("12.-34")); // letters refused, six characters at most
        low->clear();
        QTest::keyClicks(low, "-1e5,0");
        // The e and the comma are refused, so "-1e5,0" becomes "-150".
        QCOMPARE(low->text(), QString("-150"));
    }

    void cancelReturnsNothing()
    {
        auto d = driver("空");
        ChannelConfigBatch batch;
        batch.setCollection(d.get());
        batch.show();
        QTest::mouseClick(batch.findChild<QPushButton *>("pushButton_Cancel"), Qt::LeftButton);
        QCOMPARE(batch.result(), int(QDialog::Rejected));
        // A cancelled dialog leaves values empty.
        QVERIFY(batch.values.isEmpty());
    }
};

// Registers the test class with the suite's registry.
DAQ_TEST_CLASS(TstChannelConfigBatch)
#include "tst_channelconfigbatch.moc"
