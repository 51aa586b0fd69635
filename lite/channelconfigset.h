#pragma once

#include "coefficientexchange.h"

#include "instruments/channelrecord.h"
#include "services/devicework.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <memory>

class ChannelCellEditor;
class Collection;
class QCloseEvent;
class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class QWaiting;

namespace Lite {

// The coefficient dialog of the lite edition: reads each channel's probe
// coefficients, gain and offset from the instrument, shows them, lets the user
// change the values that apply to each channel's function (the driver's
// coefficient mask) and writes them back. The values live on the instrument;
// nothing is stored in the database.
//
// A value the instrument did not deliver is unknown and shows as an empty
// cell; a write needs a number in every cell that applies. Writing before
// anything was read asks first, since the cells then hold the zeros of the
// opening, not what the instrument has.
//
// Opened by the lite channel editor:
//     Lite::ChannelConfigSet dialog;
//     dialog.setChannelRows(driver, rows);          // number and canonical words per channel
//     dialog.setCommParams(commType, address, portOrBaud);
//     dialog.exec();                                // result not used
// The driver is borrowed; each read or write opens it on a worker thread and
// closes it again. The dialog refuses to close while a worker runs.
class ChannelConfigSet : public QDialog
{
    Q_OBJECT

public:
    // One channel of the table: number and canonical type, function, wiring.
    struct Row {
        QString number;
        QString type;
        QString function;
        QString wiring;
    };

    // Table columns.
    enum Column { ColNumber = 0, ColType, ColFunction, ColFirstValue, ColGain = ColFirstValue + 7, ColOffset,
                  ColumnCount };

    explicit ChannelConfigSet(QWidget *parent = nullptr);
    ~ChannelConfigSet() override;

    // Stores the driver (borrowed) and fills one row per channel: every value
    // "0", the cells the function's mask leaves out disabled.
    void setChannelRows(Collection *driver, const QList<Row> &rows);
    void setCommParams(const QString &commType, const QString &address, const QString &portOrBaud);

    bool workerRunning() const { return m_work.isRunning(); }

public slots:
    void pt_Get_clicked();
    void pt_Set_clicked();
    void tw_cellClicked(int row, int column);
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setupUi();
    void retranslateUi();
    using Exchange = CoefficientExchange::Result (*)(Collection &, const CoefficientExchange::Link &,
                                                     const QList<ChannelRecord> &);
    // Shows the busy box (`busyText`, or its own text when empty), runs the
    // exchange with a copy of the rows on a worker and hands its result to `done`.
    void startWorker(const QString &busyText, Exchange exchange,
                     void (ChannelConfigSet::*done)(const CoefficientExchange::Result &));
    void showBusy(const QString &text);
    void endBusy();
    bool applies(int row, int valueIndex) const;
    // The table's values into channelRows; false (with a message naming the
    // cell) when a value that applies is not a number, or naming the channel
    // when its gain applies and is 0.
    bool takeTable();
    void Get_slots(const CoefficientExchange::Result &result);
    void Set_slots(const CoefficientExchange::Result &result);

    QString hintTitle;
    QString warningTitle;
    CoefficientExchange::Link link;
    QList<ChannelRecord> channelRows;
    QList<ChannelRecord> readResults;
    QList<QList<bool>> masks; // per row: the nine flags of its function
    bool haveRead = false;    // a read succeeded since the dialog opened
    Collection *driver = nullptr;
    std::unique_ptr<QWaiting> busyBox;
    std::unique_ptr<ChannelCellEditor> cellEditor;

    QVBoxLayout *verticalLayout = nullptr;
    QGroupBox *groupBox = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QTableWidget *tableWidget_List = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *pushButton_Get = nullptr;
    QPushButton *pushButton_Set = nullptr;

    DeviceWork m_work{this};
};

} // namespace Lite
