#include "exchangefile.h"

#include <QFileInfo>
#include <QSettings>

namespace ExchangeFile {

namespace {
const char *const keys[QuantityCount] = {"A_C0", "B_C1", "C_C2", "D_C3", "R0_C4", "A4_C5", "B4_C6", "MX_B_M", "MX_B_B"};
const char *const olderKeys[QuantityCount] = {"B0", "B1", "B2", "B3", "", "", "", "", ""};
const QString group = QStringLiteral("Standardizer");
} // namespace

QString keyName(int quantity) { return QLatin1String(keys[quantity]); }
QString olderKeyName(int quantity) { return QLatin1String(olderKeys[quantity]); }

Lists listsOf(const ChannelConfigRecord &c)
{
    return Lists{c.a_c0, c.b_c1, c.c_c2, c.d_c3, c.r0_c4, c.a4_c5, c.b4_c6, c.gainM, c.offsetB};
}

bool write(const QString &path, const ChannelConfigRecord &config)
{
    if (path.isEmpty())
        return false;
    QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return false;
    QSettings settings(path, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    const Lists lists = listsOf(config);
    for (int q = 0; q < QuantityCount; ++q)
        settings.setValue(group + QLatin1Char('/') + keyName(q), lists.at(q));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

ReadResult read(const QString &path, Lists &lists)
{
    lists = Lists(QuantityCount);
    QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return ReadResult::Unreadable;
    QSettings settings(path, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    if (settings.status() != QSettings::NoError)
        return ReadResult::Unreadable;
    bool found = false;
    auto take = [&](const QString &key, QStringList &list) {
        const QString full = QLatin1Char('/') + group + QLatin1Char('/') + key;
        if (settings.contains(full)) {
            found = true;
            list = settings.value(full).toStringList();
        }
    };
    for (int q = 0; q < QuantityCount; ++q) {
        take(keyName(q), lists[q]);
        if (lists.at(q).isEmpty() && !olderKeyName(q).isEmpty())
            take(olderKeyName(q), lists[q]);
    }
    return found ? ReadResult::Ok : ReadResult::NoKeys;
}

} // namespace ExchangeFile
