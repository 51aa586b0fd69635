#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

// The installer file of one update download, from its creation to its start.
//
// create() makes, inside the download folder, a new folder for this download
// alone that only this user can enter (mode 0700, whatever the umask), and in it
// the installer as a new file for this user alone (0600). Beside the installer
// the folder holds a record, ".download-record", a new 0600 file that names the
// folder's and the installer's device and inode and the installer's name: it is
// how a later start of the program tells the folders its downloads made from
// anything else named like them (removeEarlier()), and it stays locked while its
// download runs. All of them are created exclusively and never through a link,
// and their device and inode are kept: remove() deletes these three and nothing else.
//
// checkedSha256() ends the writing, opens the file again read-only, makes sure
// it is still the file created here and computes the sha256 of what the file
// holds. start() makes exactly that open file executable (0700) and runs it
// (on Linux with fexecve) inside its folder, with its name in the folder as
// argv[0], so a rename over the installer's name or the folder's after the check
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

    // Removes what earlier downloads into `downloadFolder` left: each folder
    // whose record is this user's, names that folder itself and is not locked by
    // a running download, with the installer and the record in it, and then the
    // folder when nothing else is in it. Everything else stays.
    static void removeEarlier(const QString &downloadFolder);

    // Makes the download's own folder in `downloadFolder` (created when missing),
    // its record and the file `fileName` in it, opened for writing. On Failed,
    // what it made is gone again, and errorString() gives the system's reason
    // when a folder or a file could not be made or written: empty when this user
    // may not write there (EACCES, EPERM) or the name cannot be used.
    Created create(const QString &downloadFolder, const QString &fileName);
    bool isOpen() const;
    // The installer's path, and the folder made for it.
    QString path() const { return m_path; }
    QString folder() const { return m_folderPath; }

    // Appends to the file; false when not all was written (errorString() names
    // the system's reason, a full disk included).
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

    // Removes the file, the record and the folder made here when the names still
    // lead to them; whatever has taken their names, or was put into the folder, stays.
    void remove();

private:
    void closeHandles();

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
    int m_writeFd = -1;   // the installer, open for writing
    int m_recordFd = -1;  // the folder's record, locked while the download runs
    int m_checkedFd = -1; // the checked installer, read-only
    QByteArray m_folderName;
    QByteArray m_fileName;
    Identity m_folderId;
    Identity m_fileId;
    Identity m_recordId;
#else
    QFile m_file;
    bool m_checked = false;
#endif
};
