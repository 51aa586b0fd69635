/*
 * Queues alarm mails and sends them on a worker started through DeviceWork. enqueue() appends
 * under the lock and starts a worker only when none is active. drain() then takes mails one at a
 * time, sends each outside the lock, retries the failed recipients once after a pause, and clears
 * `active` and wakes any waiters when the queue is empty or sending stops. The state sits behind a
 * shared_ptr of which the worker holds its own copy, so destroying the queue only marks it closed
 * and wakes the worker.
 */
#include "alarmmailqueue.h"

#include "services/smtpmailer.h"
#include "store/timing.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

struct AlarmMailQueue::State {
    Sender sender;
    int capacity = DefaultCapacity;

    std::mutex lock;
    std::condition_variable wake; // the worker, in its retry pause: the queue went
    std::condition_variable idle; // waiters: the worker ended
    std::deque<AlarmMail> queue;
    bool active = false; // a worker runs (set with the mail that starts it)
    bool closed = false; // the queue went
    int overflow = 0;    // mails dropped since the queue last took one
    Counts counts;
};

namespace {

QString recipientsText(const QStringList &recipients) { return recipients.join(QLatin1Char(',')); }

} // namespace

AlarmMailQueue::AlarmMailQueue(Sender sender, int capacity, QObject *parent)
    : QObject(parent), d(std::make_shared<State>())
{
    d->sender = std::move(sender);
    // A capacity below 1 becomes 1, so the queue always takes at least one mail.
    d->capacity = qMax(1, capacity);
}

AlarmMailQueue::~AlarmMailQueue()
{
    {
        std::lock_guard<std::mutex> g(d->lock);
        // Set under the lock, because the worker tests `closed` only while holding it.
        d->closed = true;
    }
    d->wake.notify_all();
    // m_work goes next: it asks the worker to stop; the worker keeps its own
    // share of the state.
}

AlarmMailQueue &AlarmMailQueue::instance()
{
    // QPointer becomes null once the application object deletes the queue, so a later call builds
    // a new queue instead of using a deleted one.
    static QPointer<AlarmMailQueue> queue;
    if (!queue)
        queue = new AlarmMailQueue(&AlarmMailQueue::sendBySmtp, DefaultCapacity, QCoreApplication::instance());
    return *queue;
}

int AlarmMailQueue::capacity() const { return d->capacity; }

AlarmMailQueue::Counts AlarmMailQueue::counts() const
{
    std::lock_guard<std::mutex> g(d->lock);
    return d->counts;
}

bool AlarmMailQueue::enqueue(AlarmMail mail)
{
    bool start = false;
    {
        std::lock_guard<std::mutex> g(d->lock);
        // A full queue counts the drop, but only the first drop in a run of overflows writes the
        // mail to the log.
        if (int(d->queue.size()) >= d->capacity) {
            ++d->counts.dropped;
            if (d->overflow++ == 0)
                qDebug().noquote() << "报警邮件队列已满，报警邮件未发送：" << mail.body;
            return false;
        }
        // The first mail accepted after an overflow logs how many were dropped and resets the run.
        if (d->overflow > 0) {
            qDebug().noquote() << "报警邮件队列已满期间未发送的报警邮件数：" << d->overflow;
            d->overflow = 0;
        }
        d->queue.push_back(std::move(mail));
        // `active` is set and cleared under the same lock, so only a call that finds no worker
        // starts one; a mail that arrives while the worker is draining is picked up by that
        // worker.
        start = !d->active;
        d->active = true;
    }
    if (start) {
        std::shared_ptr<State> state = d;
        m_work.start(
            [state](const DeviceWork::Token &token) {
                drain(state, token);
                // The completion callback is empty: the queue learns that the worker has ended
                // from `active` and `idle`, not from DeviceWork.
                return true;
            },
            [](bool) {});
    }
    return true;
}

bool AlarmMailQueue::waitIdle(qint64 waitMs)
{
    std::unique_lock<std::mutex> g(d->lock);
    // The predicate covers spurious wakeups, and a zero or negative wait just tests it once; false
    // means a worker was still active when the time ran out.
    return d->idle.wait_for(g, std::chrono::milliseconds(qMax<qint64>(0, waitMs)),
                            [this] { return !d->active; });
}

void AlarmMailQueue::drain(const std::shared_ptr<State> &s, const DeviceWork::Token &token)
{
    const auto stopping = [&] { return s->closed || token.stopRequested(); };
    std::unique_lock<std::mutex> g(s->lock);
    for (;;) {
        // Once stopping, all queued mails are counted as dropped and cleared together, so the
        // empty check below ends the worker.
        if (stopping() && !s->queue.empty()) {
            qDebug().noquote() << "报警邮件发送已停止，未发送的报警邮件数：" << int(s->queue.size());
            s->counts.dropped += int(s->queue.size());
            s->queue.clear();
        }
        if (s->queue.empty()) {
            s->active = false;
            s->idle.notify_all();
            return;
        }
        AlarmMail mail = std::move(s->queue.front());
        s->queue.pop_front();
        // The lock is released for the send, so enqueue() never waits on the server.
        g.unlock();

        Attempt attempt = s->sender(mail);
        bool sent = attempt.failed.isEmpty();
        bool retried = false;
        if (!sent) {
            qDebug().noquote() << "报警邮件发送失败，稍后重发：" << attempt.why << "收件人："
                               << recipientsText(attempt.failed);
            // The pause ends early when the queue goes; a program end is seen
            // within a tenth of a second.
            g.lock();
            const auto end = std::chrono::steady_clock::now()
                + std::chrono::milliseconds(Timing::ms(Timing::AlarmMailRetryPause));
            // The wait runs in slices of at most 100 ms, so a stop request on the token, which
            // does not notify `wake`, is still noticed.
            while (!stopping() && std::chrono::steady_clock::now() < end)
                s->wake.wait_until(g, std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(100)));
            const bool stop = stopping();
            g.unlock();
            if (stop) {
                qDebug().noquote() << "报警邮件发送已停止，报警邮件未重发：" << mail.body;
            } else {
                retried = true;
                // The retry goes only to the recipients that failed, so those who got the first
                // attempt are not mailed twice.
                AlarmMail again = mail;
                again.recipients = attempt.failed;
                attempt = s->sender(again);
                sent = attempt.failed.isEmpty();
                if (!sent)
                    qDebug().noquote() << "报警邮件重发失败：" << attempt.why << "收件人："
                                       << recipientsText(attempt.failed) << "内容：" << mail.body;
            }
        }

        g.lock();
        // Each mail counts once as sent or failed, and once more as retried when the pause ended
        // normally: a mail that failed and then went through adds 1 to sent and 1 to retried.
        if (sent)
            ++s->counts.sent;
        else
            ++s->counts.failed;
        if (retried)
            ++s->counts.retried;
    }
}

AlarmMailQueue::Attempt AlarmMailQueue::sendBySmtp(const AlarmMail &mail)
{
    Attempt attempt;
    QStringList reasons;
    SmtpMailer mailer;
    // Recipients are tried in order over one session; while the session holds, a failed send to
    // one recipient does not stop the next.
    for (int i = 0; i < mail.recipients.size(); ++i) {
        if (!mailer.isLoggedIn()) {
            // No session (unreachable server, refused login, a session that broke):
            // nobody from here on gets the mail.
            attempt.failed << mail.recipients.mid(i);
            reasons << mailer.lastError();
            break;
        }
        if (!mailer.sendMail(mail.recipients.at(i).toUtf8(), mail.subject, mail.body)) {
            attempt.failed << mail.recipients.at(i);
            reasons << mailer.lastError();
        }
    }
    // Each distinct error text appears once, so ten refusals with the same error give a single
    // line.
    reasons.removeDuplicates();
    attempt.why = reasons.join(QLatin1Char('\n'));
    return attempt;
}
