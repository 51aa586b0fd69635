#pragma once

#include "store/records.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The channel-configuration exchange file: an INI file (UTF-8) whose group
// "Standardizer" carries the nine per-channel coefficient lists of a
// configuration, entry i belonging to channel i. Nothing else of the
// configuration is part of it.
namespace ExchangeFile {

// The nine lists in the order the file is written.
enum Quantity { A_C0, B_C1, C_C2, D_C3, R0_C4, A4_C5, B4_C6, MX_B_M, MX_B_B, QuantityCount };

// The key of a quantity inside the group ("A_C0" ... "MX_B_B").
QString keyName(int quantity);
// The older key that stands in for A_C0 ... D_C3 ("B0" ... "B3"); empty for the others.
QString olderKeyName(int quantity);

using Lists = QVector<QStringList>; // QuantityCount lists, indexed by Quantity

// The nine lists of a stored configuration.
Lists listsOf(const ChannelConfigRecord &config);

// Writes the configuration's nine lists into `path`; what the file holds under
// other keys stays. False when the file could not be written.
bool write(const QString &path, const ChannelConfigRecord &config);

enum class ReadResult {
    Ok,         // at least one of the keys was found
    Unreadable, // missing, unreadable or not an INI file
    NoKeys      // readable, but none of the keys is in it
};

// An exchange file holds a few kilobytes; a larger file than this is not read.
inline constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

// Reads the nine lists (a missing key gives an empty list). Where A_C0 ... D_C3
// yield no entry, B0 ... B3 are read in their place. The values are read as
// texts: encoded forms such as "@Variant(...)" are never decoded.
ReadResult read(const QString &path, Lists &lists);

// The same for the file's content.
ReadResult parse(const QByteArray &content, Lists &lists);

} // namespace ExchangeFile
