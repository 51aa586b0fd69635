#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;
#include "services/update.h"

// What the About dialog says of the program it belongs to.
struct AboutProduct {
    // The name the program gives the update server.
    QString id;
    // The product label under the title; translated in the context "AboutUs"
    // (mark it with QT_TRANSLATE_NOOP("AboutUs", ...)).
    const char *englishName = nullptr;
};

// The About dialog: product name and version, and the online update check.
class AboutUs : public QDialog
{
    Q_OBJECT

public:
    explicit AboutUs(const AboutProduct &product, QWidget *parent = nullptr);
    ~AboutUs() override;

    // Shows "版本：" + version and keeps the version without its first character for the update query.
    void setVersion(const QString &version);
    // True while the program may neither download nor exit (a calibration runs).
    void setBusyCheck(std::function<bool()> busy);

    QString productId() const { return m_product.id; }
    QString version() const { return m_version; }
    // "version=" followed by the kept version.
    QString updateQuery() const;
    // The update check or download in progress, if any.
    Update *update() const { return m_update; }

public slots:
    void pt_OK_clicked();
    void pt_UpData_clicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void retranslateUi();

    QString m_version;
    AboutProduct m_product;
    std::function<bool()> m_busy;
    QPointer<Update> m_update;
    QLabel *m_labelName = nullptr;
    QLabel *m_labelNameEnglish = nullptr;
    QLabel *m_labelVersion = nullptr;
    QLabel *m_labelRights = nullptr;
    QPushButton *m_updateButton = nullptr;
    QPushButton *m_okButton = nullptr;
};
