#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

// The installer file of one update download, from its creation to its start.
//
// create() makes, inside the download folder, a new folder for this download
// alone that only this user can enter (mode 0700, whatever the umask), and in it
// the installer as a new file for this user alone (0600). Both are created
// exclusively and never through a link, and their device and inode are kept:
// remove() deletes these two and nothing else.
//
// checkedSha256() ends the writing, opens the file again read-only, makes sure
// it is still the file created here and computes the sha256 of what the file
// holds. start() makes exactly that open file executable (0700) and runs it
// (on Linux with fexecve), so a rename over the installer's name after the check
// cannot change what runs.
class InstallerFile
{
public:
    enum class Created {
        Opened,       // the folder and the file were made; the file is open for writing
        FolderIsLink, // the download folder is a symbolic link and is not written to
        Failed,       // the download folder cannot take the installer
    };

    InstallerFile() = default;
    // Closes what is open; the folder and the file stay.
    ~InstallerFile();
    InstallerFile(const InstallerFile &) = delete;
    InstallerFile &operator=(const InstallerFile &) = delete;

    // Makes the download's own folder in `downloadFolder` (created when missing) and
    // the file `fileName` in it, opened for writing.
    Created create(const QString &downloadFolder, const QString &fileName);
    bool isOpen() const { return m_file.isOpen(); }
    // The installer's path, and the folder made for it.
    QString path() const { return m_path; }
    QString folder() const { return m_folderPath; }

    // Appends to the file; false when not all was written.
    bool write(const QByteArray &bytes);
    QString errorString() const { return m_error; }
    // Ends the writing, flushing what is buffered.
    bool finishWriting();
    // Ends the writing without a check: the file stays as it is.
    void close();

    // The sha256 (lower-case hex) of the file's content as read back through a new
    // read-only handle on the very file created; empty when the name no longer
    // leads to that file or it cannot be read. That handle is what start() runs.
    QString checkedSha256();
    // Starts the checked file with `arguments`, detached and in its own folder,
    // without waiting for it. False when it cannot be started (errorString() says why).
    bool start(const QStringList &arguments);

    // Removes the file and the folder made here when the names still lead to
    // them; whatever has taken their names, or was put into the folder, stays.
    void remove();

private:
    void closeHandles();

    QFile m_file;
    QString m_path;
    QString m_folderPath;
    QString m_error;
#ifdef Q_OS_UNIX
    struct Identity {
        quint64 device = 0;
        quint64 inode = 0;
    };
    int m_parentFd = -1;  // the download folder
    int m_folderFd = -1;  // the folder made for this download
    int m_checkedFd = -1; // the checked installer, read-only
    QByteArray m_folderName;
    QByteArray m_fileName;
    Identity m_folderId;
    Identity m_fileId;
#else
    bool m_checked = false;
#endif
};
