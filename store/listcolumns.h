#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

// Helpers for the list columns: entries joined with a separator ("," or ";").
// An entry that held the separator would read back as several entries and shift
// every later value of the row, so writers refuse such entries, and readers
// check that the lists of one row that run in parallel have matching lengths.
namespace ListColumns {

// Splits at every separator, keeping empty parts: an empty text gives one empty entry.
inline QStringList split(const QString &text, QChar separator)
{
    return text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

// True when some entry contains the separator.
inline bool containsSeparator(const QStringList &entries, QChar separator)
{
    for (const QString &e : entries)
        if (e.contains(separator))
            return true;
    return false;
}

// How many entries the list has once written and read back (an empty list is
// stored as an empty text, which reads back as one empty entry).
template <typename List>
int storedCount(const List &list)
{
    return list.isEmpty() ? 1 : list.size();
}

} // namespace ListColumns
