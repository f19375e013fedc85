#pragma once

#include <QHash>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

namespace shell {

class ReportRelay;
class WorkerPool;

// Runs the verbs that change the disk (rename, trash) on the namespace's workers, never
// waiting for them: each outcome comes from the event loop when the host answers, or at the
// bound, that it has not. A verb that has not begun by its bound (queued behind threads stuck
// on a dead mount) never runs: the user has been told it failed, and the disk must not change
// later. GUI thread only; the work gets plain values and answers through the relay.
class VerbRunner : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        bool answered = false; // false: the bound passed first
        QString reason;        // answered: why it failed, empty when it succeeded
        bool begun = false;    // not answered: whether the work had begun (and may yet finish)
    };
    // Runs on a worker: why the verb failed, or an empty string.
    using Work = std::function<QString()>;

    VerbRunner(WorkerPool& pool, std::shared_ptr<ReportRelay> relay,
               std::chrono::milliseconds bound, QObject* parent = nullptr);

    // Starts work. finished gets its outcome once; answered is called whenever the work
    // answers, in time (before finished) or after its bound. lateFailure is why the work
    // failed when it answered only after finished was told it had not answered; empty
    // otherwise (in time, or a late success).
    void run(Work work, std::function<void(const Outcome&)> finished,
             std::function<void(const QString& lateFailure)> answered);

private:
    struct Shared;
    struct Pending;
    void deliver(quint64 verb, const QString& reason);
    void giveUp(quint64 verb);

    // Everything below: GUI thread only.
    WorkerPool& m_pool;
    std::shared_ptr<ReportRelay> m_relay;
    std::chrono::milliseconds m_bound;
    quint64 m_next = 1;
    QHash<quint64, std::shared_ptr<Pending>> m_pending; // verbs not answered yet
};

} // namespace shell
