/*
 * Stands in for the program's message boxes and file dialogs during tests, and watches for modal
 * windows. installStrict makes any message box or file dialog fail the current test. A MessageSeam
 * instead answers them from expectations queued with expect() and expectFile(), records what was
 * shown, and reinstates the strict handlers when destroyed. ModalWatch::install starts a 10 ms
 * timer whose tick() inspects visible modal top-level windows. It hands each window to the first
 * matching request queued by serve() in the same test function, and fails the test on a modal
 * window left unserved for UnservedModalLimitMs.
 */
#include "messageseam.h"

#include "widgets/qwaiting.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace TestSupport {

void MessageSeam::installStrict()
{
    // qFail records the failure, but the handler must still return a value, and it returns -1.
    Messages::setHandler([](const Messages::Request &r) {
        QTest::qFail(qPrintable(QStringLiteral("unexpected message box: ") + r.title + QStringLiteral(" / ") + r.text),
                     __FILE__, __LINE__);
        return -1;
    });
    Messages::setFileHandler([](const Messages::FileRequest &r) {
        QTest::qFail(qPrintable(QStringLiteral("unexpected file dialog: ") + r.caption), __FILE__, __LINE__);
        return QString();
    });
}

MessageSeam::MessageSeam()
{
    // The handler captures this, so the seam must outlive any message shown. The destructor
    // reinstalls the strict handlers, which removes the capture.
    Messages::setHandler([this](const Messages::Request &r) {
        m_shown << r;
        // The box's text is matched by substring. The first matching expectation wins and is
        // consumed, so two expectations for the same text serve two boxes in order.
        for (int i = 0; i < m_expected.size(); ++i) {
            if (r.text.contains(m_expected.at(i).textPart)) {
                const int answer = m_expected.takeAt(i).answer;
                return answer;
            }
        }
        QTest::qFail(qPrintable(QStringLiteral("unexpected message box: ") + r.title + QStringLiteral(" / ") + r.text),
                     __FILE__, __LINE__);
        return -1;
    });
    Messages::setFileHandler([this](const Messages::FileRequest &r) {
        m_fileRequests << r;
        if (m_files.isEmpty()) {
            QTest::qFail(qPrintable(QStringLiteral("unexpected file dialog: ") + r.caption), __FILE__, __LINE__);
            return QString();
        }
        // Paths are handed out in queue order, one per dialog.
        return m_files.takeFirst();
    });
}

MessageSeam::~MessageSeam() { installStrict(); }

void MessageSeam::expect(const QString &textPart, int answer) { m_expected << Expectation{textPart, answer}; }
void MessageSeam::expectFile(const QString &path) { m_files << path; }

QStringList MessageSeam::shownTexts() const
{
    QStringList texts;
    for (const auto &r : m_shown)
        texts << r.text;
    return texts;
}

QString describe(const Messages::FileRequest &request)
{
    const char *kind = request.kind == Messages::FileKind::Open   ? "Open"
                       : request.kind == Messages::FileKind::Save ? "Save"
                                                                  : "Directory";
    return QStringLiteral("%1: %2 / %3").arg(QLatin1String(kind), request.caption, request.filter);
}

// --- Modal dialogs -------------------------------------------------------------

namespace {

struct Request {
    std::function<bool(QWidget *)> matches;
    std::function<void(QWidget *)> action;
    bool mustEnd = true;
    QString testFunction;
};

struct Watch {
    QList<Request> requests;
    QList<QPointer<QWidget>> handled;          // served, or failed and ended
    QHash<QWidget *, QElapsedTimer> unserved;  // modal dialogs waiting for a server
};

// A single function-local watch, created on first use, is shared by every tick and serve call.
Watch &watch()
{
    static Watch w;
    return w;
}

QString currentFunction()
{
    const char *f = QTest::currentTestFunction();
    return f ? QString::fromLatin1(f) : QString();
}

QString describe(QWidget *w)
{
    return QStringLiteral("\"%1\" (%2)").arg(w->windowTitle(), QLatin1String(w->metaObject()->className()));
}

// Ends a modal widget whatever its own rules (some refuse reject() while busy).
void end(QWidget *w)
{
    // done(Rejected) also ends a dialog's exec() loop. Widgets that are not dialogs are only
    // hidden.
    if (auto *dialog = qobject_cast<QDialog *>(w))
        dialog->done(QDialog::Rejected);
    else
        w->hide();
}

bool handled(QWidget *w)
{
    // A destroyed widget's QPointer is null, so it never matches a live widget.
    for (const QPointer<QWidget> &p : watch().handled)
        if (p == w)
            return true;
    return false;
}

void runServed(QWidget *widget, const Request &request)
{
    // Runs outside the watchdog's own tick, so that an action may itself run a
    // dialog that the watchdog then serves.
    QPointer<QWidget> w = widget;
    QTimer::singleShot(0, widget, [w, request] {
        request.action(w);
        // The action may delete the widget, so the QPointer is checked first. A mustEnd dialog
        // left open fails the test and is then ended so the test can continue.
        if (w && w->isVisible() && request.mustEnd) {
            QTest::qFail(qPrintable(QStringLiteral("the dialog stayed open: ") + describe(w)), __FILE__, __LINE__);
            end(w);
        }
    });
}

void tick()
{
    Watch &s = watch();
    const QString function = currentFunction();
    // Walks backwards so that removeAt does not skip the entry after a removed one.
    for (int i = s.requests.size() - 1; i >= 0; --i)
        if (s.requests.at(i).testFunction != function)
            s.requests.removeAt(i); // made by an earlier test function and never used
    // Drops entries whose widgets have been destroyed.
    s.handled.removeAll(QPointer<QWidget>());

    const QWidgetList windows = QApplication::topLevelWidgets();
    // Forgets the clocks of windows that are no longer top-level.
    for (auto it = s.unserved.begin(); it != s.unserved.end();)
        it = windows.contains(it.key()) ? std::next(it) : s.unserved.erase(it);

    for (QWidget *w : windows) {
        if (!w->isVisible() || w->windowModality() == Qt::NonModal || handled(w))
            continue;
        if (qobject_cast<QWaiting *>(w) || qobject_cast<QProgressDialog *>(w))
            continue; // closed by the program itself
        bool served = false;
        // Requests are tried in the order they were served, and the first match is taken and
        // consumed.
        for (int i = 0; i < s.requests.size(); ++i) {
            if (s.requests.at(i).matches(w)) {
                const Request request = s.requests.takeAt(i);
                s.handled << w;
                s.unserved.remove(w);
                runServed(w, request);
                served = true;
                break;
            }
        }
        if (served)
            continue;
        auto seen = s.unserved.find(w);
        if (seen == s.unserved.end()) {
            // The first sighting starts the window's clock. Later ticks fail it once
            // UnservedModalLimitMs has passed without a matching request.
            s.unserved[w].start();
        } else if (seen->elapsed() >= ModalWatch::UnservedModalLimitMs) {
            s.unserved.erase(seen);
            // Marked as handled so the window is failed only once, even if end() does not close
            // it.
            s.handled << w;
            QTest::qFail(qPrintable(QStringLiteral("unexpected modal dialog: ") + describe(w)), __FILE__, __LINE__);
            end(w);
        }
    }
}

} // namespace

void ModalWatch::install()
{
    auto *timer = new QTimer(QCoreApplication::instance());
    // A modal exec() runs its own event loop, and this timer keeps firing inside it, so the watch
    // still sees the dialog.
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [] { tick(); });
    timer->start();
}

void ModalWatch::serve(std::function<bool(QWidget *)> matches, std::function<void(QWidget *)> action, bool mustEnd)
{
    // The current test function is recorded so that a request its own test never used is dropped
    // by a tick in any later test function.
    watch().requests << Request{std::move(matches), std::move(action), mustEnd, currentFunction()};
}

} // namespace TestSupport
