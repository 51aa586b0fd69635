#include "alarmmailqueue.h"

#include "shell/core/smtpmailer.h"
#include "store/timing.h"

#include <QCoreApplication>
#include <QDebug>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct AlarmMailQueue::State {
    Sender sender;
    int capacity = DefaultCapacity;

    std::mutex lock;
    std::condition_variable wake; // the worker: a new mail, or stop
    std::condition_variable idle; // waiters: a mail dealt with, or the worker ended
    std::deque<AlarmMail> queue;
    bool busy = false;     // the worker is sending a mail taken off the queue
    bool closed = false;   // no more mails taken
    bool stop = false;     // the worker ends after what it is doing
    bool finished = false; // the worker has ended
    int overflow = 0;      // mails dropped since the queue last took one
    Counts counts;
    std::thread thread;
};

namespace {

QString recipientsText(const QStringList &recipients) { return recipients.join(QLatin1Char(',')); }

} // namespace

AlarmMailQueue::AlarmMailQueue(Sender sender, int capacity)
    : d(std::make_shared<State>())
{
    d->sender = std::move(sender);
    d->capacity = qMax(1, capacity);
}

AlarmMailQueue::~AlarmMailQueue()
{
    bool closed = false;
    {
        std::lock_guard<std::mutex> g(d->lock);
        closed = d->closed && (d->finished || !d->thread.joinable());
    }
    if (!closed)
        shutdown(Timing::ms(Timing::AlarmMailShutdownWait));
}

AlarmMailQueue &AlarmMailQueue::instance()
{
    static AlarmMailQueue queue;
    static const bool registered = [] {
        // Before the application object is gone (the mail sender needs it),
        // the queued mails get their chance and the worker ends.
        qAddPostRoutine([] { AlarmMailQueue::instance().shutdown(Timing::ms(Timing::AlarmMailShutdownWait)); });
        return true;
    }();
    Q_UNUSED(registered)
    return queue;
}

int AlarmMailQueue::capacity() const { return d->capacity; }

AlarmMailQueue::Counts AlarmMailQueue::counts() const
{
    std::lock_guard<std::mutex> g(d->lock);
    return d->counts;
}

bool AlarmMailQueue::enqueue(AlarmMail mail)
{
    std::unique_lock<std::mutex> g(d->lock);
    if (d->closed || int(d->queue.size()) >= d->capacity) {
        ++d->counts.dropped;
        if (d->closed)
            qDebug().noquote() << "报警邮件队列已关闭，报警邮件未发送：" << mail.body;
        else if (d->overflow++ == 0)
            qDebug().noquote() << "报警邮件队列已满，报警邮件未发送：" << mail.body;
        return false;
    }
    if (d->overflow > 0) {
        qDebug().noquote() << "报警邮件队列已满期间未发送的报警邮件数：" << d->overflow;
        d->overflow = 0;
    }
    d->queue.push_back(std::move(mail));
    if (!d->thread.joinable())
        d->thread = std::thread(&AlarmMailQueue::work, d);
    g.unlock();
    d->wake.notify_one();
    return true;
}

bool AlarmMailQueue::waitIdle(qint64 waitMs)
{
    std::unique_lock<std::mutex> g(d->lock);
    return d->idle.wait_for(g, std::chrono::milliseconds(qMax<qint64>(0, waitMs)),
                            [this] { return (d->queue.empty() && !d->busy) || d->finished; })
        && d->queue.empty() && !d->busy;
}

void AlarmMailQueue::shutdown(qint64 waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax<qint64>(0, waitMs));
    std::unique_lock<std::mutex> g(d->lock);
    d->closed = true;
    if (!d->thread.joinable())
        return;
    d->idle.wait_until(g, deadline, [this] { return (d->queue.empty() && !d->busy) || d->finished; });
    d->stop = true;
    if (!d->queue.empty()) {
        qDebug().noquote() << "程序结束，未发送的报警邮件数：" << int(d->queue.size());
        d->counts.dropped += int(d->queue.size());
        d->queue.clear();
    }
    d->wake.notify_all();
    const bool ended = d->idle.wait_until(g, deadline, [this] { return d->finished; });
    std::thread worker = std::move(d->thread);
    g.unlock();
    if (ended) {
        worker.join();
    } else {
        // The send under way ends by itself; it holds its own share of the state.
        qDebug().noquote() << "报警邮件仍在发送中，程序不再等待。";
        worker.detach();
    }
}

void AlarmMailQueue::work(std::shared_ptr<State> s)
{
    std::unique_lock<std::mutex> g(s->lock);
    for (;;) {
        s->wake.wait(g, [&] { return s->stop || !s->queue.empty(); });
        if (s->stop)
            break;
        AlarmMail mail = std::move(s->queue.front());
        s->queue.pop_front();
        s->busy = true;
        g.unlock();

        Attempt attempt = s->sender(mail);
        bool sent = attempt.failed.isEmpty();
        bool retried = false;
        if (!sent) {
            qDebug().noquote() << "报警邮件发送失败，稍后重发：" << attempt.why << "收件人：" << recipientsText(attempt.failed);
            g.lock();
            const bool stopping = s->wake.wait_for(g, std::chrono::milliseconds(Timing::ms(Timing::AlarmMailRetryPause)),
                                                   [&] { return s->stop; });
            g.unlock();
            if (stopping) {
                qDebug().noquote() << "程序结束，报警邮件未重发：" << mail.body;
            } else {
                retried = true;
                AlarmMail again = mail;
                again.recipients = attempt.failed;
                attempt = s->sender(again);
                sent = attempt.failed.isEmpty();
                if (!sent)
                    qDebug().noquote() << "报警邮件重发失败：" << attempt.why << "收件人：" << recipientsText(attempt.failed)
                             << "内容：" << mail.body;
            }
        }

        g.lock();
        s->busy = false;
        if (sent)
            ++s->counts.sent;
        else
            ++s->counts.failed;
        if (retried)
            ++s->counts.retried;
        s->idle.notify_all();
    }
    s->finished = true;
    s->idle.notify_all();
}

AlarmMailQueue::Attempt AlarmMailQueue::sendBySmtp(const AlarmMail &mail)
{
    Attempt attempt;
    QStringList reasons;
    SmtpMailer mailer;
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
    reasons.removeDuplicates();
    attempt.why = reasons.join(QLatin1Char('\n'));
    return attempt;
}
