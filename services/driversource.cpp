#include "driversource.h"

#include "instruments/factory.h"

namespace {
DriverSource::Source &source()
{
    static DriverSource::Source s;
    return s;
}
} // namespace

namespace DriverSource {

Collection *create(const QString &model)
{
    if (source())
        return source()(model);
    return createCollection(model);
}

void setForTesting(Source s)
{
    source() = std::move(s);
}

} // namespace DriverSource
