/*
 * Builds simulated K60-family modules from a register layout per model. mapOf() turns a model
 * string into a ModelMap, and the MappedModule constructor registers that map's sets and value
 * tables with the K60Sim::Module base. setTemperature() and setResistance() then write a channel's
 * value into its value-table entry in the model's float or double format, keeping the entry's
 * other bytes as they were.
 */
#include "k60mapsim.h"

#include <cstring>

namespace K60Sim {

namespace {

ModelMap mapOf(const QString &model)
{
    // An unknown model leaves channels at 0, which of() takes as no such model.
    ModelMap m;
    if (model == QLatin1String("K60-32CH")) {
        m.channels = 32;
        m.channelMask = 0x0003;
        m.fourWireMask = 0x000B;
        // Entries of 6 registers (12 bytes) hold the float at byte 8. Their 32 entries end at
        // 0x0019 + 192 = 0x00D9, where the resistance table starts, so a long read runs from one
        // table into the other.
        m.temperatures = 0x0019;
        m.temperatureEntry = 6;
        m.temperatureAt = 8;
        m.floatTemperatures = true;
        m.resistances = 0x00D9;
        m.resistanceEntry = 2;
        m.floatResistances = true;
        m.thermistorCoefficients = 0x0119;
    } else if (model == QLatin1String("K60-RTD")) {
        m.channels = 16;
        m.channelMask = 0x0003;
        m.curveTable = 0x000B;
        m.curveRegisters = 4;
        m.temperatures = 0x0019;
        m.resistances = 0x0059;
        m.platinumCoefficients = 0x0099;
    } else if (model == QLatin1String("K60-NTC-36CH") || model == QLatin1String("K60-RTD-36CH")) {
        m.channels = 36;
        m.channelMask = 0x000D;
        m.channelMaskRegisters = 4;
        m.speed = 0x000C;
        m.wiringTable = 0x0019;
        m.curveTable = 0x0021;
        m.curveRegisters = 8;
        m.temperatures = 0x0041;
        m.resistances = 0x00D1;
        (model.contains(QLatin1String("NTC")) ? m.thermistorCoefficients : m.platinumCoefficients) = 0x0161;
        m.twoFloatSets = true;
    } else if (model == QLatin1String("K70-NTC-32CH") || model == QLatin1String("K70-RTD-32CH")) {
        m.channels = 32;
        m.channelMask = 0x0003;
        m.curveTable = 0x000B;
        m.curveRegisters = 4;
        m.temperatures = 0x0019;
        m.resistances = 0x0099;
        (model.contains(QLatin1String("NTC")) ? m.thermistorCoefficients : m.platinumCoefficients) = 0x0119;
        m.twoFloatSets = true;
    }
    return m;
}

} // namespace

MappedModule::MappedModule(const ModelMap &map, quint8 address, Framing framing)
    : Module(address, framing)
    , m_map(map)
{
    // The channel mask is registered for every model, with 2 or 4 registers.
    addSet(map.channelMask, map.channelMaskRegisters);
    if (map.speed)
        addSet(map.speed, 1);
    if (map.fourWireMask)
        addSet(map.fourWireMask, 2);
    if (map.wiringTable)
        addSet(map.wiringTable, 8);
    if (map.curveTable)
        addSet(map.curveTable, map.curveRegisters);
    addValueTable(map.temperatures, map.channels, map.temperatureEntry);
    addValueTable(map.resistances, map.channels, map.resistanceEntry);
    for (int i = 0; i < map.channels; ++i) {
        if (map.thermistorCoefficients) {
            // Thermistor blocks are 16 registers apart per channel. With twoFloatSets, a second
            // 4-register set with the same start is added, so writes of either size each match a
            // set.
            addSet(quint16(map.thermistorCoefficients + 16 * i), 16);
            if (map.twoFloatSets)
                addSet(quint16(map.thermistorCoefficients + 16 * i), 4);
        }
        if (map.platinumCoefficients)
            addSet(quint16(map.platinumCoefficients + 24 * i), 24);
        if (map.temperatureAt > 0) // bytes before the value: not the temperature
            setBytes(quint16(map.temperatures + map.temperatureEntry * i),
                     QByteArray(2 * map.temperatureEntry, char(0xEE)));
    }
}

std::shared_ptr<MappedModule> MappedModule::of(const QString &model, quint8 address, Framing framing)
{
    const ModelMap map = mapOf(model);
    if (!map.channels)
        return nullptr;
    return std::make_shared<MappedModule>(map, address, framing);
}

void MappedModule::setTemperature(int index, double value)
{
    setValue(m_map.temperatures, m_map.temperatureEntry, m_map.temperatureAt, m_map.floatTemperatures, index, value);
}

void MappedModule::setResistance(int index, double value)
{
    // Resistances always sit at byte 0 of their entry.
    setValue(m_map.resistances, m_map.resistanceEntry, 0, m_map.floatResistances, index, value);
}

void MappedModule::setValue(quint16 table, int entry, int at, bool single, int index, double value)
{
    // The whole entry is read first so the bytes around the value stay unchanged. Example: for
    // K60-32CH index 1, the entry is at 0x0019 + 6 = 0x001F, and the float goes into bytes 8 to 11
    // of its 12 bytes, after the 0xEE fill.
    const quint16 first = quint16(table + entry * index);
    QByteArray bytes = this->bytes(first, entry);
    const float f = float(value);
    // The test machine is little-endian: the bytes as the module sends them.
    if (single)
        std::memcpy(bytes.data() + at, &f, 4);
    else
        std::memcpy(bytes.data() + at, &value, 8);
    setBytes(first, bytes);
}

} // namespace K60Sim
