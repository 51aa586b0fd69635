#pragma once

#include "m310textsim.h"

// A simulated M450 for driver tests: the text dialect's instrument (see
// m310textsim.h) with four channels, an M450 identity and the M450's own
// per-channel settings, each taking the codes of the program's edition only:
//   TEMP:TYPE         sensor kind 0 (platinum resistance), 1 (thermistor), 2 (thermocouple)
//   TEMP:VOLT         0 temperature, 1 the sensor's own quantity
//   TEMP:RTD:TYPE     0 PT, 1 CVD, 2 ITS90
//   TEMP:NTC:TYPE     0 R(T), 1 2.252k, 2 5k, 3 10k, 4 other
//   TEMP:TC:TYPE      per channel: 0 B ... 7 T, 8 Au-Pt ("TEMP:TC:TYPE 3,(@1)")
//   TEMP:TC:COLDTYPE  0 external, 1 fixed
//   TEMP:TC:COLD      the fixed cold-junction temperature
namespace M310Sim {

class M450Module : public TextModule
{
public:
    M450Module();
};

} // namespace M310Sim
