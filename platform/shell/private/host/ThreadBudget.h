#pragma once

#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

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

    static ThreadBudget& instance();

    // Takes a place for one thread; false when none is left.
    bool take();
    void giveBack();
    // Places left; a large number without a bound.
    int room() const { return m_room.load(std::memory_order_relaxed); }
    bool bounded() const { return m_bounded; }
    // The work pool's bound.
    int workPoolShare() const { return m_workPool; }

    // Starts work on a thread of its own, which holds a place until work has returned. The
    // thread is not joinable when there was no place or the host made no thread; work is
    // then dropped unrun and the caller does what it would have done.
    template <typename Work> std::thread start(Work work);

    // For tests: while set, no place is given, as if the host's bound were reached.
    static void refuseForTests(bool refuse);

private:
    ThreadBudget();
    std::atomic<int> m_room;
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
    giveBack();
    return {};
}

} // namespace shell
