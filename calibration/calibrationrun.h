#pragma once

#include "calibrationworker.h"

#include "services/devicework.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

class QPushButton;
class QWidget;

// The calibration run on the page: what follows the checks of a start, the
// point buttons of a manual run and the end button. The work itself runs in
// the workers of calibrationworker.h; the run hands them copies of the page's
// selections and shows and stores what they report.
//
// The page stays the only writer of its points: a worker reports a finished
// point through the shared object and the page stores it at once with its
// whole state, so a point is either stored whole or not at all, and a
// calibration interrupted even by a crash resumes after the last stored point.
// The fit of the end button waits until the automatic worker has ended, so
// the points never change under it and it runs exactly once.
class CalibrationRun
{
public:
    // What the run needs of its page (the calibration page implements it).
    class Page
    {
    public:
        // What a worker gets: the shared flags, the instruments, the selections.
        virtual CalibrationWorker::Job runJob() const = 0;
        virtual CalibrationWorker::Instruments instruments() const = 0;
        // The points stored so far.
        virtual int storedPoints() const = 0;
        // Stores a finished point (appended, or replacing one measured again)
        // and the page's whole state.
        virtual void storePoint(int point, const QString &standards, const QStringList &batches) = 0;
        // Fits the stored points, stores the history row and writes the coefficients back.
        virtual void fitPoints() = 0;
        // Sets `running` and locks (or unlocks) the selections.
        virtual void setRunning(bool running) = 0;
        // A box of the page's own; the box of the page's message signal; a
        // line of the log box; every set point is stored (the page's save signal).
        virtual void inform(const QString &text) = 0;
        virtual void tell(const QString &text) = 0;
        virtual void logLine(const QString &text) = 0;
        virtual void allPointsStored() = 0;
        // The page's workers; start and end are disabled while a stopped
        // run's worker finishes.
        virtual DeviceWork &work() = 0;
        virtual void updateRunButtons() = 0;

    protected:
        ~Page() = default;
    };

    // What the start button reads: "开始" (no saved points), "暂停" (a run is
    // in progress; a click stops it), "继续" (saved points exist).
    enum class StartState { Start, Pause, Resume };

    // `widget` is the page's widget (the parent of the run's dialogs); the
    // buttons are the page's start, end and point buttons.
    CalibrationRun(Page &page, QWidget *widget, std::shared_ptr<CalibrationWorker::Shared> shared,
                   QPushButton *startButton, QPushButton *endButton, QList<QPushButton *> pointButtons);

    StartState startState() const { return m_startState; }
    void showStart(StartState state);
    // "继续" with stored points, "开始" without.
    void showIdleStart();
    // The page's run flag changed: a running page reads "暂停", a page that
    // stops running shows its idle text.
    void showRunning(bool running);
    // The point whose manual worker runs, or -1.
    int pointInWork() const { return m_pointInWork; }

    // After the checks of a start with a source; the page runs and the start
    // button reads "暂停".
    void startAutomaticRun();
    // After the checks of a start without a source.
    void startManualRun();
    // The start button of an active manual run: the instruments are closed.
    // With `fit` (the end button) the stored points are fitted afterwards.
    void stopManualRun(bool fit = false);
    // The end button.
    void end();
    // The point buttons, point 0..8.
    void pointClicked(int point);

    // Runs `body` on a worker of the page (DeviceWork: it may take a Token)
    // and hands its result to `done` on the GUI thread while the page lives;
    // afterwards the start and end buttons come back when the run was stopped
    // and no worker is left.
    template <class Body, class Done>
    void startWorker(Body body, Done done);

private:
    void finishAutomaticRun(const CalibrationWorker::AutomaticOutcome &outcome);
    void finishManualStart(CalibrationWorker::ManualStart result);
    void startPointWorker(int point);
    void finishManualPoint(int point, const CalibrationWorker::ManualPointOutcome &outcome);
    // Point buttons 1..count enabled, the others disabled.
    void enablePointButtons(int count);
    // Asks for the standard temperature of a manual batch; false when cancelled.
    bool askStandard(double &value);

    Page &m_page;
    QWidget *m_widget;
    const std::shared_ptr<CalibrationWorker::Shared> m_run;
    QPushButton *m_startButton;
    QPushButton *m_endButton;
    QList<QPushButton *> m_pointButtons;
    QString m_resampleText;
    QStringList m_startTexts; // "开始", "暂停", "继续"
    StartState m_startState = StartState::Start;
    // The end button was pressed while the automatic worker ran: the fit
    // follows once it has ended.
    bool m_fitAfterRun = false;
    int m_pointInWork = -1;
};

template <class Body, class Done>
void CalibrationRun::startWorker(Body body, Done done)
{
    m_page.work().start(std::move(body), [this, done = std::move(done)](auto &result) mutable {
        done(result);
        m_page.updateRunButtons();
    });
}
