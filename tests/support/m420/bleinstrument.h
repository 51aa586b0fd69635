#pragma once

#include "simkit.h"

#include "instruments/ble/fakeblebackend.h"

#include <memory>

// A simulated instrument of the kit behind the scripted Bluetooth LE back-end:
// the bytes written to the device are framed into requests by the instrument
// (requestLength), each answered by its reply, notified in chunks of
// `notifyBytes` (a Bluetooth LE serial bridge notifies 20 bytes at a time).
// Use it with FakeBleBackend::setResponder.
namespace BleSim {

FakeBleBackend::Responder responder(std::shared_ptr<Sim::Instrument> instrument, int notifyBytes = 20);

} // namespace BleSim
