#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Every message box, question and file dialog of the program goes through
// these functions. The program shows real modal dialogs; tests install a
// handler that answers them (and fails on one it did not expect).
namespace Messages {

enum class Kind { Information, Warning, Critical, Question };

struct Request {
    Kind kind = Kind::Information;
    QString title;
    QString text;
    QStringList buttons; // button texts in display order
    // The buttons Enter and Escape press (Escape also the window's close), as
    // indexes into buttons; -1 leaves it to the box.
    int defaultButton = -1;
    int escapeButton = -1;
};

// Shows the box and returns the index of the button pressed in request.buttons,
// or -1 when the box was closed without a button (Escape, close button).
int show(QWidget *parent, const Request &request);

// One OK button, titled as given (the program uses "提示" and "警告").
void inform(QWidget *parent, const QString &title, const QString &text);
void warn(QWidget *parent, const QString &title, const QString &text);
// Yes/No question; true for Yes.
bool askYesNo(QWidget *parent, const QString &title, const QString &text);
// A box with named buttons; returns the index pressed or -1. `defaultButton`
// and `escapeButton` as in Request.
int choose(QWidget *parent, Kind kind, const QString &title, const QString &text, const QStringList &buttons,
           int defaultButton = -1, int escapeButton = -1);

// Texts of the standard buttons as the seam reports them.
QString okText();
QString yesText();
QString noText();

using Handler = std::function<int(const Request &)>;
// Installs a handler that answers instead of a real box; an empty handler restores real boxes.
void setHandler(Handler handler);

// File dialogs.
enum class FileKind { Open, Save, Directory };
struct FileRequest {
    FileKind kind = FileKind::Open;
    QString caption;
    QString directory;
    QString filter;
};
// Returns the chosen path, or an empty text when the user cancelled.
QString chooseFile(QWidget *parent, const FileRequest &request);
using FileHandler = std::function<QString(const FileRequest &)>;
void setFileHandler(FileHandler handler);

} // namespace Messages
