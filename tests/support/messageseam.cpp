#include "messageseam.h"

#include <QTest>

namespace TestSupport {

void MessageSeam::installStrict()
{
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
    Messages::setHandler([this](const Messages::Request &r) {
        m_shown << r;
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
        if (m_files.isEmpty()) {
            QTest::qFail(qPrintable(QStringLiteral("unexpected file dialog: ") + r.caption), __FILE__, __LINE__);
            return QString();
        }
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

} // namespace TestSupport
