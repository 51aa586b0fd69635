/*
 * Declares the widget implementation of UpdatePrompts that the update check uses for its message
 * boxes and its progress dialog.
 */
#pragma once

#include "services/update.h"

#include <QPointer>

#include <QProgressDialog>
class QWidget;

// The update check's boxes and progress dialog, parented to the About dialog.
class UpdateDialogs : public UpdatePrompts
{
public:
    explicit UpdateDialogs(QWidget *parent);
    ~UpdateDialogs() override;

    void inform(const QString &title, const QString &text) override;
    bool offerDownload(const QString &title, const QString &text, const QString &download,
                       const QString &cancel) override;
    bool confirmInstall(const QString &title, const QString &text) override;
    void showProgress(const QString &title, const QString &label, const QString &cancel,
                      std::function<void()> onCancel) override;
    void setProgress(int percent) override;
    void closeProgress() override;

    // Null when no progress dialog is shown.
    QProgressDialog *progressDialog() const { return m_progress; }

private:
    // QPointer reads as null once the widget is deleted, so a destroyed parent is never
    // dereferenced.
    QPointer<QWidget> m_parent;
    QPointer<QProgressDialog> m_progress;
};
