#pragma once

#include "services/devicework.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// One alarm e-mail: the same subject and body for each recipient.
struct AlarmMail {
    QStringList recipients;
    QString subject;
    QString body;
};

// The queue through which alarm e-mails leave the program: one mail worker
// (started through DeviceWork when the first mail arrives, ending when the
// queue is empty) sends them one after another, each over its own SMTP
// session.
//
// Handing a mail over never waits for the server: enqueue() only takes a lock
// and returns. The queue holds at most `capacity` mails; a mail that finds it
// full is dropped, and the log says so (once when the queue fills up, then how
// many were dropped once it takes mails again). A mail that not every
// recipient got is written to the log and, after a pause
// (Timing::AlarmMailRetryPause), sent once more to the recipients that did not
// get it; a second failure is logged and the mail is given up.
//
// The mail worker touches nothing but the queue's shared state and its own
// copy of each mail, so the views that queue mails may go at any time, and so
// may the queue: a send under way then ends on its own. When the queue goes,
// or the program ends (DeviceWork::joinAll), the worker stops after the mail it
// is sending; the mails still queued are written to the log as not sent.
//
// Threads: construction, enqueue() and destruction belong to the GUI thread.
class AlarmMailQueue : public QObject
{
    Q_OBJECT

public:
    // Enough for the alarms of several minutes while a slow server takes up
    // to the SMTP waits for each mail.
    static constexpr int DefaultCapacity = 20;

    // What one attempt to send a mail gave: the recipients that did not get
    // it (none when it went to all) and why.
    struct Attempt {
        QStringList failed;
        QString why;
    };
    // Sends one mail; runs on the mail worker.
    using Sender = std::function<Attempt(const AlarmMail &)>;

    // How the queue's mails ended so far.
    struct Counts {
        int sent = 0;    // went to every recipient (at the first try or the retry)
        int failed = 0;  // given up after the retry
        int retried = 0; // needed the retry
        int dropped = 0; // refused by the full queue, or left unsent when the worker stopped
    };

    explicit AlarmMailQueue(Sender sender = &AlarmMailQueue::sendBySmtp, int capacity = DefaultCapacity,
                            QObject *parent = nullptr);
    ~AlarmMailQueue() override;

    // The program's queue, sending with SmtpMailer and the mail account of
    // "config.ini"; it belongs to the application object.
    static AlarmMailQueue &instance();

    // Hands `mail` to the mail worker and returns at once. False, with the mail
    // dropped, when the queue is full.
    bool enqueue(AlarmMail mail);

    // Waits at most `waitMs` until every queued mail has been dealt with.
    // True when the queue is empty and the worker has ended.
    bool waitIdle(qint64 waitMs);

    int capacity() const;
    Counts counts() const;

    // The program's sender: one SmtpMailer session, the mail to each
    // recipient in turn; after a broken session the rest count as failed.
    static Attempt sendBySmtp(const AlarmMail &mail);

private:
    struct State;
    static void drain(const std::shared_ptr<State> &state, const DeviceWork::Token &token);

    std::shared_ptr<State> d;
    DeviceWork m_work{this};
};
