#pragma once

#include <host/HostDirectory.h>

#include <QByteArray>
#include <QList>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace shell {

// Answers the questions that follow symbolic links (does a link lead to a directory, does
// the directory it leads to hold one) on a helper thread of its own, so that a link into a
// hung mount holds its asker back for a bounded time only, and the asker goes on without
// that answer. One object per job, used by the job's thread only; its helper is started at
// the first question, so a folder without links costs nothing.
//
// A helper that stops answering is left behind: it co-owns its own descriptor of the
// directory and its own copies of the names, answers nothing more once its call returns,
// and is joined then (or detached at exit while still stuck). While it is stuck on a link,
// later questions about that same link are not asked again but left unanswered at once, so
// every refresh of a folder with a dead link neither waits nor strands another thread; and
// past maxStranded stranded helpers no new one is started: questions stay unanswered until
// some return. The helpers never touch the pool, so dead links cannot use up its threads.
// When no thread can be had (ThreadBudget), the asker answers in place, without a bound.
class LinkResolver {
public:
    enum class Question : unsigned char {
        LeadsToDirectory, // the name is a link; does it lead to a directory
        HoldsSubfolder,   // the name is a link; does the directory it leads to hold one
    };
    // Missing: the link leads nowhere (LeadsToDirectory only; No for the other question).
    enum class Answer : unsigned char { Unanswered, Yes, No, Missing };

    // No answer for this long means the helper is stuck in a call that may never return.
    static constexpr auto stallLimit = std::chrono::milliseconds(1000);
    // After a stall, the names left are asked again on a new helper only this long after
    // the question began.
    static constexpr auto askLimit = std::chrono::milliseconds(2000);
    static constexpr int maxStranded = 16;

    LinkResolver() = default;
    // Stops the helper: joins it when it is idle, else leaves it behind as stranded.
    ~LinkResolver();
    LinkResolver(const LinkResolver&) = delete;
    LinkResolver& operator=(const LinkResolver&) = delete;

    // Asks question about each name relative to directory and fills answers, one per name,
    // in order. Waits while answers come: a helper that gives none for stallLimit is left
    // behind, stranded on its name, and the names after it go to a new helper unless
    // askLimit has passed since the question began or *cancelled is set. Names left over,
    // and those a stranded helper is stuck on, are Unanswered. Returns 0, or the errno that
    // kept it from asking.
    int ask(const HostDirectory& directory, Question question, const QList<QByteArray>& names,
            const std::atomic<bool>* cancelled, QList<Answer>* answers);

    // How many helpers are stranded in the process now (those that have returned are joined
    // first). For tests.
    static int strandedCount();

private:
    struct Call;
    struct Stranded;
    static void help(std::shared_ptr<Call> call);
    void strand();

    std::shared_ptr<Call> m_call; // shared with m_helper; null until the first question
    std::thread m_helper;
};

} // namespace shell
