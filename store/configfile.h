#pragma once

#include <QSettings>
#include <QString>

// "config.ini" in the working directory: the program's own settings (the models
// offered, the model versions, extra serial ports, the mail server, the update
// server). Every reader and writer opens it through this class, so all of them
// see the same file the same way: INI format, UTF-8 text.
//
// One object per use, on any thread: Qt keeps objects of the same file in step
// within the process, and a value written is in the file when the object goes.
class ConfigFile : public QSettings
{
public:
    // "config.ini", relative to the working directory.
    static QString fileName();

    // The program's file, or another file of the same form (tests).
    explicit ConfigFile(const QString &path = fileName());
};
