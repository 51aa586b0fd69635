#pragma once

#include "instruments/driveredition.h"

#include <QString>
#include <QVector>

#include <type_traits>

class Collection;

// A new driver for the model string, or null when no driver serves it. Model
// strings compare exactly (case and blanks count). A bare "M310-NTC" or
// "M310-RTD" is first replaced by its stored version (resolveModelVersion); a
// version that is the bare string itself builds the text dialect, as "-V2" does.
// The driver is built for the program's edition (driverEdition()).
// Call on the GUI thread; the caller owns the driver (close it before deleting).
Collection *createCollection(QString model);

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

// One row of the model table: a model string and the constructor of its driver.
// A driver constructible from a DriverEdition is given the program's edition;
// any other is the same in both programs.
struct DriverModel {
    QString model;
    Collection *(*create)(DriverEdition edition);

    template <class Driver>
    static DriverModel of(const char *modelString)
    {
        return {QString::fromUtf8(modelString), [](DriverEdition edition) -> Collection * {
                    if constexpr (std::is_constructible_v<Driver, DriverEdition>)
                        return new Driver(edition);
                    else {
                        (void)edition;
                        return new Driver;
                    }
                }};
    }
};

// Each driver family contributes its rows in a source file of its own:
//
//     DAQ_DRIVER_FAMILY(fluke)
//     {
//         return {DriverModel::of<Collection1586A>("1586A"),
//                 DriverModel::of<Collection159XA>("159XA")};
//     }
//
// and names the family in its CMakeLists.txt with daq_driver_family(fluke); the
// build collects the families into the factory's table.
#define DAQ_DRIVER_FAMILY(name) QVector<DriverModel> daqDriverFamily_##name()

// Every row of every family that is built in (the factory's table).
const QVector<DriverModel> &driverModels();
