#pragma once

#include "channelsettings.h"

#include "setup/channeltabledialog.h"
#include "store/records.h"

#include <QList>
#include <QString>

class Collection;
class QComboBox;
class QLabel;
class QPushButton;

namespace Lite {

// The lite edition's channel editor: the channel settings of one device, one
// row per channel (number, label, type, function, wiring, unit). The channel
// count box rebuilds the table with the driver's first choices; cells are
// edited with in-cell editors; checked rows can be set together (batch); the
// coefficient dialog reads and writes the instrument's coefficients. Saving
// replaces the device's stored settings, the ChannelConfig row named by its
// serial number, in one transaction; the editor stores no coefficients (see
// channelsettings.h).
//
// Opened by the lite device page right after a successful device test:
//     Lite::ChannelConfigAdd editor;
//     editor.setChannelSettings(driver, settings); // stored row or defaults; name = serial number
//     editor.setCommParams(commType, address, portOrBaud);
//     if (editor.exec() == QDialog::Accepted) ...  // the settings are stored
// The driver is borrowed (the page's) and must outlive the dialog.
class ChannelConfigAdd : public ChannelTableDialog
{
    Q_OBJECT

public:
    enum Column { ColSelect = SelectColumn, ColIndex, ColNumber, ColLabel, ColType, ColFunction, ColWiring, ColUnit, ColumnCount };

    explicit ChannelConfigAdd(QWidget *parent = nullptr);
    ~ChannelConfigAdd() override;

    void setChannelSettings(Collection *driver, const ChannelConfigRecord &settings);
    void setCommParams(const QString &commType, const QString &address, const QString &portOrBaud);

    // Writes the open in-cell editor's value back unless (row, column) is the
    // edited cell; the buttons call it with (-1, -1).
    void commitCellEditor(int row, int column);

public slots:
    void pt_Set_clicked();
    void pt_Save_clicked();
    void pt_Batch_clicked();
    void tw_cellClicked(int row, int column);
    void cb_ChannelNum_clicked(QString count);

private:
    void setupUi();
    void retranslateUi();
    void fillRows(const QList<LiteChannels::Channel> &channels);
    QList<LiteChannels::Channel> tableChannels() const;
    // The label and unit texts must not hold the list separator; the message names the cell.
    bool checkTexts();

    QString hintTitle;
    bool loading = true;
    QString commType;
    QString address;
    QString portOrBaud;
    QList<int> checkedRows;
    ChannelConfigRecord channelSettings;
    Collection *driver = nullptr;

    QLabel *label_Number = nullptr;
    QComboBox *comboBox_Number = nullptr;
    QPushButton *pushButton_Set = nullptr;
};

} // namespace Lite
