#pragma once

#include <verbs/FileOperationRelay.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace shell {

// What a FileOperation (GUI thread) and its thread share; both own it.
struct FileOperationState {
    enum class Question { None, Conflict, Error };

    std::shared_ptr<FileOperationRelay> relay;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> ended{false}; // the thread has left everything it called

    std::mutex mutex;
    std::condition_variable answered; // an answer came, or the operation was cancelled
    Question asking = Question::None; // guarded by mutex
    bool hasAnswer = false;           // guarded by mutex
    int answer = 0;                   // guarded by mutex: a ConflictAnswer or ErrorAnswer
    bool forAll = false;              // guarded by mutex

    // GUI thread: answers the pending question of that kind, if any.
    void give(Question question, int value, bool all)
    {
        std::lock_guard lock(mutex);
        if (asking != question || hasAnswer)
            return;
        hasAnswer = true;
        answer = value;
        forAll = all;
        answered.notify_all();
    }
    void cancel()
    {
        cancelled = true;
        std::lock_guard lock(mutex);
        answered.notify_all();
    }
    // The operation's thread: marks a question as asked before it is emitted.
    void beginAsking(Question question)
    {
        std::lock_guard lock(mutex);
        asking = question;
        hasAnswer = false;
    }
    // The operation's thread: waits for the answer; false when cancelled instead.
    bool waitForAnswer(int* value, bool* all)
    {
        std::unique_lock lock(mutex);
        answered.wait(lock, [this] { return hasAnswer || cancelled; });
        asking = Question::None;
        if (!hasAnswer)
            return false;
        *value = answer;
        *all = forAll;
        return true;
    }
};

} // namespace shell
