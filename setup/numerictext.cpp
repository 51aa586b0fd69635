#include "numerictext.h"

#include <QRegularExpression>

namespace NumericText {

bool isNumber(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?$"));
    return number.match(text).hasMatch();
}

} // namespace NumericText
