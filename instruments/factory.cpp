#include "factory.h"

#include "collection.h"

#include "store/configfile.h"

#include <atomic>

// Filled by the build from the families named with daq_driver_family().
QVector<DriverModel> daqDriverFamilies();

namespace {
std::atomic<DriverEdition> g_edition{DriverEdition::Full};
} // namespace

void setDriverEdition(DriverEdition edition)
{
    g_edition.store(edition);
}

DriverEdition driverEdition()
{
    return g_edition.load();
}

const QVector<DriverModel> &driverModels()
{
    static const QVector<DriverModel> models = daqDriverFamilies();
    return models;
}

QString resolveModelVersion(QString model)
{
    if (model != QLatin1String("M310-NTC") && model != QLatin1String("M310-RTD"))
        return model;
    ConfigFile config;
    const QString key = QStringLiteral("/Name/") + model;
    const QString stored = config.value(key).toString();
    if (!stored.isEmpty())
        return stored;
    // No version yet: the instruments of this kind speak the register protocol.
    // Store that, and build it from this first driver on.
    const QString version = model + QStringLiteral("-V1");
    config.setValue(key, version);
    return version;
}

Collection *createCollection(QString model)
{
    if (model == QLatin1String("M310-NTC") || model == QLatin1String("M310-RTD")) {
        // A version that leaves the bare string as it is names the text
        // dialect, as its "-V2" string does.
        const QString version = resolveModelVersion(model);
        model = version == model ? model + QStringLiteral("-V2") : version;
    }
    for (const DriverModel &row : driverModels())
        if (row.model == model)
            return row.create(driverEdition());
    return nullptr;
}
