#pragma once

#include "instruments/modeldescription.h"

#include <QString>
#include <functional>
#include <optional>

class Collection;

// Where the set-up pages and dialogs and the record import get their drivers
// and the descriptions of their models: the driver factory, unless a test has
// put a source of its own in place (drivers with abilities no simulator
// offers, such as hardware settings).
//
// A page reads the chosen model's description for its lists and checks and
// builds a driver only when a task that talks to the instrument starts.
namespace DriverSource {

// The description of `model`, or none when no driver serves it.
std::optional<ModelDescription> describe(const QString &model);
// A new driver for `model` (the caller owns it), or null when no driver serves it.
Collection *create(const QString &model);

using Source = std::function<Collection *(const QString &model)>;
using Describer = std::function<std::optional<ModelDescription>(const QString &model)>;
// Tests only: an empty source restores the driver factory. Without a
// describer, a model's description is that of a driver the source builds
// (deleted at once; none when the source builds none).
void setForTesting(Source source, Describer describer = {});

} // namespace DriverSource
