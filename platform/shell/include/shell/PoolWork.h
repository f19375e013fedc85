#pragma once

#include <functional>
#include <memory>

class QThreadPool;

namespace shell {

// The thread pool of the namespace's and the views' own work (sorting, merging, reading
// details, counting), apart from the global pool on which the toolkit's painting waits, so
// that a long or stuck task of ours never holds a frame; its bound comes from the process's
// thread budget. And work done on idle threads of that pool beside the calling thread,
// never waited for unless it has begun: a helper the pool cannot start now, or one given a thread
// that the host never made (the pool then holds its task for good), costs the caller
// nothing, and one that starts after the caller has moved on does nothing. Whatever the
// work throws is thrown to the caller once nothing of it runs any more. Any thread; one
// object is used by one thread.
class PoolWork {
public:
    // The work pool. It is never destroyed: its tasks may be stuck on a drive at exit.
    static QThreadPool* pool();

    // Runs take on this thread and on up to `helpers` threads of the pool that are idle
    // now; take is called on each at once, shares the work out itself and returns when
    // nothing is left. Returns when this thread's take has and every helper that began has.
    static void share(int helpers, const std::function<void()>& take);

    // Begins work on an idle thread of the pool if there is one now.
    explicit PoolWork(std::function<void()> work);
    PoolWork(const PoolWork&) = delete;
    PoolWork& operator=(const PoolWork&) = delete;
    // finish(), what it throws dropped.
    ~PoolWork();
    // Runs the work here unless it has begun elsewhere, else waits until it has ended.
    void finish();

private:
    struct Gate;
    std::function<void()> m_work;
    std::shared_ptr<Gate> m_gate;
    bool m_finished = false;
};

} // namespace shell
