// The PDF report writer.
//
//   bench_reportpdf [ROWS] [CHANNELS]   a report of ROWS rows (default 100,000) of
//                                       CHANNELS channels in one unit (default 10),
//                                       one segment over every row, with the data
//                                       table and the group's horizontal and
//                                       vertical tables: pages per second, and the
//                                       resident memory every 1000 pages
//   bench_reportpdf sample FILE [QM]    a small report of three devices, two unit
//                                       groups, two segments and every section,
//                                       to look at (pdftoppm); with the
//                                       translation QM
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise. The report is written
// into the working directory and removed afterwards (the sample excepted).
#include "bench/benchsupport.h"
#include "reports/reportmodel.h"
#include "reports/verificationreportpdf.h"
#include "resources.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <QTranslator>

#include <cmath>
#include <limits>

namespace {

QTextStream out(stdout);

// A fixed start time anchors the sample times, the project's start and end and every segment
// bound, so each run yields the same report.
const QDateTime Start(QDate(2024, 5, 1), QTime(9, 0, 0));

// A chart picture: a grid and one wave per channel.
QImage chartPicture(int channels)
{
    // The plot frame spans x 60 to 1380 and y 20 to 760; grid lines run every 80 px across and
    // every 60 px down inside it.
    QImage image(1400, 800, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(220, 220, 220));
    for (int x = 60; x < 1400; x += 80)
        p.drawLine(x, 20, x, 760);
    for (int y = 20; y < 780; y += 60)
        p.drawLine(60, y, 1380, y);
    p.setPen(Qt::black);
    p.drawRect(60, 20, 1320, 740);
    for (int k = 0; k < channels; ++k) {
        QPainterPath path;
        for (int x = 0; x <= 1320; x += 4) {
            // Each wave is centred at y 390 with amplitude 200, and channel k is phase-shifted by
            // 0.4k rad and lowered by 10k px. For example, k = 2 at x = 0 gives 390 - 200·sin(0.8)
            // - 20 ≈ 226.5.
            const double y = 390 - 200 * std::sin(x / 200.0 + k * 0.4) - k * 10;
            // The first point starts the path and every later point extends it, giving one
            // connected line per channel.
            x == 0 ? path.moveTo(60 + x, y) : path.lineTo(60 + x, y);
        }
        // Hues step by 37 degrees modulo 360, so channel 10 wraps around to hue 10.
        p.setPen(QPen(QColor::fromHsv((k * 37) % 360, 200, 200), 2));
        p.drawPath(path);
    }
    return image;
}

// ROWS samples one second apart; channel k warms a little more than k - 1.
ReportSamples samples(int rows, int channels)
{
    ReportSamples s;
    for (int r = 0; r < rows; ++r)
        s.times << Start.addSecs(r).toMSecsSinceEpoch();
    for (int k = 0; k < channels; ++k) {
        QVector<double> v;
        v.reserve(rows);
        for (int r = 0; r < rows; ++r)
            v << 20 + k * 0.5 + 10 * std::sin(r / 3600.0 + k * 0.3) + double((r * 31 + k * 7) % 100) / 2000.0;
        s.values << v;
    }
    return s;
}

ProjectRecord project(const QStringList &ids, const QStringList &units, int devices)
{
    ProjectRecord p;
    p.name = QStringLiteral("恒温槽均匀性验证-2024-05");
    p.createTime = QStringLiteral("2024-05-01 08:55:00");
    p.start = Start.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // End equals start, since only the segments bound the data.
    p.end = p.start;
    // QStringList::value returns an empty string past index 2, so any device beyond the third gets
    // empty model, serial and configuration.
    const QStringList models{QStringLiteral("1586A"), QStringLiteral("M450"), QStringLiteral("K60")};
    const QStringList serials{QStringLiteral("3954012"), QStringLiteral("M450-0117"), QStringLiteral("K60A2210")};
    const QStringList configs{QStringLiteral("恒温槽热电偶"), QStringLiteral("电压通道"), QStringLiteral("备用")};
    for (int d = 0; d < devices; ++d) {
        p.deviceNumbers << QString::number(d + 1);
        p.deviceModels << models.value(d);
        p.serialNumbers << serials.value(d);
        p.channelConfigs << configs.value(d);
    }
    p.interval = QStringLiteral("1");
    p.channelIds = ids;
    p.channelUnits = units;
    return p;
}

bool writeAll(VerificationReportPDF &pdf, const ReportModel &model)
{
    pdf.setData(model);
    // Because && short-circuits, a failed step skips the later ones. finish still gets the
    // outcome, and success needs both the steps and finish to succeed.
    bool ok = pdf.writeCover() && pdf.writeSheets() && pdf.writeChart();
    return pdf.finish(ok) && ok;
}

int sample(const QString &file)
{
    QStringList ids, units;
    // Sixteen channels in two unit groups: twelve ℃ on device 1, three mV on device 2, and one ℃
    // on device 3.
    for (int k = 0; k < 12; ++k) {
        ids << QStringLiteral("1-%1").arg(101 + k);
        units << QStringLiteral("℃");
    }
    for (int k = 0; k < 3; ++k) {
        ids << QStringLiteral("2-%1").arg(k + 1);
        units << QStringLiteral("mV");
    }
    ids << QStringLiteral("3-105");
    units << QStringLiteral("℃");
    ReportData d;
    d.decimals = 2;
    d.sections = {true, true, true, true, true};
    d.project = project(ids, units, 3);
    d.samples = samples(40, int(ids.size()));
    // One sample becomes NaN and is given the text "OL", so the sample shows how a value that is
    // no number is printed.
    d.samples.values[2][7] = std::numeric_limits<double>::quiet_NaN();
    d.samples.texts.set(7, 2, QStringLiteral("OL"));
    // Two segments, rows 0–20 and 20–39, share the 20-second bound; 39 is the last of the 40
    // samples.
    d.segmentStarts = {Start, Start.addSecs(20)};
    d.segmentEnds = {Start.addSecs(20), Start.addSecs(39)};
    d.segmentRemarks = QStringList{QStringLiteral("升温段"), QStringLiteral("恒温段")};
    d.version = QStringLiteral("V1.2.2");
    d.chart = chartPicture(int(ids.size()));
    const ReportModel model(d);
    VerificationReportPDF pdf(file);
    const bool ok = writeAll(pdf, model);
    out << file << ": " << pdf.pageTotal() << " pages, " << (ok ? "written" : "FAILED") << Qt::endl;
    return ok ? 0 : 1;
}

int pages(int rows, int channels)
{
    QStringList ids, units;
    for (int k = 0; k < channels; ++k) {
        ids << QStringLiteral("1-%1").arg(101 + k);
        units << QStringLiteral("℃");
    }
    ReportData d;
    d.decimals = 2;
    // Only the first three sections are written, matching the data table and the group's two
    // tables.
    d.sections = {true, true, true, false, false};
    d.project = project(ids, units, 1);
    d.samples = samples(rows, channels);
    d.segmentStarts = {Start};
    // rows - 1 seconds after Start is the last sample's time, so the one segment covers every row.
    d.segmentEnds = {Start.addSecs(rows - 1)};
    d.segmentRemarks = QStringList{QStringLiteral("全程")};
    d.version = QStringLiteral("V1.2.2");
    d.chart = chartPicture(channels);
    const ReportModel model(d);

    const QString file = QDir::current().absoluteFilePath(QStringLiteral("bench-report.pdf"));
    // The resident size taken before the writer exists is the baseline for the per-page readings.
    const double rssBefore = Bench::statusMb("VmRSS:");
    VerificationReportPDF pdf(file);
    // The stop check runs before every page: it reads the memory every 1000 pages.
    QList<QPair<int, double>> memory;
    // The check always returns false, so the writing never stops. The page test and the last-entry
    // comparison keep one reading per thousandth page even if the check runs more than once on it.
    pdf.setStopCheck([&] {
        const int page = pdf.currentPage();
        if (page % 1000 == 0 && (memory.isEmpty() || memory.last().first != page))
            memory << qMakePair(page, Bench::statusMb("VmRSS:"));
        return false;
    });
    QElapsedTimer t;
    t.start();
    const double cpu0 = Bench::cpuSeconds(RUSAGE_SELF);
    const bool ok = writeAll(pdf, model);
    const double seconds = t.nsecsElapsed() / 1e9;
    const double cpu = Bench::cpuSeconds(RUSAGE_SELF) - cpu0;
    out << "report of " << rows << " rows x " << channels << " channels: " << pdf.pageTotal() << " pages, "
        << (ok ? "written" : "FAILED") << Qt::endl;
    // Pages per second use wall time: for example, 5000 pages in 10 s print 500.
    out << QString::asprintf("  %.1f s wall, %.1f s CPU: %.0f pages/s (wall)", seconds, cpu, pdf.pageTotal() / seconds)
        << Qt::endl;
    out << QString::asprintf("  file %.1f MB", QFile(file).size() / 1048576.0) << Qt::endl;
    out << QString::asprintf("  resident memory before the writer %.1f MB; by page:", rssBefore);
    for (const auto &m : memory)
        out << QString::asprintf(" %d: %.1f", m.first, m.second);
    // VmHWM is the process's peak resident size, which includes the samples, the model and Qt.
    out << QString::asprintf(" MB; peak %.1f MB", Bench::statusMb("VmHWM:")) << Qt::endl;
    QFile::remove(file);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // The platform must be set before QGuiApplication is built, since that is when the platform
    // plugin is chosen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    daq::initResources();
    const QStringList args = app.arguments();
    QTranslator translator;
    // "sample" without a file falls through to the numeric path. There "sample".toInt() is 0,
    // which qMax raises to 1 row.
    if (args.value(1) == QLatin1String("sample") && args.size() > 2) {
        // A translation that fails to load is skipped and the sample is still written.
        if (args.size() > 3 && translator.load(args.at(3)))
            app.installTranslator(&translator);
        return sample(args.at(2));
    }
    // toInt yields 0 for non-numeric text, and qMax below clamps rows and channels to at least 1.
    const int rows = args.size() > 1 ? args.at(1).toInt() : 100000;
    const int channels = args.size() > 2 ? args.at(2).toInt() : 10;
    return pages(qMax(1, rows), qMax(1, channels));
}
