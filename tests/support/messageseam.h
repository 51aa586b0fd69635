#pragma once

#include "widgets/messages.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include <QWidget>

namespace TestSupport {

// Answers the program's message boxes and file dialogs in tests. Expect each box
// with a part of its text and the button to press; a box nobody expected fails
// the running test function.
class MessageSeam {
public:
    // Fails the test on any box or file dialog (the default of every test class).
    static void installStrict();

    MessageSeam();
    ~MessageSeam();

    // The next box whose text contains `textPart` is answered with button `answer`
    // (an index into its buttons; -1 closes it without a button).
    void expect(const QString &textPart, int answer = 0);
    // The next file dialog gets `path` (empty: cancelled).
    void expectFile(const QString &path);

    // Every box shown since construction, in order.
    const QList<Messages::Request> &shown() const { return m_shown; }
    // Every file dialog asked for since construction, in order.
    const QList<Messages::FileRequest> &fileRequests() const { return m_fileRequests; }
    QStringList shownTexts() const;
    // True when every expected box and file dialog came.
    bool allSeen() const { return m_expected.isEmpty() && m_files.isEmpty(); }

private:
    struct Expectation {
        QString textPart;
        int answer;
    };
    QList<Expectation> m_expected;
    QStringList m_files;
    QList<Messages::Request> m_shown;
    QList<Messages::FileRequest> m_fileRequests;
};

// A file dialog as "Save: caption / filter" (Open, Save or Directory), for comparing.
QString describe(const Messages::FileRequest &request);

// Modal dialogs the program runs with exec() (its own dialogs, not the boxes
// above). A watchdog on the event loop of every GUI test looks for them: a
// modal dialog that no test serves fails the running test function within
// UnservedModalLimitMs, naming its title and class, and is ended so that its
// exec() returns instead of waiting out Qt Test's time limit. The busy box
// (QWaiting) and progress dialogs, which the program closes itself, are left
// alone.
namespace ModalWatch {
constexpr int UnservedModalLimitMs = 1000;
// Started once by the test main.
void install();
// Serves the next modal dialog that `matches` accepts: `action` runs once it is
// shown (its exec() is then running). With `mustEnd` a dialog the action
// leaves open fails the test and is ended; without, the test ends it later.
// A request not used by the end of the test function that made it lapses.
void serve(std::function<bool(QWidget *)> matches, std::function<void(QWidget *)> action, bool mustEnd);
} // namespace ModalWatch

// Serves the next modal dialog of class T: `action` runs once it is shown and
// ends it (accept, reject, a button); a dialog it leaves open fails the test.
template <class T>
void serveDialog(std::function<void(T *)> action)
{
    ModalWatch::serve([](QWidget *w) { return qobject_cast<T *>(w) != nullptr; },
                      [action](QWidget *w) { action(qobject_cast<T *>(w)); }, true);
}

// Serves the next modal dialog of class T and leaves it to the test, which ends
// it later (a dialog that runs for a while, for instance).
template <class T>
void serveDialogKeptOpen(std::function<void(T *)> action)
{
    ModalWatch::serve([](QWidget *w) { return qobject_cast<T *>(w) != nullptr; },
                      [action](QWidget *w) { action(qobject_cast<T *>(w)); }, false);
}

} // namespace TestSupport
