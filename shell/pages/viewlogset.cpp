/*
 * Edits the alarm e-mail settings held in a SettingsRecord and mails the held audit-log entries.
 * setSettings fills the form from the record and keeps a copy of the entries. The destructor's
 * saveSettings writes the form back to the system settings and to the record. A close is refused
 * while any non-empty address field fails isValidAddress, and the send button repeats that check.
 * It then builds the body with buildAlarmText and hands the SMTP exchange to m_work, whose
 * completion callback removes the busy box and reports the outcome.
 */
#include "viewlogset.h"

#include "services/smtpmailer.h"
#include "store/settingsrecord.h"
#include "store/systemset.h"
#include "widgets/messages.h"
#include "widgets/qwaiting.h"
#include "widgets/form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// How a send ended, as the mail sender reported it.
struct SendResult {
    bool sent = false;
    // Read only when sent is false: it picks the no-network message over the one that quotes why.
    bool unreachable = false;
    QString why;
};

const QRegularExpression &addressPattern()
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral("^[A-Za-z0-9]+([_\\.][A-Za-z0-9]+)*@([A-Za-z0-9\\-]+\\.)+[A-Za-z]{2,6}$")));
    return re;
}

} // namespace

ViewLogSet::ViewLogSet(QWidget *parent)
    : QDialog(parent)
{
    setupUi();
    setModal(true);
    // Needs setupUi first, because the three edit pointers are null before it. The list order is
    // the order in which addresses are stored, shown and sent.
    m_addressFields = {lineEdit_Email1, lineEdit_Email2, lineEdit_Email3};
    // The validator is parented to the trigger field and is deleted with it.
    lineEdit_Trigger->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[1-9][0-9]+$")), lineEdit_Trigger));
}

ViewLogSet::~ViewLogSet()
{
    // Every destruction stores the form, however the dialog was left; without a record this does
    // nothing.
    saveSettings();
}

void ViewLogSet::setupUi()
{
    setObjectName(QStringLiteral("ViewLogSet"));
    resize(377, 282);
    setWindowIcon(QIcon(QStringLiteral(":/KWD4100/Image/LogSet.png")));
    setStyleSheet(QStringLiteral("font: 16pt \"宋体\";"));

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(15);
    // Takes the member pointers by reference, so each call fills the dialog's own label and edit.
    // Stretch 1 lets the edit take the row's spare width.
    auto addressRow = [this, layout](const char *labelName, const char *editName, QLabel *&label, QLineEdit *&edit) {
        auto *row = new QHBoxLayout();
        label = Form::make<QLabel>(this, labelName);
        row->addWidget(label);
        edit = Form::make<QLineEdit>(this, editName);
        row->addWidget(edit, 1);
        layout->addLayout(row);
    };
    addressRow("label_Email1", "lineEdit_Email1", label_Email1, lineEdit_Email1);
    addressRow("label_Email2", "lineEdit_Email2", label_Email2, lineEdit_Email2);
    addressRow("label_Email3", "lineEdit_Email3", label_Email3, lineEdit_Email3);

    auto *trigger = new QHBoxLayout();
    trigger->setSpacing(8);
    label_Trigger = Form::make<QLabel>(this, "label_Trigger");
    trigger->addWidget(label_Trigger);
    lineEdit_Trigger = Form::make<QLineEdit>(this, "lineEdit_Trigger");
    trigger->addWidget(lineEdit_Trigger);
    label_Unit = Form::make<QLabel>(this, "label_Unit");
    trigger->addWidget(label_Unit);
    trigger->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    checkBox_Trigger = Form::make<QCheckBox>(this, "checkBox_Trigger");
    trigger->addWidget(checkBox_Trigger);
    layout->addLayout(trigger);

    auto *sendRow = new QHBoxLayout();
    sendRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton_Send = Form::make<QPushButton>(this, "pushButton_Send");
    // Keeps the button from becoming the default button when it has the focus.
    pushButton_Send->setAutoDefault(false);
    sendRow->addWidget(pushButton_Send);
    layout->addLayout(sendRow);

    connect(pushButton_Send, &QPushButton::clicked, this, &ViewLogSet::pt_Send_clicked);
    // Runs last because it sets text on the widgets created above.
    retranslateUi();
}

void ViewLogSet::retranslateUi()
{
    setWindowTitle(tr("通知设置"));
    label_Email1->setText(tr("邮箱1："));
    label_Email2->setText(tr("邮箱2："));
    label_Email3->setText(tr("邮箱3："));
    label_Trigger->setText(tr("触发间隔："));
    label_Unit->setText(QStringLiteral("s"));
    checkBox_Trigger->setText(tr("触发发送"));
    pushButton_Send->setText(tr("发送"));
}

bool ViewLogSet::isValidAddress(const QString &address) { return addressPattern().match(address).hasMatch(); }

void ViewLogSet::setSettings(SettingsRecord *settings, const QList<AuditLogRecord> &entries)
{
    // The entries are kept even without a record, so sending still works; only the form stays
    // unfilled.
    m_entries = entries;
    m_settings = settings;
    if (!m_settings)
        return;
    lineEdit_Trigger->setText(QString::number(m_settings->emailInterval));
    checkBox_Trigger->setChecked(m_settings->emailAutoTrigger);
    // Fills at most three fields, and no more than the record holds; with two stored addresses the
    // third field keeps its text.
    for (int i = 0; i < m_addressFields.size() && i < m_settings->emailAddresses.size(); ++i)
        m_addressFields.at(i)->setText(m_settings->emailAddresses.at(i));
}

QLineEdit *ViewLogSet::firstInvalidField() const
{
    // Empty fields pass, so blank slots never block closing or sending.
    for (QLineEdit *field : m_addressFields)
        if (!field->text().isEmpty() && !isValidAddress(field->text()))
            return field;
    return nullptr;
}

void ViewLogSet::closeEvent(QCloseEvent *event)
{
    if (firstInvalidField()) {
        Messages::inform(this, tr("提示"), tr("输入的邮件地址不合法！"));
        // Ignoring the event keeps the dialog open so the address can be corrected.
        event->ignore();
        return;
    }
    event->accept();
}

void ViewLogSet::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only a bare Enter (the keypad's Enter counts) with the focus off any push button closes the
    // dialog. close() goes through closeEvent, so the address check still applies. Other keys, and
    // Enter on a focused button, get QDialog's usual handling.
    if (enter && !(event->modifiers() & ~Qt::KeypadModifier) && !qobject_cast<QPushButton *>(focusWidget())) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool ViewLogSet::saveSettings()
{
    if (!m_settings)
        return false;
    // The interval text is stored as typed; toInt gives 0 for text that is not a number, such as
    // an empty field.
    const QString interval = lineEdit_Trigger->text();
    if (!writeSystemSetting(QStringLiteral("EmailInterval"), interval))
        return false;
    m_settings->emailInterval = interval.toInt();
    const bool automatic = checkBox_Trigger->isChecked();
    if (!writeSystemFlag(QStringLiteral("EmailAutoTrigger"), automatic))
        return false;
    m_settings->emailAutoTrigger = automatic;
    QStringList addresses;
    for (QLineEdit *field : m_addressFields) {
        if (!isValidAddress(field->text()))
            break;
        addresses << field->text();
    }
    if (!writeSystemSetting(QStringLiteral("EmailAddress"), addresses.join(QLatin1Char(','))))
        return false;
    // Each record field changes only after its own write has succeeded.
    m_settings->emailAddresses = addresses;
    return true;
}

bool ViewLogSet::buildAlarmText(QString &text) const
{
    // With no entries, the caller's text is left as it was.
    if (m_entries.isEmpty())
        return false;
    text.clear();
    for (const AuditLogRecord &e : m_entries)
        text += e.time + QLatin1Char(';') + e.type + QLatin1Char(';') + e.content + QLatin1Char('\n');
    return true;
}

void ViewLogSet::pt_Send_clicked()
{
    const QString title = tr("提示");
    if (firstInvalidField()) {
        Messages::inform(this, title, tr("输入的邮件地址不合法！"));
        return;
    }
    QStringList recipients;
    // Recipients end at the first empty field: with only fields one and three filled, mail goes to
    // field one only.
    for (QLineEdit *field : m_addressFields) {
        if (field->text().isEmpty())
            break;
        recipients << field->text();
    }
    QString body;
    // The checks run in this order: an invalid address is reported before a missing alarm list,
    // and a missing alarm list before missing recipients.
    if (!buildAlarmText(body)) {
        Messages::inform(this, title, tr("当前无报警信息！"));
        return;
    }
    if (recipients.isEmpty()) {
        Messages::inform(this, title, tr("请先填写收件人邮箱！"));
        return;
    }

    // The dialogue with the server runs on a worker: the GUI thread, through
    // which every instrument's bytes pass, never waits for it. The busy box
    // holds the user off until it ends.
    pushButton_Send->setEnabled(false);
    // The dialog owns the box through this pointer; resetting the pointer in the completion
    // callback deletes the box.
    m_waitBox = std::make_unique<QWaiting>(this);
    m_waitBox->setText(tr("邮件发送中，请稍等..."));
    m_waitBox->show();
    const QString subject = tr("采集器报警");
    m_work.start(
        [recipients, subject, body] {
            SmtpMailer mailer;
            SendResult r;
            r.sent = mailer.sendMailToAll(recipients, subject, body);
            r.unreachable = mailer.isUnreachable();
            r.why = mailer.lastError();
            return r;
        },
        [this, title](const SendResult &r) {
            // Runs after the send. The button stays disabled until here, so it cannot start a
            // second send while one runs.
            m_waitBox.reset();
            pushButton_Send->setEnabled(true);
            if (r.sent)
                Messages::inform(this, title, tr("邮件发送成功！"));
            else if (r.unreachable)
                Messages::inform(this, title, tr("当前无网络，邮件发送失败！"));
            else
                Messages::inform(this, title, tr("邮件发送失败：%1").arg(r.why));
        });
}
