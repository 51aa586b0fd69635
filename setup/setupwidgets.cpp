#include "setupwidgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QRegExp>
#include <QRegExpValidator>

namespace SetupWidgets {

QValidator *numericValidator(QObject *parent)
{
    return new QRegExpValidator(QRegExp(QStringLiteral("[-0-9.]+$"), Qt::CaseSensitive), parent);
}

QValidator *noSeparatorValidator(QObject *parent)
{
    return new QRegExpValidator(QRegExp(QStringLiteral("[^,]*"), Qt::CaseSensitive), parent);
}

QString styleSheet() { return QStringLiteral("font: 16pt \"宋体\";"); }
QString windowIconPath() { return QStringLiteral(":/KWD4100/Image/ChannelConfig.png"); }

QWidget *createCheckBoxCell()
{
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignCenter);
    auto *box = new QCheckBox(cell);
    box->setChecked(false);
    layout->addWidget(box);
    return cell;
}

QCheckBox *checkBoxOf(QWidget *cell) { return cell ? cell->findChild<QCheckBox *>() : nullptr; }

} // namespace SetupWidgets
