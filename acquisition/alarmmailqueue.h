#pragma once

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
// thread sends them one after another, each over its own SMTP session.
//
// Handing a mail over never waits for the server: enqueue() only takes a lock
// and returns. The queue holds at most `capacity` mails; a mail that finds it
// full is dropped, and the log says so (once when the queue fills up, then how
// many were dropped once it takes mails again). A mail that not every
// recipient got is written to the log and, after a pause
// (Timing::AlarmMailRetryPause), sent once more to the recipients that did not
// get it; a second failure is logged and the mail is given up.
//
// The mail worker touches nothing but the queue's own state and the mails'
// copies, so the views that queue mails may go at any time. The program's
// queue (instance()) is shut down when the application object goes: queued
// mails still get up to Timing::AlarmMailShutdownWait to go out.
class AlarmMailQueue
{
public:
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
        int dropped = 0; // refused: queue full or shut down
    };

    explicit AlarmMailQueue(Sender sender = &AlarmMailQueue::sendBySmtp, int capacity = DefaultCapacity);
    // Shuts the queue down (see shutdown()) unless that was done already.
    ~AlarmMailQueue();
    AlarmMailQueue(const AlarmMailQueue &) = delete;
    AlarmMailQueue &operator=(const AlarmMailQueue &) = delete;

    // The program's queue, sending with SmtpMailer and the mail account of
    // "config.ini".
    static AlarmMailQueue &instance();

    // Hands `mail` to the mail worker and returns at once. False, with the mail
    // dropped, when the queue is full or shut down.
    bool enqueue(AlarmMail mail);

    // Waits at most `waitMs` until every queued mail has been dealt with.
    // True when the queue is empty and the worker idle.
    bool waitIdle(qint64 waitMs);

    // Takes no more mails; gives the worker at most `waitMs` to send the
    // queued ones, then stops it. A send still under way then ends on its own
    // (it only uses the mail's copy); mails left unsent are written to the log.
    void shutdown(qint64 waitMs);

    int capacity() const;
    Counts counts() const;

    // The program's sender: one SmtpMailer session, the mail to each
    // recipient in turn; after a broken session the rest count as failed.
    static Attempt sendBySmtp(const AlarmMail &mail);

private:
    struct State;
    static void work(std::shared_ptr<State> state);
    std::shared_ptr<State> d;
};
