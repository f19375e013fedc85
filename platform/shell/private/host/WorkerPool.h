#pragma once

#include <functional>
#include <memory>

namespace shell {

// The namespace's worker threads. Tasks run off the GUI thread, each on whichever worker
// is free. A task that has run longer than stuckAfter (a hung network mount, a FUSE
// file system that never answers) no longer counts against maxActive, so other tasks
// still get a thread; maxThreads bounds how many threads may be stuck at once.
// Tasks capture plain values and shared state only, never a GUI-thread object.
// The pool object is used from the GUI thread only; its threads share a State that each
// of them co-owns, so a thread left behind in a hung call never touches freed memory.
// Threads come from ThreadBudget: when it has none left the pool runs on fewer. A pool with
// no thread at all keeps its tasks queued, never running one on the caller (the GUI thread
// must not wait on the host), and starts a thread as soon as the budget has room again:
// when any thread of the budget's ends, or at the next rebalance.
class WorkerPool {
public:
    using Task = std::function<void()>;

    explicit WorkerPool(int maxActive = 8, int maxThreads = 64);
    // Drops queued tasks, waits a short while for running ones (their cancel flags have
    // been set by the owner), joins the threads that ended and detaches the stuck ones.
    ~WorkerPool();

    // True when a thread is there for the task; false when the pool has none and none could
    // be started, so the task waits in the queue. A caller that waits for the result off the
    // GUI thread may then do the work itself (the task must then do nothing when it runs).
    bool run(Task task);
    // Starts another thread when tasks wait and every active one has become stuck, or when
    // the pool has none.
    void rebalance();
    // How many threads wait for a task now.
    int idleThreads() const;
    // False while not one thread runs (none could be had).
    bool hasThreads() const;

private:
    struct Slot;
    struct State;
    // False when no thread runs and none could be started (ThreadBudget).
    static bool startThreadLocked(const std::shared_ptr<State>& state);
    static void work(std::shared_ptr<State> state, std::shared_ptr<Slot> slot);

    std::shared_ptr<State> m_state;
    int m_roomWatch;
};

} // namespace shell
