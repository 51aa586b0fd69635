/*
 * Fills a KWD4100 window with daqstation's six page kinds and its full acquisition chain, after
 * switching the drivers to their full edition. Each registered kind enables its ribbon button, and
 * setting the chain enables the acquisition button.
 */
#include "daqstationpages.h"

#include "acquisition/acquisitionchain.h"
#include "calibration/pagekinds.h"
#include "instruments/factory.h"
#include "reports/pagekinds.h"
#include "setup/pagekinds.h"
#include "shell/kwd4100.h"
#include "shell/pages/pagekinds.h"

void registerDaqstationPages(KWD4100 &window)
{
    setDriverEdition(DriverEdition::Full);
    // The system page comes from the window itself, because its kind connects to the window's
    // slots.
    window.registerPage(KWD4100::SystemSetPage, window.systemSetPage());
    window.registerPage(KWD4100::ChannelConfigPage, channelConfigPage());
    window.registerPage(KWD4100::AcquisitionDevicePage, acquisitionDevicePage());
    window.registerPage(KWD4100::ViewLogPage, viewLogPage());
    window.registerPage(KWD4100::VerificationReportPage, verificationReportPage());
    window.registerPage(KWD4100::ChannelCalibrationPage, channelCalibrationPage());
    window.setAcquisitionChain(AcquisitionChain::forEdition(Acquisition::Edition::Full));
}
