#include "readingtext.h"

#include <cmath>

namespace ReadingText {

bool toNumber(const QString &text, double *value)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok); // C notation, no group separators
    if (!ok || !std::isfinite(v))
        return false;
    if (value)
        *value = v;
    return true;
}

} // namespace ReadingText
