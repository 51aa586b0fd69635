/*
 * Hands out drivers and model descriptions from the driver factory, or from a source and describer
 * a test put in place, both held in one function-local static.
 */
#include "driversource.h"

#include "instruments/collection.h"
#include "instruments/factory.h"

#include <memory>

namespace {
struct TestSource {
    DriverSource::Source create;
    DriverSource::Describer describe;
};

TestSource &testSource()
{
    static TestSource s;
    return s;
}
} // namespace

namespace DriverSource {

std::optional<ModelDescription> describe(const QString &model)
{
    const TestSource &test = testSource();
    if (test.describe)
        return test.describe(model);
    // With a source but no describer, a driver is built only to read its model and is deleted when
    // the unique_ptr goes.
    if (test.create) {
        const std::unique_ptr<Collection> driver(test.create(model));
        if (!driver)
            return std::nullopt;
        return driver->model();
    }
    if (const ModelDescription *description = modelDescription(model))
        return *description;
    return std::nullopt;
}

Collection *create(const QString &model)
{
    if (testSource().create)
        return testSource().create(model);
    return createCollection(model);
}

void setForTesting(Source source, Describer describer)
{
    // Both are replaced together: an empty source makes create() use the factory again.
    testSource() = TestSource{std::move(source), std::move(describer)};
}

} // namespace DriverSource
