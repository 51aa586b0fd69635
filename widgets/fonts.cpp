/*
 * Registers installed CJK fonts as substitutes for the family names the forms use.
 */
#include "fonts.h"

#include <QFont>
#include <QStringList>

void installFontSubstitutions()
{
    // Serif names prefer the serif CJK font and sans names the sans one; each falls back on the
    // other.
    const QStringList serif{QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")};
    const QStringList sans{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC")};
    QFont::insertSubstitutions(QStringLiteral("宋体"), serif);
    QFont::insertSubstitutions(QStringLiteral("SimSun"), serif);
    QFont::insertSubstitutions(QStringLiteral("Microsoft Yahei"), sans);
    QFont::insertSubstitutions(QStringLiteral("Microsoft YaHei"), sans);
    QFont::insertSubstitutions(QStringLiteral("微软雅黑"), sans);
}
