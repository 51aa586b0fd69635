/*
 * Routes every message box and file dialog through an installed handler when one is set, and
 * otherwise through a real modal QMessageBox or QFileDialog. Each handler sits in a function-local
 * static that the set functions replace. show adds one button per request text and reports the
 * press as that text's index.
 */
#include "messages.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>

namespace {

Messages::Handler &handler()
{
    static Messages::Handler h;
    return h;
}

Messages::FileHandler &fileHandler()
{
    static Messages::FileHandler h;
    return h;
}

QMessageBox::Icon iconOf(Messages::Kind kind)
{
    switch (kind) {
    case Messages::Kind::Information: return QMessageBox::Information;
    case Messages::Kind::Warning: return QMessageBox::Warning;
    case Messages::Kind::Critical: return QMessageBox::Critical;
    case Messages::Kind::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

namespace Messages {

QString okText() { return QStringLiteral("OK"); }
QString yesText() { return QStringLiteral("Yes"); }
QString noText() { return QStringLiteral("No"); }

int show(QWidget *parent, const Request &request)
{
    // An installed handler answers instead of any dialog, and its result is returned unchanged.
    if (handler())
        return handler()(request);

    QMessageBox box(iconOf(request.kind), request.title, request.text, QMessageBox::NoButton, parent);
    QList<QAbstractButton *> buttons;
    for (const QString &text : request.buttons) {
        QAbstractButton *b = nullptr;
        // Texts equal to okText, yesText or noText become standard buttons; any other text becomes
        // an action-role button with that label.
        if (text == okText())
            b = box.addButton(QMessageBox::Ok);
        else if (text == yesText())
            b = box.addButton(QMessageBox::Yes);
        else if (text == noText())
            b = box.addButton(QMessageBox::No);
        else
            b = box.addButton(text, QMessageBox::ActionRole);
        buttons << b;
    }
    // Out-of-range indexes, -1 included, leave the choice to QMessageBox.
    if (request.defaultButton >= 0 && request.defaultButton < buttons.size())
        box.setDefaultButton(qobject_cast<QPushButton *>(buttons.at(request.defaultButton)));
    if (request.escapeButton >= 0 && request.escapeButton < buttons.size())
        box.setEscapeButton(buttons.at(request.escapeButton));
    box.exec();
    // When the box closes without a button, clickedButton gives null, which is not in the list, so
    // the result is -1.
    return buttons.indexOf(box.clickedButton());
}

void inform(QWidget *parent, const QString &title, const QString &text)
{
    show(parent, {Kind::Information, title, text, {okText()}});
}

void warn(QWidget *parent, const QString &title, const QString &text)
{
    show(parent, {Kind::Warning, title, text, {okText()}});
}

bool askYesNo(QWidget *parent, const QString &title, const QString &text)
{
    // Yes is index 0, so a box closed without a button counts as No.
    return show(parent, {Kind::Question, title, text, {yesText(), noText()}}) == 0;
}

int choose(QWidget *parent, Kind kind, const QString &title, const QString &text, const QStringList &buttons,
           int defaultButton, int escapeButton)
{
    return show(parent, {kind, title, text, buttons, defaultButton, escapeButton});
}

// Moving an empty function in restores the real boxes, since show tests the handler for emptiness.
void setHandler(Handler h) { handler() = std::move(h); }

QString chooseFile(QWidget *parent, const FileRequest &request)
{
    if (fileHandler())
        return fileHandler()(request);
    switch (request.kind) {
    case FileKind::Open:
        return QFileDialog::getOpenFileName(parent, request.caption, request.directory, request.filter);
    case FileKind::Save:
        return QFileDialog::getSaveFileName(parent, request.caption, request.directory, request.filter);
    case FileKind::Directory:
        return QFileDialog::getExistingDirectory(parent, request.caption, request.directory);
    }
    // Reached only for a kind outside the enumerators, and gives the same empty text as a cancel.
    return QString();
}

void setFileHandler(FileHandler h) { fileHandler() = std::move(h); }

} // namespace Messages
