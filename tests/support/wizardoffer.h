#pragma once

#include "acquisition/parametersmode.h"
#include "store/settingsrecord.h"

#include <QComboBox>
#include <QStringList>

namespace TestSupport {

// The devices the acquisition wizard of `edition` offers for an online run:
// the entries of its first device list.
inline QStringList offeredForRun(SettingsRecord &settings,
                                 Acquisition::Edition edition = Acquisition::Edition::Full)
{
    ParametersMode wizard(nullptr, edition);
    wizard.setSettings(&settings);
    auto *box = wizard.findChild<QComboBox *>(QStringLiteral("comboBox_Device1"));
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    return entries;
}

} // namespace TestSupport
