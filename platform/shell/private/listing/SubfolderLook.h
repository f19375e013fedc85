#pragma once

#include <host/HostDirectory.h>

#include <QByteArray>
#include <QList>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

namespace shell {

// Looks into many child folders of one directory at once, each until its first subfolder,
// on helper threads of its own (up to maxThreads), so that a folder of thousands of folders
// is not checked one folder after another. Names may be handed over in parts while the
// directory is still being read (add, then close when no more come); helpers start as
// names come. The helpers co-own what they read (their own descriptor of the directory and
// the names), so the asker may leave them behind: one stuck on a hung mount holds back only
// the child it is in, and ends when its call returns. Used by one asking thread; the
// helpers are not the worker pool's threads. When no helper can be had (ThreadBudget),
// the asker looks into the names itself while it takes the answers.
class SubfolderLook {
public:
    // Unreadable: the child could not be opened because the user may not read it.
    enum class Answer { Pending, None, Found, LinksOnly, Unreadable };
    static constexpr int maxThreads = 8;

    // Starts looking into directory/name for each name (none is followed if it is a link).
    SubfolderLook(const HostDirectory& directory, QList<QByteArray> names,
                  std::shared_ptr<std::atomic<bool>> cancelled);
    // Looks into nothing until names are added.
    SubfolderLook(const HostDirectory& directory, std::shared_ptr<std::atomic<bool>> cancelled);
    SubfolderLook(const SubfolderLook&) = delete;
    SubfolderLook& operator=(const SubfolderLook&) = delete;
    ~SubfolderLook();

    // More names to look into; their places in names follow those added before.
    void add(QList<QByteArray> names);
    // No more names come.
    void close();
    // How many names have been added.
    qsizetype size() const;

    struct Answered {
        qsizetype index; // in names
        Answer answer;
        QList<QByteArray> links; // with LinksOnly: the child holds no directory, only these
    };
    // Waits until answers have come that were not taken yet, or until `until`, and returns
    // them in the order they came (none when the wait ran out); nullopt once the look is
    // closed and every answer was taken, or the job is cancelled. A child stuck on a hung
    // mount holds back only its own answer.
    std::optional<QList<Answered>> takeAnswered(std::chrono::steady_clock::time_point until);

    // Whether names wait that no helper will look into (none could be started).
    bool helperless() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace shell
