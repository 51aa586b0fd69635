#pragma once

#include "store/configfile.h"

#include <QString>

// Where the update check asks and where downloads go. Read from the group
// "Update" of "config.ini" in the working directory; a missing key keeps its
// default.
//
//   [Update]
//   Host=update.norvale.com   ; the update server (downloads are only taken from it)
//   Port=8200
//   CaFile=                   ; PEM file of certificate authorities trusted besides the system store
struct UpdateConfig {
    QString host = QStringLiteral("update.norvale.com");
    int port = 8200;
    QString caFile;
    // Folder for downloaded installers; empty: the folder "Download" beside the
    // program, or the user's own data folder when that one is not writable.
    QString downloadDirectory;

    // From the program's "config.ini" (ConfigFile), or another file of its form.
    static UpdateConfig load(const QString &iniFile = ConfigFile::fileName());
};
