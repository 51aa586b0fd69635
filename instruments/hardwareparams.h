#pragma once

#include <QString>

// An instrument's own settings as the hardware-settings calls of a driver
// (Collection::readHardwareParams, writeHardwareParams) exchange them. A read
// fills what the model reports; a write sends the six settings from `address`
// on, each only where the model has it (its description's hardwareMask).
struct HardwareParams {
    QString serialNumber; // read: the identity line or serial-number registers; a write ignores it
    QString version;      // read: the firmware version ("1" where a module reports none); a write ignores it
    QString address;      // read: the unit address in use ("01" on a text link); write: the new unit address
    QString baudRate;     // read and write: the serial baud rate, an entry of the model's list
    QString ip;           // read and write: the IPv4 address, four decimal octets
    QString mask;         // read and write: the subnet mask, four decimal octets
    QString port;         // read and write: the TCP port, 1-65535
    QString filterCount;  // read and write: the filter count, an entry of the model's list
};
