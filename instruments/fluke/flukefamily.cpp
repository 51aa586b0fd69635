// The Fluke rows of the driver factory's model table: what each model offers,
// from its protocol file, and its driver.
#include "instruments/factory.h"
#include "instruments/fluke/collection159xa.h"
#include "instruments/fluke/collection1586a.h"
#include "instruments/fluke/fluketiming.h"
#include "instruments/fluke/import1586a.h"
#include "instruments/fluke/protocol159x.h"
#include "instruments/fluke/protocol1586a.h"

DAQ_DRIVER_FAMILY(fluke)
{
    ModelDescription scanner = ModelDescription::of<Collection1586A>(QStringLiteral("1586A"));
    scanner.rates = Fluke1586::rates();
    scanner.commTypes = Fluke1586::commTypes();
    scanner.compensations = Fluke1586::compensationModes();
    scanner.units = Fluke1586::units();
    scanner.maxChannels = Fluke1586::maxChannelCount();
    scanner.coefficientsOf = &Fluke1586::coefficientMask;
    scanner.wiringsOf = &Fluke1586::wiringList;
    scanner.channelTypesOf = &Fluke1586::channelTypeList;
    scanner.channelFunctionsOf = &Fluke1586::channelFunctionList;
    scanner.channelNumbersOf = &Fluke1586::channelNumberList;
    scanner.validate = &Fluke1586::validateChannels;
    scanner.sendsGains = true; // the scaling of every channel whose gain is set
    scanner.scanIntervalOf = &Fluke1586::minScanInterval;
    // A channel read raw ("Ohm") is measured as a resistance, two- or four-wire.
    scanner.validateRaw = &Fluke1586::validateRawChannels;
    scanner.timingKeys = {Timing::TextReplyWait, Timing::TextCommandPause, Timing::FlukeOpenStateWait,
                          Timing::Fluke1586FetchWait, Timing::Fluke1586FetchMargin};
    scanner.recordReader = [] { return std::make_unique<Fluke1586Import::FileReader>(); };

    ModelDescription readout = ModelDescription::of<Collection159XA>(QStringLiteral("159XA"));
    readout.rates = Fluke159x::rates();
    readout.commTypes = Fluke159x::commTypes();
    readout.compensations = Fluke159x::compensationModes();
    readout.units = Fluke159x::units();
    readout.channelTypes = Fluke159x::channelTypes();
    readout.maxChannels = Fluke159x::maxChannelCount();
    readout.coefficientsOf = &Fluke159x::coefficientMask;
    readout.wiringsOf = &Fluke159x::wiringList;
    readout.channelFunctionsOf = &Fluke159x::channelFunctionList;
    readout.channelNumbersOf = &Fluke159x::channelNumberList;
    readout.validate = &Fluke159x::validateChannels;
    readout.scanIntervalOf = &Fluke159x::minScanInterval;
    readout.timingKeys = {Timing::Fluke159xReplyWait, Timing::TextCommandPause, Timing::FlukeOpenStateWait,
                          Timing::Fluke159xSettle, Timing::Fluke159xContinuousStart, Timing::Fluke159xFetchPause};
    // The 159x keeps no record files, yet an import run goes through with
    // nothing read.
    readout.recordReader = [] { return std::make_unique<EmptyRecordReader>(); };

    return {scanner, readout};
}
