/*
 * Starts the opener on the absolute path of an existing file without waiting for it, and turns a
 * missing file, a failed start or an unsuccessful exit into failed(). The opener is xdg-open
 * unless setViewer() changed it. The program and its arguments are statics shared by every
 * HelpViewer.
 */
#include "helpviewer.h"

#include <QDebug>
#include <QFileInfo>
#include <QProcess>

namespace {
QString &program()
{
    static QString p = QStringLiteral("xdg-open");
    return p;
}
QStringList &programArguments()
{
    static QStringList a;
    return a;
}
} // namespace

HelpViewer::HelpViewer(QObject *parent)
    : QObject(parent)
{
}

void HelpViewer::setViewer(const QString &viewer, const QStringList &arguments)
{
    program() = viewer;
    programArguments() = arguments;
}

QString HelpViewer::viewerProgram()
{
    return program();
}

void HelpViewer::open(const QString &file)
{
    const QFileInfo info(file);
    const QString path = info.absoluteFilePath();
    if (!info.isFile()) {
        qWarning() << "帮助文档不存在：" << path;
        emit failed(path, Failure::Missing);
        return;
    }
    // The opener usually hands the file to the viewer and ends; a non-zero exit
    // means that no viewer could show it.
    auto *process = new QProcess(this);
    // Only a failed start is handled here: no finished() follows it, so the process is deleted
    // here.
    connect(process, &QProcess::errorOccurred, this, [this, process, path](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        qWarning() << "帮助查看程序无法启动：" << program() << process->errorString();
        emit failed(path, Failure::NoViewer);
        process->deleteLater();
    });
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, process, path](int code, QProcess::ExitStatus status) {
                // A crash or any non-zero exit counts as no viewer, and the process object goes
                // whichever way it ended.
                if (status != QProcess::NormalExit || code != 0) {
                    qWarning() << "帮助文档无法打开：" << path << program() << "exit code" << code;
                    emit failed(path, Failure::NoViewer);
                }
                process->deleteLater();
            });
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(program(), programArguments() + QStringList{path});
}
