#pragma once

#include "instruments/driveredition.h"
#include "instruments/modeldescription.h"

#include <QString>
#include <QVector>

class Collection;

// The driver factory: a table of model descriptions (modeldescription.h), one
// a model string, which every driver family contributes from its own folder.

// The description of a model string, or null when no driver serves it. Model
// strings compare exactly (case and blanks count). A bare "M310-NTC" or
// "M310-RTD" is first replaced by its stored version (resolveModelVersion); a
// version that is the bare string itself names the text dialect, as "-V2" does.
// Pages read a model's lists here instead of building a driver.
const ModelDescription *modelDescription(QString model);

// A new driver for the model string (its description's), or null when no
// driver serves it. The driver is built for the program's edition
// (driverEdition()). Call on the GUI thread; the caller owns the driver
// (close it before deleting).
Collection *createCollection(QString model);

// The description of a model string the program's own families describe, for
// a driver's default constructor; the program stops when there is none.
const ModelDescription &builtInModel(const QString &model);

// The edition every driver the factory builds from now on is made for: each
// program sets its own once, while its main window is built, before any
// driver exists; Full until then. Every page, dialog and run of a program
// thus gets the same drivers.
void setDriverEdition(DriverEdition edition);
DriverEdition driverEdition();

// The model string to build for `model`: for "M310-NTC" and "M310-RTD" the value
// stored under "/Name/" + model in "config.ini"; when none is stored, model +
// "-V1" is stored and returned, so every driver of one run for one stored value
// is of the same class. Other models come back unchanged.
QString resolveModelVersion(QString model);

// --- the table ------------------------------------------------------------------------
// Each driver family describes its model strings in a source file of its own:
//
//     DAQ_DRIVER_FAMILY(fluke)
//     {
//         ModelDescription scanner = ModelDescription::of<Collection1586A>("1586A");
//         scanner.rates = Fluke1586::rates();
//         ...
//         return {scanner, readout};
//     }
//
// and names the family in its CMakeLists.txt with daq_driver_family(fluke); the
// build collects the families into the factory's table.
#define DAQ_DRIVER_FAMILY(name) QVector<ModelDescription> daqDriverFamily_##name()

// Every description of the table, in the order of the families.
QVector<const ModelDescription *> driverModels();

// Adds the descriptions of a family built outside the program's libraries (a
// test's) to the table; false, adding none, when one of its model strings is
// served already.
bool addDriverFamily(const QVector<ModelDescription> &models);
