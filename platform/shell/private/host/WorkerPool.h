#pragma once

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace shell {

// The namespace's worker threads. Tasks run off the GUI thread, each on whichever worker
// is free. A task that has run longer than stuckAfter (a hung network mount, a FUSE
// file system that never answers) no longer counts against maxActive, so other tasks
// still get a thread; maxThreads bounds how many threads may be stuck at once.
// Tasks capture plain values and shared state only, never a GUI-thread object.
// The pool object is used from the GUI thread only; its threads share a State that each
// of them co-owns, so a thread left behind in a hung call never touches freed memory.
// Threads come from ThreadBudget: when it has none left the pool runs on fewer, and a pool
// with no thread at all runs each task on the caller, so that no task waits forever.
class WorkerPool {
public:
    using Task = std::function<void()>;

    explicit WorkerPool(int maxActive = 8, int maxThreads = 64);
    // Drops queued tasks, waits a short while for running ones (their cancel flags have
    // been set by the owner), joins the threads that ended and detaches the stuck ones.
    ~WorkerPool();

    void run(Task task);
    // Starts another thread when tasks wait and every active one has become stuck.
    void rebalance();
    // How many threads wait for a task now.
    int idleThreads() const;

private:
    struct Slot;
    struct State;
    // False when no thread runs and none could be started (ThreadBudget).
    bool startThreadLocked();
    static void work(std::shared_ptr<State> state, std::shared_ptr<Slot> slot);

    std::shared_ptr<State> m_state;
    int m_maxActive;
    int m_maxThreads;
    std::vector<std::pair<std::thread, std::shared_ptr<Slot>>> m_threads; // GUI thread only
};

} // namespace shell
