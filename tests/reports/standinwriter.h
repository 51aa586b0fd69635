#pragma once

#include "reports/reportrun.h"
#include "reports/reportwriter.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>

#include <memory>

namespace ReportTest {

// What a stand-in writer saw; filled on the worker, read by the test after the
// run's result came back.
struct WriterLog {
    QMutex lock;
    QStringList steps;      // "setData", "cover", "sheets", "chart", "finish(true)" ...
    ReportModel model;      // a copy of what setData received
    QString path;           // the path it was created for
    bool onGuiThread = false;
    QString failAt;         // a step that returns false
};

// A writer that records its steps and writes a small file in finish().
class StandInWriter : public ReportWriter
{
public:
    StandInWriter(std::shared_ptr<WriterLog> log, const QString &path)
        : m_log(std::move(log)), m_path(path)
    {
        QMutexLocker lock(&m_log->lock);
        m_log->path = path;
        m_log->onGuiThread = QThread::currentThread() == qApp->thread();
    }
    void setData(const ReportModel &model) override
    {
        QMutexLocker lock(&m_log->lock);
        m_log->model = model;
        m_log->steps << "setData";
    }
    bool writeCover() override { return step("cover"); }
    bool writeSheets() override { return step("sheets"); }
    bool writeChart() override { return step("chart"); }
    bool finish(bool complete) override
    {
        step(complete ? "finish(true)" : "finish(false)");
        QFile f(m_path);
        return complete && f.open(QIODevice::WriteOnly) && f.write("report") == 6;
    }

private:
    bool step(const QString &name)
    {
        QMutexLocker lock(&m_log->lock);
        m_log->steps << name;
        return m_log->failAt != name;
    }
    std::shared_ptr<WriterLog> m_log;
    QString m_path;
};

// Installs stand-in writers for both formats while it lives.
class StandInWriters
{
public:
    StandInWriters()
        : log(std::make_shared<WriterLog>())
    {
        for (const auto format : {ReportWriter::Format::Pdf, ReportWriter::Format::Workbook})
            ReportRun::setWriterFactory(format, [l = log](const QString &path) {
                return std::unique_ptr<ReportWriter>(new StandInWriter(l, path));
            });
    }
    ~StandInWriters()
    {
        for (const auto format : {ReportWriter::Format::Pdf, ReportWriter::Format::Workbook})
            ReportRun::setWriterFactory(format, {});
    }
    std::shared_ptr<WriterLog> log;
};

} // namespace ReportTest
