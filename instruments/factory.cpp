#include "factory.h"

#include "collection.h"

#include "store/configfile.h"

#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>

#include <atomic>
#include <deque>

// Filled by the build from the families named with daq_driver_family().
QVector<ModelDescription> daqDriverFamilies();

namespace {

std::atomic<DriverEdition> g_edition{DriverEdition::Full};

// The two instruments with two firmware generations: the bare model string
// stands for the version "config.ini" names.
bool versioned(const QString &model)
{
    return model == QLatin1String("M310-NTC") || model == QLatin1String("M310-RTD");
}

// The factory's table. Descriptions never move once added: modelDescription
// hands out pointers to them.
class Table
{
public:
    Table()
    {
        for (const ModelDescription &d : daqDriverFamilies())
            m_rows.push_back(d);
    }

    const ModelDescription *find(const QString &model)
    {
        QMutexLocker lock(&m_lock);
        for (const ModelDescription &d : m_rows)
            if (d.model == model)
                return &d;
        return nullptr;
    }

    QVector<const ModelDescription *> all()
    {
        QMutexLocker lock(&m_lock);
        QVector<const ModelDescription *> out;
        for (const ModelDescription &d : m_rows)
            out << &d;
        return out;
    }

    bool add(const QVector<ModelDescription> &models)
    {
        QMutexLocker lock(&m_lock);
        for (const ModelDescription &d : models)
            for (const ModelDescription &row : m_rows)
                if (row.model == d.model)
                    return false;
        for (const ModelDescription &d : models)
            m_rows.push_back(d);
        return true;
    }

private:
    QMutex m_lock;
    std::deque<ModelDescription> m_rows;
};

Table &table()
{
    static Table t;
    return t;
}

} // namespace

void setDriverEdition(DriverEdition edition)
{
    g_edition.store(edition);
}

DriverEdition driverEdition()
{
    return g_edition.load();
}

QVector<const ModelDescription *> driverModels()
{
    return table().all();
}

bool addDriverFamily(const QVector<ModelDescription> &models)
{
    return table().add(models);
}

QString resolveModelVersion(QString model)
{
    if (!versioned(model))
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

const ModelDescription *modelDescription(QString model)
{
    if (versioned(model)) {
        // A version that leaves the bare string as it is names the text
        // dialect, as its "-V2" string does.
        const QString version = resolveModelVersion(model);
        model = version == model ? model + QStringLiteral("-V2") : version;
    }
    return table().find(model);
}

Collection *createCollection(QString model)
{
    const ModelDescription *description = modelDescription(model);
    return description ? description->create(*description, driverEdition()) : nullptr;
}

const ModelDescription &builtInModel(const QString &model)
{
    const ModelDescription *description = table().find(model);
    if (!description)
        qFatal("No description of the model %s", qPrintable(model));
    return *description;
}
