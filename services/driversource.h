#pragma once

#include <QString>
#include <functional>

class Collection;

// Where the set-up pages and dialogs and the record import get their drivers:
// the driver factory, unless a test has put a source of its own in place
// (drivers with abilities no simulator offers, such as hardware settings).
namespace DriverSource {

Collection *create(const QString &model);

using Source = std::function<Collection *(const QString &model)>;
// Tests only: an empty source restores the driver factory.
void setForTesting(Source source);

} // namespace DriverSource
