#pragma once

#include "k60sim.h"

#include <QString>
#include <memory>

// The simulated modules of the K60-family models with register maps of their
// own: "K60-32CH", "K60-RTD", "K60-NTC-36CH", "K60-RTD-36CH", "K70-NTC-32CH"
// and "K70-RTD-32CH". Each is a K60Sim::Module (RTU or Modbus TCP, the kit's
// fault modes) holding the model's sets and value tables as the module's
// register tables lay them out, written here independently of the drivers:
//
//   model          mask          speed   wiring           curves        temperatures          resistances        coefficients
//   K60-32CH       0x0003, 2     -       0x000B, 2 (bits) -             0x0019, 6 per ch.,    0x00D9, 2 per ch.  0x0119 + 16 i: four doubles
//                                                                       float at byte 8       (float)            (no two-float block)
//   K60-RTD        0x0003, 2     -       -                0x000B, 4     0x0019, 4 per ch.     0x0059, 4 per ch.  0x0099 + 24 i: six doubles
//   K60-*-36CH     0x000D, 4     0x000C  0x0019, 8        0x0021, 8     0x0041, 4 per ch.     0x00D1, 4 per ch.  0x0161 + 16 i (NTC) / 24 i (RTD)
//   K70-*-32CH     0x0003, 2     -       -                0x000B, 4     0x0019, 4 per ch.     0x0099, 4 per ch.  0x0119 + 16 i (NTC) / 24 i (RTD)
//
// Thermistor coefficient blocks take four doubles (16 registers) or, where the
// model has them, two floats (the block's first 4 registers, a set of its own);
// platinum-resistance blocks six doubles (24 registers). Value tables read as
// one block from channel 101 on; the 32-channel temperature table runs on into
// the resistance floats behind it. The bytes of a 32-channel temperature entry
// other than its float are filled with 0xEE.
namespace K60Sim {

struct ModelMap {
    int channels = 0;
    quint16 channelMask = 0;    // ... and its register count (2 or 4)
    int channelMaskRegisters = 2;
    quint16 speed = 0;          // 0: none
    quint16 fourWireMask = 0;   // 0: none (2 registers)
    quint16 wiringTable = 0;    // 0: none (8 registers)
    quint16 curveTable = 0;     // 0: none ...
    int curveRegisters = 0;     // ... 4 or 8 registers
    quint16 temperatures = 0;
    int temperatureEntry = 4;   // registers per channel
    int temperatureAt = 0;      // byte of the value in its entry
    bool floatTemperatures = false;
    quint16 resistances = 0;
    int resistanceEntry = 4;
    bool floatResistances = false;
    quint16 thermistorCoefficients = 0; // 0: none
    bool twoFloatSets = false;          // thermistor blocks also take two floats
    quint16 platinumCoefficients = 0;   // 0: none
};

class MappedModule : public Module
{
public:
    MappedModule(const ModelMap &map, quint8 address, Framing framing);

    // The module of a model string; null for a model not listed above.
    static std::shared_ptr<MappedModule> of(const QString &model, quint8 address = 0x01,
                                            Framing framing = Framing::Rtu);

    const ModelMap &map() const { return m_map; }
    // A channel's measured values (index = channel number - 101), stored as
    // the model keeps them (float or double).
    void setTemperature(int index, double value);
    void setResistance(int index, double value);

private:
    void setValue(quint16 table, int entry, int at, bool single, int index, double value);

    const ModelMap m_map;
};

} // namespace K60Sim
