#pragma once

#include "widgets/messages.h"

#include <QList>
#include <QString>
#include <QStringList>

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
};

} // namespace TestSupport
