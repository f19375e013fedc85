/*
 * Gives each verb a number and an entry in m_pending, posts its work to the pool and starts a
 * timer; the answer or the timer, whichever comes first, tells the outcome. The worker answers
 * through the relay, whose queued signal brings the reason to deliver() in the event loop. The
 * worker and giveUp() settle under Shared's mutex whether the work may begin.
 */
#include <verbs/VerbRunner.h>

#include <host/JobReport.h>
#include <host/WorkerPool.h>

#include <QTimer>
#include <mutex>

namespace shell {

// Between the GUI thread and the worker that runs one verb.
struct VerbRunner::Shared {
    std::mutex mutex;
    bool started = false;   // guarded by mutex
    bool abandoned = false; // guarded by mutex: given up on before it started
};

// Shared ownership lets deliver() and giveUp() hold the entry in a local, so it outlasts its
// removal from the table and a handler that ends the runner.
struct VerbRunner::Pending {
    std::shared_ptr<Shared> shared;
    std::function<void(const Outcome&)> finished; // empty once told
    std::function<void(const QString& lateFailure)> answered;
    std::unique_ptr<QTimer> timer;
};

VerbRunner::VerbRunner(WorkerPool& pool, std::shared_ptr<ReportRelay> relay,
                       std::chrono::milliseconds bound, QObject* parent)
    : QObject(parent), m_pool(pool), m_relay(std::move(relay)), m_bound(bound)
{
    connect(m_relay.get(), &ReportRelay::verbAnswered, this, &VerbRunner::deliver,
            Qt::QueuedConnection);
}

void VerbRunner::run(Work work, std::function<void(const Outcome&)> finished,
                     std::function<void(const QString& lateFailure)> answered)
{
    const quint64 verb = m_next++;
    auto pending = std::make_shared<Pending>();
    pending->shared = std::make_shared<Shared>();
    pending->finished = std::move(finished);
    pending->answered = std::move(answered);
    pending->timer = std::make_unique<QTimer>();
    pending->timer->setSingleShot(true);
    connect(pending->timer.get(), &QTimer::timeout, this, [this, verb] { giveUp(verb); });
    pending->timer->start(m_bound);
    m_pending.insert(verb, pending);
    // The job captures no this, so it can run on after the runner is gone.
    m_pool.run([verb, shared = pending->shared, relay = m_relay, work = std::move(work)] {
        {
            std::lock_guard lock(shared->mutex);
            if (shared->abandoned)
                return;
            shared->started = true;
        }
        // Outside the lock, so giveUp() never waits on the GUI thread for a slow drive.
        emit relay->verbAnswered(verb, work());
    });
}

void VerbRunner::deliver(quint64 verb, const QString& reason)
{
    const std::shared_ptr<Pending> pending = m_pending.take(verb);
    if (!pending)
        return; // another namespace's verb on a shared relay
    pending->timer->stop();
    // giveUp() empties finished, so an empty one here means the bound has passed.
    const bool late = !pending->finished;
    // Last: a handler may end this object.
    if (pending->answered)
        pending->answered(late ? reason : QString());
    if (pending->finished)
        pending->finished({true, reason, true});
}

void VerbRunner::giveUp(quint64 verb)
{
    // Looked up, not taken: work that has begun keeps its entry for its late answer.
    const std::shared_ptr<Pending> pending = m_pending.value(verb);
    if (!pending || !pending->finished)
        return;
    bool begun;
    {
        std::lock_guard lock(pending->shared->mutex);
        begun = pending->shared->started;
        if (!begun)
            pending->shared->abandoned = true;
    }
    if (!begun)
        m_pending.remove(verb); // it never runs, so never answers
    // Emptied before the call, so an answer delivered while the handler runs counts as late.
    const auto finished = std::exchange(pending->finished, {});
    finished({false, {}, begun});
}

} // namespace shell
