// Enter in the form dialogs of daqstation: the dialog's accept button is its
// default, so Enter in a field goes on with what was typed, through the form's
// own checks; it never ends the dialog with what was typed thrown away.

#include "fixtures.h"
#include "messageseam.h"
#include "testregistry.h"

#include "acquisition/parameterschannel.h"
#include "acquisition/parametersimport.h"
#include "acquisition/parametersmode.h"
#include "calibration/channelbatch.h"
#include "calibration/channelscan.h"
#include "calibration/channelset.h"
#include "instruments/collection.h"
#include "instruments/factory.h"
#include "reports/reportoptions.h"
#include "reports/verificationreportexport.h"
#include "setup/acquisitionset.h"
#include "setup/channelconfigadd.h"
#include "setup/channelconfigbatch.h"
#include "setup/channelconfignew.h"
#include "shell/pages/viewlogset.h"
#include "store/database.h"
#include "store/devicestore.h"
#include "store/settingsrecord.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// A channel configuration of the 1586A with two thermocouple channels.
ChannelConfigRecord storedConfig(const QString &name)
{
    ChannelConfigRecord c;
    c.name = name;
    c.createTime = QStringLiteral("2026-01-01 10:00:00");
    c.mode = QStringLiteral("1586A");
    c.channelCount = 2;
    c.compensation = QStringLiteral("内部补偿");
    c.coldJunction = QStringLiteral("0");
    for (const char *n : {"101", "102"}) {
        c.channelNo << n;
        c.label << QStringLiteral("CH") + QLatin1String(n);
        c.type << QStringLiteral("热电偶");
        c.function << QStringLiteral("K");
        c.wiring << QStringLiteral("二线制");
        c.gainM << QStringLiteral("1");
        c.offsetB << QStringLiteral("0");
        for (QStringList *coefficient : {&c.a_c0, &c.b_c1, &c.c_c2, &c.d_c3, &c.r0_c4, &c.a4_c5, &c.b4_c6})
            *coefficient << QStringLiteral("0");
        c.unit << QStringLiteral("℃");
        c.lowerAlarmOn << false;
        c.lowerAlarm << QStringLiteral("0");
        c.upperAlarmOn << false;
        c.upperAlarm << QStringLiteral("0");
    }
    return c;
}

// One form dialog as a user has it in front of them, and what Enter in one of
// its fields must do.
struct EnterCase {
    std::function<QDialog *()> make;
    QString defaultButton;                    // object name of the dialog's accept button
    QString field;                            // where Enter is pressed; empty: the default button only
    std::function<QWidget *(QDialog *)> open; // opens the field (an in-cell editor); may be empty
    QString typed;                            // typed into the field first (a line edit)
    QString refusal;                          // the form's check that refuses; empty: Enter accepts
    bool acceptsByClosing = false;            // the dialog ends by closing (its settings stored as it goes)
    std::function<void(QDialog *)> accepted;  // what the accepted dialog holds
    std::function<void()> afterwards;         // what holds once the dialog is gone
};

// Objects the cases share with their dialogs; they outlive the dialogs.
struct Shared {
    SettingsRecord settings;
    ReportOptions options;
    QStringList link{QStringLiteral("干式炉"), QStringLiteral("网络"), QStringLiteral("127.0.0.1"),
                     QStringLiteral("5000")};
    std::unique_ptr<Collection> driver{createCollection(QStringLiteral("1586A"))};
};

EnterCase enterCase(const QString &name, Shared &s)
{
    EnterCase c;
    if (name == "new configuration") {
        // Cancel comes first in the form; Enter goes to "下一步" and its checks.
        c.make = [] { return new ChannelConfigNew; };
        c.defaultButton = "pushButton_Next";
        c.field = "lineEdit_Name";
        c.typed = "cfg,1";
        c.refusal = "文件名称不许使用逗号!";
    } else if (name == "open configuration") {
        c.make = [] {
            auto *d = new ChannelConfigOpen;
            d->findChild<QTableWidget *>("tableWidget_List")->setCurrentCell(0, 0);
            return d;
        };
        c.field = "tableWidget_List";
        c.accepted = [](QDialog *d) { QCOMPARE(static_cast<ChannelConfigOpen *>(d)->selectedName, QString("cfgA")); };
    } else if (name == "add configuration") {
        // The label typed into the open cell editor is saved with the table.
        c.make = [&s] {
            auto *d = new ChannelConfigAdd;
            // What the new-configuration dialog hands on: the head of the table.
            ChannelConfigRecord record;
            record.name = "cfgNew";
            record.mode = "1586A";
            record.channelCount = 2;
            record.compensation = "内部补偿";
            record.coldJunction = "0";
            d->setChannelConfig(s.driver.get(), record);
            return d;
        };
        c.defaultButton = "pushButton_Save";
        c.field = "lineEdit_CellEditor";
        c.open = [](QDialog *d) -> QWidget * {
            auto *table = d->findChild<QTableWidget *>("tableWidget_List");
            emit table->cellDoubleClicked(0, ChannelConfigAdd::ColLabel);
            return d->findChild<QLineEdit *>("lineEdit_CellEditor");
        };
        c.typed = "Oven 1";
        c.refusal = "添加成功！"; // the save's own report, then the dialog accepts
        c.accepted = [](QDialog *) {};
        c.afterwards = [] {
            QList<ChannelConfigRecord> found;
            QVERIFY(selectChannelConfigs(found, "cfgNew"));
            QCOMPARE(found.size(), 1);
            QCOMPARE(found.first().label.value(0), QString("Oven 1"));
        };
    } else if (name == "batch settings") {
        c.make = [&s] {
            auto *d = new ChannelConfigBatch;
            d->setCollection(s.driver.get());
            return d;
        };
        c.defaultButton = "pushButton_OK";
        c.field = "lineEdit_Low";
        c.typed = "-5";
        c.accepted = [](QDialog *d) { QVERIFY(static_cast<ChannelConfigBatch *>(d)->values.contains("-5")); };
    } else if (name == "hardware settings") {
        // Enter applies the settings (after the dialog's checks); it never
        // reads the device's settings over what was typed.
        c.make = [] { return new AcquisitionSet(nullptr, AcquisitionSet::FullFormSize); };
        c.defaultButton = "pushButton_Set";
        c.field = "lineEdit_SetIP";
        c.typed = "192.168.1.20";
        c.refusal = "请先连接设备！";
    } else if (name == "acquisition mode") {
        c.make = [&s] {
            auto *d = new ParametersMode;
            d->setSettings(&s.settings);
            return d;
        };
        c.defaultButton = "pushButton_OK";
        c.field = "lineEdit_Name1";
        c.typed = "P1";
        c.refusal = "未选择采集设备！";
    } else if (name == "channel assignment") {
        c.make = [&s] {
            auto *d = new ParametersChannel;
            d->setSettings(&s.settings);
            return d;
        };
        c.defaultButton = "pushButton_OK";
    } else if (name == "record import") {
        c.make = [&s] {
            auto *d = new ParametersImport;
            d->setSettings(&s.settings);
            return d;
        };
        c.defaultButton = "pushButton_OK";
    } else if (name == "report options") {
        c.make = [&s] {
            auto *d = new VerificationReportExport;
            d->setOptions(&s.options);
            return d;
        };
        c.defaultButton = "pushButton_OK";
        c.field = "lineEdit_TimeRemarks1";
        c.typed = "R1";
        c.refusal = "路径设置错误!"; // no file chosen yet
    } else if (name == "calibration batches") {
        c.make = [] {
            auto *d = new ChannelBatch;
            d->setBatches(2, {"cfgA"}, {{"101", "102"}});
            return d;
        };
        c.defaultButton = "pushButton_OK";
        c.field = "tableWidget_List";
        c.accepted = [](QDialog *) {};
    } else if (name == "calibration channels") {
        c.make = [] { return new ChannelSet; };
        c.defaultButton = "pushButton_OK";
        c.field = "comboBox_Mode";
        c.refusal = "请先选择需要校准的通道！";
    } else if (name == "source link") {
        c.make = [&s] {
            auto *d = new ChannelScan;
            d->setLink(&s.link);
            return d;
        };
        c.defaultButton = "pushButton_OK";
        c.field = "lineEdit_Com";
        c.typed = "10.0.0.5";
        c.accepted = [&s](QDialog *) { QCOMPARE(s.link.value(2), QString("10.0.0.5")); };
    } else if (name == "alarm mail: invalid address") {
        c.make = [&s] {
            auto *d = new ViewLogSet;
            d->setSettings(&s.settings, {});
            return d;
        };
        c.field = "lineEdit_Email1";
        c.typed = "not an address";
        c.refusal = "输入的邮件地址不合法！";
    } else if (name == "alarm mail: valid address") {
        // Enter closes the dialog as its close button does; the address is stored.
        c.make = [&s] {
            auto *d = new ViewLogSet;
            d->setSettings(&s.settings, {});
            return d;
        };
        c.field = "lineEdit_Email1";
        c.typed = "ops@example.org";
        c.acceptsByClosing = true;
        c.afterwards = [&s] { QCOMPARE(s.settings.emailAddresses, QStringList{"ops@example.org"}); };
    }
    return c;
}

} // namespace

class TstEnterKey : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TestSupport::installDatabase();
        QVERIFY(Database::openDefault());
        QVERIFY(insertChannelConfig(storedConfig("cfgA")));
    }
    void cleanup() { TestSupport::closeAllConnections(); }

    void enterInAForm_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"new configuration", "open configuration", "add configuration", "batch settings",
                                 "hardware settings", "acquisition mode", "channel assignment", "record import",
                                 "report options", "calibration batches", "calibration channels", "source link",
                                 "alarm mail: invalid address", "alarm mail: valid address"})
            QTest::newRow(name) << QString(name);
    }
    void enterInAForm()
    {
        QFETCH(QString, name);
        Shared shared;
        QVERIFY(loadSettings(shared.settings) == 0);
        const EnterCase c = enterCase(name, shared);
        QVERIFY(c.make);
        std::unique_ptr<QDialog> dialog(c.make());
        bool served = false;
        TestSupport::serveDialog<QDialog>([&](QDialog *d) {
            served = true;
            if (!c.defaultButton.isEmpty()) {
                auto *button = d->findChild<QPushButton *>(c.defaultButton);
                QVERIFY(button);
                QVERIFY2(button->isDefault(), qPrintable(c.defaultButton));
                for (QPushButton *other : d->findChildren<QPushButton *>())
                    QVERIFY2(other == button || !other->isDefault(), qPrintable(other->objectName()));
            }
            if (c.field.isEmpty()) {
                d->reject();
                return;
            }
            QWidget *field = c.open ? c.open(d) : d->findChild<QWidget *>(c.field);
            QVERIFY2(field, qPrintable(c.field));
            auto *edit = qobject_cast<QLineEdit *>(field);
            if (!c.typed.isEmpty()) {
                QVERIFY(edit);
                edit->clear();
                QTest::keyClicks(edit, c.typed);
            }
            TestSupport::MessageSeam seam;
            if (!c.refusal.isEmpty())
                seam.expect(c.refusal);
            QTest::keyClick(field, Qt::Key_Return);
            QVERIFY2(seam.allSeen(), qPrintable(seam.shownTexts().join(" | ")));
            if (c.accepted || c.acceptsByClosing) {
                QVERIFY(!d->isVisible());
                if (c.accepted) {
                    QCOMPARE(d->result(), int(QDialog::Accepted));
                    c.accepted(d);
                }
                return;
            }
            // Refused by the form's check: the dialog stays, with what was typed.
            QVERIFY(d->isVisible());
            if (edit && !c.typed.isEmpty())
                QCOMPARE(edit->text(), c.typed);
            d->reject();
        });
        dialog->exec();
        QVERIFY(served);
        dialog.reset();
        if (c.afterwards)
            c.afterwards();
    }
};

DAQ_TEST_CLASS(TstEnterKey)
#include "tst_enterkey.moc"
