#include "numerictext.h"

#include <QRegularExpression>

namespace NumericText {

bool isNumber(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?\\z")); // \z: not even a final line end may follow
    return number.match(text).hasMatch();
}

} // namespace NumericText
