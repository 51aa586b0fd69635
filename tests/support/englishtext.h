#pragma once

#include "fixtures.h"

#include <QCoreApplication>
#include <QString>
#include <QTranslator>
#include <QVector>

namespace TestSupport {

// Installs the program's English translation for the lifetime of the object.
class English
{
public:
    English()
    {
        m_loaded = m_translator.load(QStringLiteral("kwd-4100_en.qm"), translationsDir());
        if (m_loaded)
            QCoreApplication::installTranslator(&m_translator);
    }
    ~English() { QCoreApplication::removeTranslator(&m_translator); }
    English(const English &) = delete;
    English &operator=(const English &) = delete;
    bool loaded() const { return m_loaded; }

private:
    QTranslator m_translator;
    bool m_loaded = false;
};

// The characters of an English text that do not belong in it: Chinese
// characters, full-width and CJK punctuation, and any other punctuation
// outside ASCII (curly quotes, the ellipsis character). Symbols such as ℃, Ω
// and © pass. The rule of scripts/ts_tool.py english.
inline QString foreignCharacters(const QString &text)
{
    QString out;
    for (const uint code : text.toUcs4()) {
        const bool cjk = (code >= 0x2E80 && code <= 0x9FFF) || (code >= 0xF900 && code <= 0xFAFF)
                         || (code >= 0xFE10 && code <= 0xFE1F) || (code >= 0xFE30 && code <= 0xFE4F)
                         || (code >= 0xFF00 && code <= 0xFFEF) || (code >= 0x20000 && code <= 0x3FFFF);
        const QChar::Category category = QChar::category(code);
        const bool punctuation = code > 0x7F && category >= QChar::Punctuation_Connector
                                 && category <= QChar::Punctuation_Other;
        if ((cjk || punctuation) && !out.contains(QString::fromUcs4(&code, 1)))
            out += QString::fromUcs4(&code, 1);
    }
    return out;
}

// The texts among `texts` that hold such characters, each with them.
inline QStringList foreignTexts(const QStringList &texts)
{
    QStringList out;
    for (const QString &t : texts) {
        const QString found = foreignCharacters(t);
        if (!found.isEmpty())
            out << t + QStringLiteral("  [") + found + QLatin1Char(']');
    }
    return out;
}

} // namespace TestSupport
