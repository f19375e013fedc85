#include <host/WorkerPool.h>

#include <host/ThreadBudget.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include <QtGlobal>

namespace shell {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto stuckAfter = std::chrono::seconds(1);
constexpr auto joinWait = std::chrono::seconds(2);

qint64 nowTicks()
{
    return Clock::now().time_since_epoch().count();
}

// A task reports its own failures; what still escapes one (memory running out while it
// reports) is written to the log, and the thread takes the next task: nothing thrown on a
// worker ends the process.
void runGuarded(const WorkerPool::Task& task) noexcept
{
    try {
        task();
    } catch (const std::exception& error) {
        qCritical("a worker's task failed: %s", error.what());
    } catch (...) {
        qCritical("a worker's task failed");
    }
}

} // namespace

struct WorkerPool::Slot {
    std::atomic<qint64> busySince{0}; // 0 while idle
    std::atomic<bool> finished{false};
};

struct WorkerPool::State {
    State(int active, int threads) : maxActive(active), maxThreads(threads) {}

    const int maxActive;
    const int maxThreads;
    std::mutex mutex;
    std::condition_variable wake;             // tasks queued or stopping
    std::condition_variable finished;         // a thread ended
    std::deque<Task> queue;                   // guarded by mutex
    int idle = 0;                             // guarded by mutex
    bool stopping = false;                    // guarded by mutex
    std::vector<std::shared_ptr<Slot>> slots; // guarded by mutex
    // Started from any thread that gave the budget a place back, so guarded by mutex.
    std::vector<std::pair<std::thread, std::shared_ptr<Slot>>> threads;
};

WorkerPool::WorkerPool(int maxActive, int maxThreads)
    : m_state(std::make_shared<State>(maxActive, maxThreads))
{
    m_roomWatch = ThreadBudget::instance().watchRoom([weak = std::weak_ptr<State>(m_state)] {
        if (const auto state = weak.lock()) {
            std::lock_guard lock(state->mutex);
            if (!state->queue.empty() && state->idle == 0)
                startThreadLocked(state);
        }
    });
}

WorkerPool::~WorkerPool()
{
    ThreadBudget::instance().unwatchRoom(m_roomWatch);
    std::deque<Task> dropped;
    std::vector<std::pair<std::thread, std::shared_ptr<Slot>>> threads;
    {
        std::unique_lock lock(m_state->mutex);
        m_state->stopping = true;
        dropped.swap(m_state->queue);
        m_state->wake.notify_all();
        m_state->finished.wait_for(lock, joinWait, [this] {
            for (const auto& slot : m_state->slots) {
                if (!slot->finished)
                    return false;
            }
            return true;
        });
        threads.swap(m_state->threads);
    }
    for (auto& [thread, slot] : threads) {
        if (slot->finished)
            thread.join();
        else
            thread.detach(); // stuck in a system call; it co-owns the State
    }
}

bool WorkerPool::run(Task task)
{
    std::lock_guard lock(m_state->mutex);
    m_state->queue.push_back(std::move(task));
    if (m_state->idle > 0)
        m_state->wake.notify_one();
    // An idle thread counts until it has woken, so two tasks queued at once (a big folder's
    // watch and its listing) would both go to it, one after the other: each task beyond the
    // idle threads gets a thread of its own.
    return qsizetype(m_state->queue.size()) <= m_state->idle || startThreadLocked(m_state);
}

void WorkerPool::rebalance()
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->queue.empty() && m_state->idle == 0)
        startThreadLocked(m_state);
}

int WorkerPool::idleThreads() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->idle;
}

bool WorkerPool::hasThreads() const
{
    std::lock_guard lock(m_state->mutex);
    return std::any_of(m_state->slots.cbegin(), m_state->slots.cend(),
                       [](const auto& slot) { return !slot->finished; });
}

bool WorkerPool::startThreadLocked(const std::shared_ptr<State>& state)
{
    if (state->stopping)
        return true;
    const qint64 now = nowTicks();
    const qint64 stuckTicks = std::chrono::duration_cast<Clock::duration>(stuckAfter).count();
    int active = 0;
    int alive = 0;
    for (const auto& slot : state->slots) {
        if (slot->finished)
            continue;
        ++alive;
        const qint64 since = slot->busySince;
        if (since == 0 || now - since < stuckTicks)
            ++active;
    }
    if (active >= state->maxActive || alive >= state->maxThreads)
        return true;
    auto slot = std::make_shared<Slot>();
    state->slots.push_back(slot);
    state->threads.reserve(state->threads.size() + 1);
    const auto run = [state, slot] { work(state, slot); };
    ThreadBudget& budget = ThreadBudget::instance();
    std::thread thread = alive == 0 ? budget.startFirstWorker(run) : budget.start(run);
    if (!thread.joinable()) {
        state->slots.pop_back();
        return alive > 0; // fewer threads: those there are take the queue
    }
    state->threads.emplace_back(std::move(thread), slot);
    return true;
}

void WorkerPool::work(std::shared_ptr<State> state, std::shared_ptr<Slot> slot)
{
    std::unique_lock lock(state->mutex);
    for (;;) {
        ++state->idle;
        state->wake.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
        --state->idle;
        if (state->stopping)
            break;
        Task task = std::move(state->queue.front());
        state->queue.pop_front();
        slot->busySince = nowTicks();
        lock.unlock();
        runGuarded(task);
        task = nullptr;
        lock.lock();
        slot->busySince = 0;
    }
    slot->finished = true;
    state->finished.notify_all();
}

} // namespace shell
