/*
 * Checks channel numbers for repeated texts, then for a strict integer rise.
 */
#include "channelnumbers.h"

#include <QSet>

namespace ChannelNumbers {

Check check(const QStringList &numbers)
{
    if (QSet<QString>(numbers.cbegin(), numbers.cend()).size() < numbers.size())
        return Check::Duplicate;
    // "1" then "01" are distinct texts, so they pass the duplicate check but fail here, as 1 >= 1.
    for (int i = 1; i < numbers.size(); ++i)
        if (numbers.at(i - 1).toInt() >= numbers.at(i).toInt())
            return Check::NotIncreasing;
    return Check::Ok;
}

} // namespace ChannelNumbers
