#include <listing/SubfolderLook.h>

#include <host/ThreadBudget.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

namespace shell {

namespace {

// So few children are looked into faster by one helper than by starting more.
constexpr qsizetype childrenPerThread = 32;
// How often a waiting asker or helper looks whether its job was cancelled.
constexpr auto cancelPoll = std::chrono::milliseconds(50);

} // namespace

struct SubfolderLook::State {
    HostDirectory directory;
    std::shared_ptr<std::atomic<bool>> cancelled;
    std::atomic<bool> abandoned{false}; // the asker has gone
    // Two locks, so that helpers taking their next name do not queue behind those handing
    // in an answer.
    std::mutex namesMutex;
    std::condition_variable more; // names came, or the look was closed or abandoned
    QList<QByteArray> names;      // guarded by namesMutex; only appended to
    bool closed = false;          // guarded by namesMutex; written by the asker only
    qsizetype next = 0;           // guarded by namesMutex; the next name to look into
    int helpers = 0;              // guarded by namesMutex; started so far
    std::mutex mutex;
    std::condition_variable answered;     // an answer came
    std::vector<Answer> answers;          // guarded by mutex; each written once by a helper
    std::vector<QList<QByteArray>> links; // guarded by mutex; written with its answer
    QList<qsizetype> fresh;               // guarded by mutex; answered, not taken yet
    qsizetype taken = 0;                  // the asker's only

    bool stopping() const { return abandoned || (cancelled && *cancelled); }

    // Takes the next name and answers about it. Waits for names while a helper (wait) and
    // none is there yet; false when there is nothing (more) to take.
    static bool lookNext(const std::shared_ptr<State>& state, bool wait)
    {
        qsizetype i = 0;
        QByteArray name;
        {
            std::unique_lock lock(state->namesMutex);
            while (wait && !state->stopping() && state->next == state->names.size() &&
                   !state->closed)
                state->more.wait_for(lock, cancelPoll);
            if (state->stopping() || state->next == state->names.size())
                return false;
            i = state->next++;
            name = state->names.at(i);
        }
        Answer answer = Answer::None;
        QList<QByteArray> found;
        try {
            const HostDirectory child =
                HostDirectory::openChild(state->directory.fd(), name.constData(), false);
            if (child.isOpen()) {
                if (holdsDirectory(child.fd(), &found))
                    answer = Answer::Found;
                else if (!found.isEmpty())
                    answer = Answer::LinksOnly;
            } else if (child.isRefused()) {
                answer = Answer::Unreadable;
            }
        } catch (const std::bad_alloc&) {
            // Not known: the folder keeps its expand arrow, as one not looked into yet.
            answer = Answer::Found;
            found = {};
        }
        std::lock_guard lock(state->mutex);
        state->answers[size_t(i)] = answer;
        if (answer == Answer::LinksOnly)
            state->links[size_t(i)] = std::move(found);
        state->fresh.append(i);
        state->answered.notify_one();
        return true;
    }

    static void look(const std::shared_ptr<State>& state)
    {
        while (lookNext(state, true)) {
        }
    }
};

SubfolderLook::SubfolderLook(const HostDirectory& directory,
                             std::shared_ptr<std::atomic<bool>> cancelled)
    : m_state(std::make_shared<State>())
{
    m_state->directory = directory.duplicate();
    m_state->cancelled = std::move(cancelled);
}

SubfolderLook::SubfolderLook(const HostDirectory& directory, QList<QByteArray> names,
                             std::shared_ptr<std::atomic<bool>> cancelled)
    : SubfolderLook(directory, std::move(cancelled))
{
    add(std::move(names));
    close();
}

SubfolderLook::~SubfolderLook()
{
    std::lock_guard lock(m_state->namesMutex);
    m_state->abandoned = true;
    m_state->more.notify_all();
}

void SubfolderLook::add(QList<QByteArray> names)
{
    if (names.isEmpty())
        return;
    State& state = *m_state;
    {
        // Room for the answers first: a helper answers only about names it has taken.
        std::lock_guard lock(state.mutex);
        const size_t count = size_t(size() + names.size());
        state.answers.resize(count, Answer::Pending);
        state.links.resize(count);
        state.fresh.reserve(qsizetype(count)); // a helper answering never allocates
    }
    int start = 0;
    {
        std::lock_guard lock(state.namesMutex);
        state.names += std::move(names);
        // One helper for every few names not looked into yet, up to the most there may be.
        const qsizetype waiting = state.names.size() - state.next;
        const int wanted = int(std::min<qsizetype>(
            maxThreads, state.helpers + (waiting + childrenPerThread - 1) / childrenPerThread));
        start = std::max(0, wanted - state.helpers);
        state.helpers += start;
        state.more.notify_all();
    }
    for (int t = 0; t < start; ++t) {
        std::thread helper =
            ThreadBudget::instance().start([state = m_state] { State::look(state); });
        if (!helper.joinable()) {
            // No more threads to be had: those running take the rest, or with none the
            // asker looks into the names itself as it takes the answers.
            std::lock_guard lock(state.namesMutex);
            state.helpers -= start - t;
            break;
        }
        helper.detach();
    }
}

void SubfolderLook::close()
{
    std::lock_guard lock(m_state->namesMutex);
    m_state->closed = true;
    m_state->more.notify_all();
}

bool SubfolderLook::helperless() const
{
    std::lock_guard lock(m_state->namesMutex);
    return m_state->helpers == 0 && m_state->next < m_state->names.size();
}

qsizetype SubfolderLook::size() const
{
    // Only the asker appends to names.
    return m_state->names.size();
}

std::optional<QList<SubfolderLook::Answered>>
SubfolderLook::takeAnswered(std::chrono::steady_clock::time_point until)
{
    State& state = *m_state;
    std::unique_lock lock(state.mutex);
    while (state.fresh.isEmpty()) {
        if (helperless()) {
            // At least one name each time, then as many as the wait allows.
            lock.unlock();
            bool looked = false;
            while (State::lookNext(m_state, false)) {
                looked = true;
                if (std::chrono::steady_clock::now() >= until)
                    break;
            }
            lock.lock();
            if (looked)
                continue;
        }
        if ((state.closed && state.taken == size()) || (state.cancelled && *state.cancelled))
            return std::nullopt;
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return QList<Answered>();
        state.answered.wait_for(
            lock, std::min<std::chrono::steady_clock::duration>(cancelPoll, until - now));
    }
    // Copied out under the one lock: the helpers wait on it for their next names.
    QList<Answered> answered;
    answered.reserve(state.fresh.size());
    for (const qsizetype i : std::as_const(state.fresh))
        answered.append({i, state.answers[size_t(i)], std::move(state.links[size_t(i)])});
    state.taken += state.fresh.size();
    state.fresh.clear();
    return answered;
}

} // namespace shell
