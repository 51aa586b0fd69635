/*
 * Builds and runs the acquisition wizard: the mode dialog, then the channel dialog, then the run
 * for the mode the record now holds. Each dialog is a local object, so it is destroyed at the end
 * of its scope, the later ones before the earlier. standardSteps packs the two final runs into
 * lambdas, run() walks the chain and reports how far it got, and forEdition binds the steps once
 * into the callable the main window keeps.
 */
#include "acquisitionchain.h"

#include "parameterschannel.h"
#include "parametersimport.h"
#include "parametersmode.h"
#include "parametersonline.h"

#include "store/settingsrecord.h"

namespace AcquisitionChain {

Steps standardSteps(Acquisition::Edition edition)
{
    Steps steps;
    steps.edition = edition;
    // The last step of each mode: the online run and the import dialog.
    steps.online = [edition](SettingsRecord *s) {
        ParametersOnLine d(nullptr, edition);
        d.startAcquisition(s);
        d.open();
        d.exec();
    };
    steps.import = [](SettingsRecord *s) {
        ParametersImport d;
        d.setSettings(s);
        d.open();
        d.exec();
    };
    return steps;
}

Outcome run(SettingsRecord *settings, const Steps &steps)
{
    ParametersMode mode(nullptr, steps.edition);
    mode.setSettings(settings);
    mode.open();
    // A rejected mode dialog ends the chain before the channel dialog is built.
    if (mode.exec() != QDialog::Accepted)
        return Outcome::ModeCancelled;

    ParametersChannel channels;
    channels.setSettings(settings);
    channels.open();
    if (channels.exec() != QDialog::Accepted)
        return Outcome::ChannelsCancelled;

    // The record holds the canonical mode word, so the language shown does not matter.
    if (settings->acquisitionMode == Acquisition::importMode()) {
        if (!steps.import)
            return Outcome::NoRun;
        steps.import(settings);
        return Outcome::Import;
    }
    if (settings->acquisitionMode == Acquisition::onlineMode()) {
        if (!steps.online)
            return Outcome::NoRun;
        steps.online(settings);
        return Outcome::Online;
    }
    return Outcome::NoRun;
}

std::function<void(SettingsRecord *settings)> forEdition(Acquisition::Edition edition)
{
    // The steps are built once, when the callable is made, and captured by value; the Outcome of
    // each pass is dropped.
    return [steps = standardSteps(edition)](SettingsRecord *settings) { run(settings, steps); };
}

} // namespace AcquisitionChain
