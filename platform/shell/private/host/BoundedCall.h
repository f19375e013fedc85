#pragma once

#include <host/WorkerPool.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace shell {

// Runs work on a worker and waits for its result at most bound; nothing when the bound
// passed (the work may still be stuck in a hung system call: it writes its result into
// state it co-owns, never into the caller's frame). Work that has not begun by then, queued
// behind stuck threads, never runs: a verb the caller was told had failed must not change
// the disk later; begun, when given, says whether it had. With no thread to be had at all it
// gives up at once (noThread, when given, says so): the GUI thread never does the work
// itself. For the GUI thread's "must know now" questions.
template <typename Result, typename Work>
std::optional<Result> runBounded(WorkerPool& pool, Work work, std::chrono::milliseconds bound,
                                 bool* begun = nullptr, bool* noThread = nullptr)
{
    struct Pending {
        std::mutex mutex;
        std::condition_variable done;
        bool started = false;         // guarded by mutex
        bool abandoned = false;       // guarded by mutex: given up on before it started
        std::optional<Result> result; // guarded by mutex
    };
    auto pending = std::make_shared<Pending>();
    bool threadless = !pool.run([pending, work = std::move(work)]() mutable {
        {
            std::lock_guard lock(pending->mutex);
            if (pending->abandoned)
                return;
            pending->started = true;
        }
        Result result = work();
        std::lock_guard lock(pending->mutex);
        pending->result = std::move(result);
        pending->done.notify_all();
    });
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::unique_lock lock(pending->mutex);
    while (!pending->result && !threadless) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            break;
        // Wakes now and then so that a pool whose threads are all stuck gets another one.
        pending->done.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(50)));
        if (!pending->result) {
            lock.unlock();
            pool.rebalance();
            threadless = !pool.hasThreads();
            lock.lock();
        }
    }
    if (!pending->result && !pending->started)
        pending->abandoned = true;
    if (begun)
        *begun = pending->started;
    if (noThread)
        *noThread = !pending->result && !pending->started && threadless;
    return pending->result;
}

} // namespace shell
