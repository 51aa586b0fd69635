#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Opens the help file in the desktop's viewer for its type ("xdg-open" on Linux).
// Each call starts another viewer and does not wait for it; when the file is
// missing or the viewer cannot show it, failed() reports the file.
class HelpViewer : public QObject
{
    Q_OBJECT

public:
    explicit HelpViewer(QObject *parent = nullptr);

    void open(const QString &file);

    // The program that opens a file for the desktop, and its arguments before the file.
    static void setViewer(const QString &program, const QStringList &arguments = {});
    static QString viewerProgram();

    // Why the help could not be shown.
    enum class Failure {
        Missing,  // the file is not there
        NoViewer, // no program could show it (none installed, or it refused the file)
    };
    Q_ENUM(Failure)

signals:
    // `file` as absolute path; the log has the details.
    void failed(const QString &file, HelpViewer::Failure failure);
};
