/*
 * Shows the update check's questions and progress through widgets parented to the widget given at
 * construction, with at most one progress dialog at a time.
 */
#include "updatedialogs.h"

#include "widgets/messages.h"

#include <QProgressDialog>

UpdateDialogs::UpdateDialogs(QWidget *parent)
    : m_parent(parent)
{
}

UpdateDialogs::~UpdateDialogs()
{
    closeProgress();
}

void UpdateDialogs::inform(const QString &title, const QString &text)
{
    Messages::inform(m_parent, title, text);
}

bool UpdateDialogs::offerDownload(const QString &title, const QString &text, const QString &download,
                                  const QString &cancel)
{
    // True only for index 0, the download button.
    return Messages::choose(m_parent, Messages::Kind::Warning, title, text, {download, cancel}) == 0;
}

bool UpdateDialogs::confirmInstall(const QString &title, const QString &text)
{
    return Messages::askYesNo(m_parent, title, text);
}

void UpdateDialogs::showProgress(const QString &title, const QString &label, const QString &cancel,
                                 std::function<void()> onCancel)
{
    // Any earlier progress dialog is closed first, so at most one exists.
    closeProgress();
    m_progress = new QProgressDialog(label, cancel, 1, 100, m_parent);
    m_progress->setObjectName(QStringLiteral("progressDialog_Download"));
    m_progress->setWindowTitle(title);
    m_progress->setModal(true);
    // With both auto options off, reaching 100 leaves the dialog shown until closeProgress.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    // The dialog is the connection's context, so the handler goes away when the dialog is deleted.
    QObject::connect(m_progress.data(), &QProgressDialog::canceled, m_progress.data(),
                     [onCancel = std::move(onCancel)] {
                         if (onCancel)
                             onCancel();
                     });
    m_progress->show();
}

void UpdateDialogs::setProgress(int percent)
{
    if (m_progress)
        m_progress->setValue(qBound(1, percent, 100));
}

void UpdateDialogs::closeProgress()
{
    if (!m_progress)
        return;
    QProgressDialog *dialog = m_progress;
    m_progress = nullptr;
    // Disconnected before hiding, so onCancel cannot run once closing has begun. Deletion waits
    // for the event loop.
    dialog->disconnect();
    dialog->hide();
    dialog->deleteLater();
}
