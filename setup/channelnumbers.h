#pragma once

#include <QStringList>

// The channel numbers of a channel table, in table order, before it is stored:
// each number once, rising from row to row (read as integers).
namespace ChannelNumbers {

enum class Check {
    Ok,
    Duplicate,     // two rows have the same number text
    NotIncreasing, // a number is not above the one before it
};

Check check(const QStringList &numbers);

} // namespace ChannelNumbers
