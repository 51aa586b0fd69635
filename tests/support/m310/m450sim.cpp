/*
 * Builds the simulated M450 as a four-channel text module with a fixed identity and seven
 * per-channel setting words, where codes(n) supplies the accepted codes "0" to "n-1" and the
 * cold-junction word is added with no code list.
 */
#include "m450sim.h"

namespace M310Sim {

namespace {
QList<QByteArray> codes(int count)
{
    QList<QByteArray> out;
    for (int i = 0; i < count; ++i)
        out << QByteArray::number(i);
    return out;
}
} // namespace

M450Module::M450Module()
    : TextModule(4)
{
    setIdentity("M450,SN45020240501,V1.3");
    addChannelWord("TEMP:TYPE", 1, codes(3));
    addChannelWord("TEMP:VOLT", 1, codes(2));
    addChannelWord("TEMP:RTD:TYPE", 1, codes(3));
    addChannelWord("TEMP:NTC:TYPE", 1, codes(5));
    addChannelWord("TEMP:TC:TYPE", 1, codes(9));
    addChannelWord("TEMP:TC:COLDTYPE", 1, codes(2));
    addChannelWord("TEMP:TC:COLD", 1);
}

} // namespace M310Sim
