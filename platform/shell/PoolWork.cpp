#include <shell/PoolWork.h>

#include <host/ThreadBudget.h>

#include <QThreadPool>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace shell {

// What the caller and its helpers share; a helper co-owns it, so one that begins after the
// caller has gone touches nothing else.
struct PoolWork::Gate {
    std::mutex mutex;
    std::condition_variable ended;
    const std::function<void()>* work = nullptr; // guarded by mutex; null once closed
    bool once = false;                           // one helper at most, and not the caller too
    int running = 0;                             // guarded by mutex
    std::exception_ptr failure;                  // guarded by mutex

    // A helper's task.
    static void help(const std::shared_ptr<Gate>& gate)
    {
        const std::function<void()>* work = nullptr;
        {
            std::lock_guard lock(gate->mutex);
            if (!gate->work)
                return;
            work = gate->work;
            if (gate->once)
                gate->work = nullptr;
            ++gate->running;
        }
        std::exception_ptr failure;
        try {
            (*work)();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(gate->mutex);
        if (failure && !gate->failure)
            gate->failure = failure;
        --gate->running;
        gate->ended.notify_all();
    }

    // Lets no helper begin any more and waits for those that have; true when the work was
    // not begun by any helper at all.
    bool close()
    {
        std::unique_lock lock(mutex);
        const bool begun = once && !work;
        work = nullptr;
        ended.wait(lock, [this] { return running == 0; });
        return !begun;
    }

    void rethrow()
    {
        std::exception_ptr thrown;
        {
            std::lock_guard lock(mutex);
            thrown = std::exchange(failure, nullptr);
        }
        if (thrown)
            std::rethrow_exception(thrown);
    }
};

QThreadPool* PoolWork::pool()
{
    static QThreadPool* const work = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(ThreadBudget::instance().workPoolShare());
        made->setObjectName(QStringLiteral("Work (pooled)"));
        return made;
    }();
    return work;
}

void PoolWork::share(int helpers, const std::function<void()>& take)
{
    const auto gate = std::make_shared<Gate>();
    gate->work = &take;
    for (int i = 0; i < helpers; ++i) {
        if (!pool()->tryStart([gate] { Gate::help(gate); }))
            break;
    }
    std::exception_ptr own;
    try {
        take();
    } catch (...) {
        own = std::current_exception();
    }
    gate->close();
    if (own)
        std::rethrow_exception(own);
    gate->rethrow();
}

PoolWork::PoolWork(std::function<void()> work)
    : m_work(std::move(work)), m_gate(std::make_shared<Gate>())
{
    m_gate->work = &m_work;
    m_gate->once = true;
    pool()->tryStart([gate = m_gate] { Gate::help(gate); });
}

PoolWork::~PoolWork()
{
    try {
        finish();
    } catch (...) {
    }
}

void PoolWork::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_gate->close())
        m_work();
    else
        m_gate->rethrow();
}

} // namespace shell
