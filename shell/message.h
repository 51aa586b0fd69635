/*
 * Declares the contact dialog; its label and button pointers stay null until the constructor
 * builds the form.
 */
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The contact dialog: the maker's contact lines.
class Message : public QDialog
{
    Q_OBJECT

public:
    explicit Message(QWidget *parent = nullptr);

public slots:
    void pt_OK_clicked();

private:
    void retranslateUi();

    QLabel *m_labelName = nullptr;
    QLabel *m_labelTelephone = nullptr;
    QLabel *m_labelQQ = nullptr;
    QLabel *m_labelAddress = nullptr;
    QPushButton *m_okButton = nullptr;
};
