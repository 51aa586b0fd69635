/*
 * Builds the number and clock texts that the Fluke drivers put into their commands.
 */
#include "instruments/fluke/flukecommon.h"

#include <QLocale>

namespace Fluke {

QString formatNumber(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QStringList clockCommands(const QDateTime &now)
{
    // Both texts come from the same QDateTime, so both commands carry one instant.
    return {QStringLiteral("SYST:DATE ") + now.toString(QStringLiteral("yyyy,MM,dd")) + QStringLiteral("\r\n"),
            QStringLiteral("SYST:TIME ") + now.toString(QStringLiteral("hh,mm,ss")) + QStringLiteral("\r\n")};
}

} // namespace Fluke
