#pragma once

#include "calibration/channelcalibration.h"
#include "calibration/channelset.h"
#include "widgets/checkboxcells.h"
#include "store/settingsrecord.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

// The calibration page as the page and run tests drive it: a page on the
// given tested devices and the widgets by name.
namespace CalPageFixture {

struct Page {
    SettingsRecord settings;
    std::unique_ptr<ChannelCalibration> page = std::make_unique<ChannelCalibration>();

    explicit Page(const QList<DeviceRecord> &devices)
    {
        settings.connectedDevices = devices;
        page->setSettings(&settings);
    }
    template <class W>
    W *find(const QString &name) const
    {
        return page->findChild<W *>(name);
    }
    QPushButton *start() const { return find<QPushButton>("pushButton_Open"); }
    QPushButton *end() const { return find<QPushButton>("pushButton_Close"); }
    QPushButton *pointButton(int n) const { return find<QPushButton>(QString("pushButton_Temp%1").arg(n)); }
    QComboBox *slot(int n) const { return find<QComboBox>(QString("comboBox_Collection%1").arg(n)); }
    QCheckBox *used(int n) const { return find<QCheckBox>(QString("checkBox_Collection%1").arg(n)); }
    QComboBox *field() const { return find<QComboBox>("comboBox_Field"); }
    QComboBox *criteria() const { return find<QComboBox>("comboBox_Criteria"); }
    QLineEdit *point(int n) const { return find<QLineEdit>(QString("lineEdit_Temp%1").arg(n)); }
    QStringList log() const { return find<QPlainTextEdit>("plainTextEdit_Data")->toPlainText().split('\n'); }
    // Slots 1..3: the device index of each (-1: not used).
    void choose(int a, int b, int c)
    {
        const int chosen[3] = {a, b, c};
        for (int i = 0; i < 3; ++i) {
            if (i > 0)
                used(i + 1)->setChecked(chosen[i] >= 0);
            if (chosen[i] >= 0)
                slot(i + 1)->setCurrentIndex(chosen[i]);
        }
    }
    void setPoints(const QStringList &texts)
    {
        for (int n = 1; n <= 9; ++n)
            point(n)->setText(texts.value(n - 1));
    }
};

// Ticks the rows of the given channels ("configuration:channel") in the
// channel selection dialog under the sensor type and presses OK.
inline void tickAndAccept(ChannelSet *dialog, const QString &type, const QStringList &channels)
{
    dialog->findChild<QComboBox *>("comboBox_Mode")->setCurrentText(type);
    auto *table = dialog->findChild<QTableWidget *>("tableWidget_List");
    for (int r = 0; r < table->rowCount(); ++r)
        if (channels.contains(table->item(r, 0 + 1)->text() + ":" + table->item(r, 4)->text()))
            CheckBoxCells::checkBoxOf(table->cellWidget(r, 0))->setChecked(true);
    dialog->findChild<QPushButton *>("pushButton_OK")->click();
}

} // namespace CalPageFixture
