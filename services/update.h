#pragma once

#include "updateconfig.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class InstallerFile;
class QNetworkAccessManager;
class QSslConfiguration;

// What the update check shows the user. The About dialog implements it with
// message boxes and a progress dialog; tests answer it directly.
class UpdatePrompts
{
public:
    virtual ~UpdatePrompts();
    // An information box with one OK button.
    virtual void inform(const QString &title, const QString &text) = 0;
    // A warning box offering the download: true for `download`, false for `cancel` or a closed box.
    virtual bool offerDownload(const QString &title, const QString &text, const QString &download,
                               const QString &cancel) = 0;
    // A Yes/No question before the installer starts and the program ends.
    virtual bool confirmInstall(const QString &title, const QString &text) = 0;
    // The modal progress of a download (range 1 to 100); `onCancel` runs when the user cancels.
    virtual void showProgress(const QString &title, const QString &label, const QString &cancel,
                              std::function<void()> onCancel) = 0;
    virtual void setProgress(int percent) = 0;
    virtual void closeProgress() = 0;
};

// The update check of the About dialog: asks the update server whether a newer
// version exists and, when the user wants it, downloads the installer, checks
// it, starts it and ends the program.
//
// Only an https address on the configured update host is downloaded, into a
// folder made for that download inside the download folder (InstallerFile);
// the folders earlier downloads made there, and what they wrote, go first. The
// download must end with status 200 and its full length; the file, read back
// once written, must hold exactly the bytes received and match the "sha256" the
// server announced with them, when it announced one. What is started is that
// checked file. The user confirms before the installer starts; nothing is
// downloaded or started while `busy` says the program is busy (a calibration runs).
class Update : public QObject
{
    Q_OBJECT

public:
    // Takes ownership of `prompts`.
    Update(UpdatePrompts *prompts, const UpdateConfig &config, QObject *parent = nullptr);
    ~Update() override;

    // True while the program may neither download nor exit.
    void setBusyCheck(std::function<bool()> busy);
    // Ends the program after the installer started (default: leave the event loops with that code).
    void setExitHandler(std::function<void(int)> exitHandler);

    // The product id sent to the server: the SystemSet value "Name" when it is set,
    // otherwise `given`. While there is no row "Name", adds the empty row named `given`.
    static QString resolveProductId(const QString &given);
    // https://host:port/norvale/index.php/Home/Update/<id>_64?<query>, the id percent-encoded.
    QUrl requestUrl(const QString &productId, const QString &query) const;

    // The whole check: request, reply, and the download when the user wants it.
    // Waits for the reply with events processed, at most the update reply wait,
    // and returns early (showing nothing) when abort() is called meanwhile.
    void checkForUpdate(const QString &productId, const QString &query);
    // True when `body` announces a new version; `message` receives the text to show.
    bool parseUpdateReply(const QByteArray &body, QString &message);
    // Starts the download of the announced installer.
    void downloadUpdate();

    // The user cancelled the download: the transfer ends, the partial file stays
    // (in the download's own folder, until the next download), nothing starts.
    void cancelDownload();
    // Ends a waiting check or a running download without starting anything.
    void abort();

    bool isChecking() const { return m_checking; }
    bool isDownloading() const { return m_reply != nullptr; }
    QString downloadUrl() const { return m_downloadUrl; }
    // Where the installer of the last download was written.
    QString filePath() const { return m_filePath; }

    // The progress of a download, 0 to 100 (computed in 64 bits; a missing total gives -1).
    static int progressPercent(qint64 received, qint64 total);
    // The plain file name of a download address (no folders, never "." or ".."); empty when it has none.
    static QString downloadFileName(const QUrl &url);
    // The folders a download may go to, in the order they are tried.
    QStringList downloadFolders() const;

signals:
    // The check or its download has ended (whatever the outcome).
    void finished();

private slots:
    void httpReadyRead_slots();
    void httpFinished_slots();

private:
    QSslConfiguration sslConfiguration() const;
    bool isBusy() const;
    void failDownload(const QString &text);
    void endDownload();
    void startInstaller();

    QString m_title;
    std::unique_ptr<UpdatePrompts> m_prompts;
    UpdateConfig m_config;
    std::function<bool()> m_busy;
    std::function<void(int)> m_exit;
    QNetworkAccessManager *m_manager = nullptr;
    QString m_downloadUrl;
    QString m_sha256;
    QString m_filePath;
    // The installer being written, checked and started; none between downloads.
    std::unique_ptr<InstallerFile> m_installer;
    QPointer<QNetworkReply> m_reply;
    QPointer<QNetworkReply> m_checkReply;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    qint64 m_totalSize = 0;
    qint64 m_received = 0;
    bool m_sizeKnown = false;
    bool m_cancelled = false;
    bool m_checking = false;
    bool m_aborted = false;
};
