#pragma once

#include "store/records.h"

#include <QDialog>
#include <QStringList>

class QHBoxLayout;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

// Channel confirmation after a device test: one row per configured channel with
// its label and the value read, coloured against the channel's alarm limits.
class ParametersTemp : public QDialog
{
    Q_OBJECT

public:
    explicit ParametersTemp(QWidget *parent = nullptr);

    // Fills the table. `values` holds one text per channel of `config`.
    void setChannelData(int decimals, const ChannelConfigRecord &config, const QStringList &values);

    QTableWidget *table() const { return m_table; }

public slots:
    void pt_OK_clicked();
    void pt_Cancel_clicked();

private:
    void setupUi();
    void retranslateUi();

    QVBoxLayout *m_layout = nullptr;
    QTableWidget *m_table = nullptr;
    QHBoxLayout *m_buttonLayout = nullptr;
    QPushButton *m_okButton = nullptr;
};
