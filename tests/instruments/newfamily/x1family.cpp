// The X1 family's row of the driver factory's table.
#include "collectionx1.h"
#include "x1protocol.h"
#include "x1timing.h"

#include "instruments/factory.h"
#include "store/vocabulary.h"

// Registers one ModelDescription for model "X1". The factory serves these lists without building a
// driver.
DAQ_DRIVER_FAMILY(x1)
{
    ModelDescription d = ModelDescription::of<CollectionX1>(QStringLiteral("X1"));
    d.rates = QStringList{Word::standard()};
    d.commTypes = QStringList{CommType::serial(), CommType::network()};
    d.compensations = QStringList{Word::internalCompensation()};
    d.units = QStringList{QStringLiteral("℃")};
    d.channelTypes = QStringList{Word::platinum(), Word::empty()};
    // Numbering and validation use the X1 protocol functions, so the description and the driver
    // agree on ChannelCount inputs.
    d.channelNumbersOf = &X1::channelNumbers;
    d.maxChannels = X1::ChannelCount;
    d.validate = &X1::validateChannels;
    d.scanInterval = 1.0;
    d.timingKeys = {Timing::X1ReplyWait, Timing::CommOpenStateWait};
    return {d};
}
