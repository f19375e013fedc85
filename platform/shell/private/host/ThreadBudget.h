#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace shell {

// The threads this process may still start. The host bounds the threads of a user in all
// of its processes together (RLIMIT_NPROC, root excepted); the room is that bound less the
// user's threads when the budget is first asked, less toolkitReserve for the toolkit's own
// (its event reader, the buses, the desktop library's). Two thread pools get their shares
// first, as their bounds, since a task given a thread that the host never makes is held
// for good: the global pool, on which the toolkit's painting waits, and the work pool of
// the namespace and its views (PoolWork). The rest is taken by every thread of the
// namespace's own (the workers, directory readers and their type fillers, subfolder
// looks, link helpers, start-up checks, lists let go of). A thread that cannot be had,
// because the room is spent or the host makes none after all, is no error: the asker does
// the work itself. Any thread.
class ThreadBudget {
public:
    static constexpr int toolkitReserve = 8;
    // The first thread of each worker pool (the namespace's, start-up's) is started whatever
    // the room, as a Qt pool's first is, and the room keeps places for them: a pool with no
    // thread would never run its queue.
    static constexpr int firstWorkers = 2;

    static ThreadBudget& instance();

    // Takes a place for one thread; false when none is left.
    bool take();
    // Gives a place back and tells the watchers that there is room (on this thread).
    void giveBack();
    // A watcher is told on the thread that gave a place back; it must not give one back
    // itself but through start(). Unwatching waits for a call under way to return.
    int watchRoom(std::function<void()> watcher);
    void unwatchRoom(int id);
    // Places left; a large number without a bound.
    int room() const { return m_room.load(std::memory_order_relaxed); }
    bool bounded() const { return m_bounded; }
    // The work pool's bound.
    int workPoolShare() const { return m_workPool; }

    // Starts work on a thread of its own, which holds a place until work has returned. The
    // thread is not joinable when there was no place or the host made no thread; work is
    // then dropped unrun and the caller does what it would have done.
    template <typename Work> std::thread start(Work work);

    // A worker pool's first thread (firstWorkers): not joinable only when the host made
    // none. It takes no place, so it gives none back.
    template <typename Work> std::thread startFirstWorker(Work work);

    // For tests: while set, no place is given, as if the host's bound were reached.
    static void refuseForTests(bool refuse);
    static bool refused();

private:
    ThreadBudget();
    // A place taken for a thread the host did not make: nobody waited for it meanwhile.
    void giveBackUnused() { m_room.fetch_add(1, std::memory_order_relaxed); }

    std::atomic<int> m_room;
    std::mutex m_watchMutex;
    std::vector<std::pair<int, std::function<void()>>> m_watchers; // guarded by m_watchMutex
    int m_nextWatcher = 0;                                         // guarded by m_watchMutex
    bool m_bounded = false;
    int m_workPool = 1;
};

template <typename Work> std::thread ThreadBudget::start(Work work)
{
    if (!take())
        return {};
    try {
        return std::thread([work = std::move(work)]() mutable {
            struct Place {
                ~Place() { ThreadBudget::instance().giveBack(); }
            } place;
            work();
        });
    } catch (const std::system_error&) { // EAGAIN: the host's bound after all
    } catch (const std::bad_alloc&) {    // no memory for its state
    }
    giveBackUnused();
    return {};
}

template <typename Work> std::thread ThreadBudget::startFirstWorker(Work work)
{
    if (refused())
        return {};
    try {
        return std::thread(std::move(work));
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return {};
}

} // namespace shell
