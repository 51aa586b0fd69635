#include "reportfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstdio>

QString withSuffix(const QString &path, const QString &suffix)
{
    return path.endsWith(suffix, Qt::CaseInsensitive) ? path : path + suffix;
}

CNumericLocale::CNumericLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    if (c)
        m_previous = uselocale(c);
}

CNumericLocale::~CNumericLocale()
{
    if (m_previous)
        uselocale(m_previous);
}

TemporaryTarget::TemporaryTarget(const QString &target)
{
    const QFileInfo info(target);
    if (!info.absoluteDir().exists())
        return;
    m_path = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
             QString::number(QRandomGenerator::global()->generate64(), 16) + QStringLiteral(".part");
}

TemporaryTarget::~TemporaryTarget()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

QByteArray TemporaryTarget::nativePath() const { return QFile::encodeName(m_path); }

bool TemporaryTarget::moveTo(const QString &target)
{
    if (std::rename(nativePath().constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    m_path.clear();
    return true;
}
