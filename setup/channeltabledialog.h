#pragma once

#include "channelcelleditor.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <memory>

class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

// The frame both channel-table editors share: the set-up's editor of a new
// channel configuration and the lite edition's editor of a device's channels.
// A group box holds a header row (filled by the editor), the channel table
// with its in-cell editor and a button row: select all, batch, one button of
// the editor's own, cancel and save.
//
// The table's first two columns are the select box and the row's position
// (1-based).
class ChannelTableDialog : public QDialog
{
    Q_OBJECT

public:
    enum FrameColumn { SelectColumn = 0, IndexColumn = 1 };

    ~ChannelTableDialog() override;

public slots:
    // Checks every row, or unchecks them when the button last checked them all.
    void pt_All_clicked();
    void pt_Cancel_clicked();

protected:
    explicit ChannelTableDialog(QWidget *parent);

    // Names and sizes the dialog and makes the group box with its (empty)
    // header row; the editor fills horizontalLayout_Name, then calls finishFrame.
    void beginFrame(const char *objectName, int width, int height);
    // Adds the header row, the table with an in-cell editor for the columns
    // `roles`, and the button row with the editor's own button (named
    // `ownButtonName`, returned) between batch and cancel. Connects select all
    // and cancel, and gives the shared texts; the editor names the window.
    QPushButton *finishFrame(ChannelCellEditor::Columns roles, const char *ownButtonName);

    // The positions of the checked rows; empty after telling the user to
    // choose channels first in a box titled `title`.
    QList<int> checkedPositions(const QString &title);
    // False after telling the user that the text of (row, column) holds the
    // list separator, in a box titled `title`.
    bool checkNoSeparator(int row, int column, const QString &title);
    QString headerText(int column) const;
    // Keeps the select-all button as wide as its wider text.
    void reserveSelectAllWidth();

    bool allChecked = false; // the select-all button last checked every row

    QVBoxLayout *verticalLayout = nullptr;
    QGroupBox *groupBox = nullptr;
    QVBoxLayout *verticalLayout_Group = nullptr;
    QHBoxLayout *horizontalLayout_Name = nullptr;
    QTableWidget *tableWidget_List = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *pushButton_All = nullptr;
    QPushButton *pushButton_Batch = nullptr;
    QPushButton *pushButton_Cancel = nullptr;
    QPushButton *pushButton_Save = nullptr;
    std::unique_ptr<ChannelCellEditor> cellEditor;
};
