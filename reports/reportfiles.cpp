/*
 * Helpers of the report writers: adding a suffix, switching the calling thread to the C locale for
 * the span of a write, writing to a temporary file that one rename puts in place, and checking
 * that the workbook library's per-sheet row files took every write.
 */
#include "reportfiles.h"

#include "store/leftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include <xlsxwriter.h>

QString withSuffix(const QString &path, const QString &suffix)
{
    return path.endsWith(suffix, Qt::CaseInsensitive) ? path : path + suffix;
}

CNumericLocale::CNumericLocale()
{
    // The C locale is made once per process and never freed. When newlocale fails, m_previous
    // stays null, the thread keeps its locale and the destructor does nothing.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // uselocale changes the calling thread only and returns its previous locale, which the
    // destructor restores.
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
    // Without the directory m_path stays empty, isValid is false and nothing is cleaned up.
    if (!info.absoluteDir().exists())
        return;
    // What exports killed earlier left in this folder goes first.
    Leftovers::removeStaleExports(info.absolutePath());
    Leftovers::noteExportFolder(info.absolutePath());
    m_path = Leftovers::exportTemporaryPath(target);
}

TemporaryTarget::~TemporaryTarget()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

QByteArray TemporaryTarget::nativePath() const { return QFile::encodeName(m_path); }

bool TemporaryTarget::moveTo(const QString &target)
{
    // rename replaces an existing target in one step; on failure the temporary file stays and the
    // destructor removes it.
    if (std::rename(nativePath().constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    // Clearing the path keeps the destructor from deleting the file just moved into place.
    m_path.clear();
    return true;
}

bool workbookRowsKept(lxw_workbook *book)
{
    lxw_worksheet *sheet = nullptr;
    LXW_FOREACH_WORKSHEET(sheet, book)
    {
        FILE *rows = sheet->optimize_tmpfile;
        // fflush brings out errors of buffered rows still unwritten; ferror catches errors of
        // earlier writes.
        if (rows && (std::fflush(rows) != 0 || std::ferror(rows)))
            return false;
    }
    return true;
}
