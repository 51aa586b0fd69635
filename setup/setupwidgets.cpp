/*
 * Collects helpers that the channel set-up dialogs share: validators for their text inputs, the
 * common look of dialogs and tables, cell access that copes with cells lacking an item, the check
 * of a channel table before it is stored, and the refill of the function and wiring boxes. Each
 * one works only on the widgets and model passed in.
 */
#include "setupwidgets.h"

#include "channelnumbers.h"

#include "instruments/modeldescription.h"
#include "store/utilities.h"
#include "widgets/messages.h"

#include <QCoreApplication>

#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QIcon>
#include <QRegExp>
#include <QRegExpValidator>
#include <QTableWidget>

namespace SetupWidgets {

QValidator *numericValidator(QObject *parent)
{
    // Admits '-', '.' and digits in any order, so "1-2" or "--" pass here and are rejected only
    // later by NumericText::isNumber.
    return new QRegExpValidator(QRegExp(QStringLiteral("[-0-9.]+$"), Qt::CaseSensitive), parent);
}

QValidator *noSeparatorValidator(QObject *parent)
{
    // Accepts the whole text only when no comma occurs anywhere in it, and the empty text is
    // accepted too.
    return new QRegExpValidator(QRegExp(QStringLiteral("[^,]*"), Qt::CaseSensitive), parent);
}

QString styleSheet() { return QStringLiteral("font: 16pt \"宋体\";"); }
QString windowIconPath() { return QStringLiteral(":/KWD4100/Image/ChannelConfig.png"); }

void prepareDialog(QDialog *dialog, const char *objectName, int width, int height)
{
    dialog->setObjectName(QLatin1String(objectName));
    dialog->resize(width, height);
    dialog->setWindowIcon(QIcon(windowIconPath()));
    dialog->setStyleSheet(styleSheet());
}

void prepareTable(QTableWidget *table, const QStringList &headers)
{
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->setHidden(true);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->resizeColumnsToContents();
}

QString cellText(const QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString();
}

void setCellText(QTableWidget *table, int row, int column, const QString &text)
{
    // An existing item keeps its own flags, and only its text changes.
    QTableWidgetItem *item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem();
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        table->setItem(row, column, item);
    }
    item->setText(text);
}

void setInertCell(QTableWidget *table, int row, int column, const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    // setItem replaces any item already in the cell, so the cell's earlier text and flags are
    // lost.
    item->setFlags(Qt::ItemIsEditable);
    table->setItem(row, column, item);
}

bool checkChannelTable(QWidget *parent, const QString &title, const ModelDescription &model,
                       const ChannelConfigRecord &row)
{
    // The editors' texts, translated where the full editor's are.
    switch (ChannelNumbers::check(row.channelNo)) {
    case ChannelNumbers::Check::Duplicate:
        Messages::inform(parent, title, QCoreApplication::translate("ChannelConfigAdd", "通道编号不能重复！"));
        return false;
    case ChannelNumbers::Check::NotIncreasing:
        Messages::inform(parent, title, QCoreApplication::translate("ChannelConfigAdd", "通道编号需要递增！"));
        return false;
    case ChannelNumbers::Check::Ok:
        break;
    }
    // This is reached only after the numbering checks have passed. The row is split into
    // per-channel records, and the message the model fills into error is shown as it stands.
    QList<ChannelRecord> channels;
    buildChannelRecords(row, channels);
    QString error;
    if (!model.validateChannels(channels, error)) {
        Messages::inform(parent, title, error);
        return false;
    }
    return true;
}

void fillFunctionsAndWirings(const ModelDescription *model, const QString &typeText, QComboBox *functions,
                             QComboBox *wirings)
{
    functions->clear();
    wirings->clear();
    // The boxes are cleared first, so a missing model leaves them empty and not holding the
    // previous model's entries.
    if (!model)
        return;
    const QString type = toCanonical(typeText);
    functions->addItems(toDisplayList(model->channelFunctionList(type)));
    wirings->addItems(toDisplayList(model->wiringList(type)));
}

} // namespace SetupWidgets
