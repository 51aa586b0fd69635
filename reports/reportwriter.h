#pragma once

#include "reportmodel.h"

#include <QString>

#include <functional>
#include <memory>

// A report writer: turns one ReportModel into one file, a workbook or a PDF
// document. The report run creates one writer per report on its worker thread
// (createReportWriter, reportrun.h), calls its steps there, and destroys it.
// A writer touches no widget and no database; it draws only into images and
// the documents it writes.
//
// Steps, each called once, in the order of the format; the run stops calling
// steps at the first that returns false, then calls finish(false):
//   workbook:  setData, writeCover, writeChart, writeSheets, finish
//   PDF:       setData, writeCover, writeSheets, writeChart, finish
//
// The path a writer receives at creation is a temporary file beside the
// chosen one: the run puts it in the chosen file's place only when finish()
// returns true, and removes it otherwise. A writer just writes its path.
class ReportWriter
{
public:
    enum class Format { Pdf, Workbook };

    virtual ~ReportWriter() = default;

    // The report's content. `model` outlives the writer.
    virtual void setData(const ReportModel &model) = 0;
    // The cover: project, devices and the list of the report's sections.
    virtual bool writeCover() = 0;
    // The sections flagged in the model (ReportSection), in flag order;
    // false when none is flagged.
    virtual bool writeSheets() = 0;
    // The picture of the chart (ReportModel::chart()).
    virtual bool writeChart() = 0;
    // Ends the file. `complete`: every earlier step returned true. True only
    // when the file has been written completely.
    virtual bool finish(bool complete) = 0;

    // Long steps may ask this between lines and return false once it is true:
    // the report page went or the program ends.
    bool stopRequested() const { return m_stop && m_stop(); }
    void setStopCheck(std::function<bool()> check) { m_stop = std::move(check); }

private:
    std::function<bool()> m_stop;
};

using ReportWriterFactory = std::function<std::unique_ptr<ReportWriter>(const QString &path)>;
