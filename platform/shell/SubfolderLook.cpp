#include "SubfolderLook.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace shell {

namespace {

// So few children are looked into faster by one helper than by starting more.
constexpr qsizetype childrenPerThread = 32;
// How often a waiting asker looks whether its job was cancelled.
constexpr auto cancelPoll = std::chrono::milliseconds(50);

} // namespace

struct SubfolderLook::State {
    HostDirectory directory;
    QList<QByteArray> names;
    std::shared_ptr<std::atomic<bool>> cancelled;
    std::atomic<qsizetype> next{0};
    std::atomic<bool> abandoned{false}; // the asker has gone
    std::mutex mutex;
    std::condition_variable answered;
    std::vector<Answer> answers;          // guarded by mutex; each written once by a helper
    std::vector<QList<QByteArray>> links; // guarded by mutex; written with its answer
    QList<qsizetype> fresh;               // guarded by mutex; answered, not taken yet
    qsizetype taken = 0;                  // the asker's only

    bool stopping() const { return abandoned || (cancelled && *cancelled); }

    static void look(const std::shared_ptr<State>& state)
    {
        for (qsizetype i; !state->stopping() && (i = state->next++) < state->names.size();) {
            Answer answer = Answer::None;
            QList<QByteArray> found;
            const HostDirectory child = HostDirectory::openChild(
                state->directory.fd(), state->names.at(i).constData(), false);
            if (child.isOpen()) {
                if (holdsDirectory(child.fd(), &found))
                    answer = Answer::Found;
                else if (!found.isEmpty())
                    answer = Answer::LinksOnly;
            }
            std::lock_guard lock(state->mutex);
            state->answers[size_t(i)] = answer;
            if (answer == Answer::LinksOnly)
                state->links[size_t(i)] = std::move(found);
            state->fresh.append(i);
            state->answered.notify_one();
        }
    }
};

SubfolderLook::SubfolderLook(const HostDirectory& directory, QList<QByteArray> names,
                             std::shared_ptr<std::atomic<bool>> cancelled)
    : m_state(std::make_shared<State>())
{
    State& state = *m_state;
    state.directory = directory.duplicate();
    state.names = std::move(names);
    state.cancelled = std::move(cancelled);
    state.answers.assign(size_t(state.names.size()), Answer::Pending);
    state.links.resize(size_t(state.names.size()));
    const qsizetype threads = std::min<qsizetype>(
        maxThreads, (state.names.size() + childrenPerThread - 1) / childrenPerThread);
    for (qsizetype t = 0; t < threads; ++t)
        std::thread([state = m_state] { State::look(state); }).detach();
}

SubfolderLook::~SubfolderLook()
{
    m_state->abandoned = true;
}

std::optional<QList<SubfolderLook::Answered>>
SubfolderLook::takeAnswered(std::chrono::steady_clock::time_point until)
{
    State& state = *m_state;
    std::unique_lock lock(state.mutex);
    while (state.fresh.isEmpty()) {
        if (state.taken == state.names.size() || (state.cancelled && *state.cancelled))
            return std::nullopt;
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return QList<Answered>();
        state.answered.wait_for(
            lock, std::min<std::chrono::steady_clock::duration>(cancelPoll, until - now));
    }
    // Copied out under the one lock, which the helpers hand their answers in by.
    QList<Answered> answered;
    answered.reserve(state.fresh.size());
    for (const qsizetype i : std::as_const(state.fresh))
        answered.append({i, state.answers[size_t(i)], std::move(state.links[size_t(i)])});
    state.taken += state.fresh.size();
    state.fresh.clear();
    return answered;
}

} // namespace shell
