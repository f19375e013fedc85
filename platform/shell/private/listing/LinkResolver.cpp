#include <listing/LinkResolver.h>

#include <host/ThreadBudget.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <vector>

namespace shell {

namespace {

using Clock = std::chrono::steady_clock;
// How often a waiting asker looks at its job's cancel flag and at the helper's progress.
constexpr auto pollInterval = std::chrono::milliseconds(50);

bool holdsSubfolderThrough(int dirFd, const char* name)
{
    const HostDirectory target = HostDirectory::openChild(dirFd, name);
    return target.isOpen() && holdsDirectory(target.fd(), nullptr);
}

// Whether a link leads to a directory, to something else, or nowhere. Can block on a hung
// mount: for the helper only.
LinkResolver::Answer linkTarget(int dirFd, const char* name)
{
    struct stat target;
    if (fstatat(dirFd, name, &target, 0) == 0)
        return S_ISDIR(target.st_mode) ? LinkResolver::Answer::Yes : LinkResolver::Answer::No;
    return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? LinkResolver::Answer::Missing
                                                                 : LinkResolver::Answer::No;
}

LinkResolver::Answer answerAbout(int dirFd, LinkResolver::Question question, const char* name)
{
    try {
        if (question == LinkResolver::Question::LeadsToDirectory)
            return linkTarget(dirFd, name);
        return holdsSubfolderThrough(dirFd, name) ? LinkResolver::Answer::Yes
                                                  : LinkResolver::Answer::No;
    } catch (const std::bad_alloc&) {
        return LinkResolver::Answer::Unanswered; // no memory to find it out
    }
}

} // namespace

// What an asker and its helper share; the helper co-owns it, so a helper stuck in a call
// never touches the asker's frame.
struct LinkResolver::Call {
    std::mutex mutex;
    std::condition_variable work;     // names were given, or stop
    std::condition_variable answered; // the last name was answered
    // Everything below: guarded by mutex.
    std::shared_ptr<const HostDirectory> directory; // the helper's own descriptor
    dev_t device = 0;                               // of directory
    ino_t inode = 0;
    Question question = Question::LeadsToDirectory;
    QList<QByteArray> names;
    QList<Answer> answers;
    qsizetype done = 0; // names answered so far
    bool busy = false;  // the helper is in a call about names[done], outside the lock
    bool stop = false;
    bool exited = false;
};

// The helpers left behind in a call that did not return in time. Process-wide.
struct LinkResolver::Stranded {
    std::mutex mutex;
    std::vector<std::pair<std::thread, std::shared_ptr<Call>>> helpers; // guarded by mutex

    static Stranded& instance()
    {
        static Stranded stranded;
        return stranded;
    }

    ~Stranded()
    {
        std::lock_guard lock(mutex);
        joinReturnedLocked();
        for (auto& helper : helpers)
            helper.first.detach(); // still in its call; it co-owns all it touches
    }

    void joinReturnedLocked()
    {
        std::erase_if(helpers, [](std::pair<std::thread, std::shared_ptr<Call>>& helper) {
            {
                std::lock_guard lock(helper.second->mutex);
                if (!helper.second->exited)
                    return false;
            }
            helper.first.join(); // it has set exited as its last step
            return true;
        });
    }

    bool isStuckOnLocked(dev_t device, ino_t inode, const QByteArray& name)
    {
        for (const auto& helper : helpers) {
            Call& call = *helper.second;
            std::lock_guard lock(call.mutex);
            if (call.busy && call.device == device && call.inode == inode &&
                call.names.at(call.done) == name)
                return true;
        }
        return false;
    }
};

LinkResolver::~LinkResolver()
{
    if (m_call)
        strand();
}

int LinkResolver::ask(const HostDirectory& directory, Question question,
                      const QList<QByteArray>& names, const std::atomic<bool>* cancelled,
                      QList<Answer>* answers)
{
    const auto began = Clock::now();
    answers->fill(Answer::Unanswered, names.size());
    struct stat st;
    if (fstat(directory.fd(), &st) != 0)
        return errno;
    QList<QByteArray> asked;
    QList<qsizetype> positions; // of asked in names
    {
        Stranded& stranded = Stranded::instance();
        std::lock_guard lock(stranded.mutex);
        stranded.joinReturnedLocked();
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (stranded.helpers.empty() ||
                !stranded.isStuckOnLocked(st.st_dev, st.st_ino, names.at(i))) {
                asked.append(names.at(i));
                positions.append(i);
            }
        }
    }
    if (asked.isEmpty())
        return 0;
    HostDirectory own = directory.duplicate();
    if (!own.isOpen())
        return own.error();
    const auto shared = std::make_shared<const HostDirectory>(std::move(own));
    // Each round asks the names left; one that stalls strands its helper on one name, and the
    // names after it go to a new helper while time is left.
    qsizetype from = 0;
    while (from < asked.size()) {
        if (!m_call) {
            if (strandedCount() >= maxStranded)
                break;
            auto call = std::make_shared<Call>();
            m_helper = ThreadBudget::instance().start([call] { help(call); });
            if (!m_helper.joinable()) {
                // No thread to be had: the names are answered here, without a bound.
                for (qsizetype i = from; i < asked.size() && !(cancelled && *cancelled); ++i)
                    (*answers)[positions.at(i)] =
                        answerAbout(shared->fd(), question, asked.at(i).constData());
                break;
            }
            m_call = std::move(call);
        }
        Call& call = *m_call;
        std::unique_lock lock(call.mutex);
        call.directory = shared;
        call.device = st.st_dev;
        call.inode = st.st_ino;
        call.question = question;
        call.names = asked.mid(from);
        call.answers.fill(Answer::Unanswered, call.names.size());
        call.done = 0;
        call.work.notify_one();
        auto progress = Clock::now();
        qsizetype seen = 0;
        while (call.done < call.names.size() && !(cancelled && *cancelled)) {
            const auto now = Clock::now();
            if (call.done > seen) {
                seen = call.done;
                progress = now;
            } else if (now - progress >= stallLimit) {
                break;
            }
            call.answered.wait_until(lock, std::min(progress + stallLimit, now + pollInterval));
        }
        for (qsizetype i = 0; i < call.done; ++i)
            (*answers)[positions.at(from + i)] = call.answers.at(i);
        const qsizetype done = call.done;
        const bool complete = done == call.names.size();
        lock.unlock();
        if (complete)
            break;
        strand();
        from += done + 1; // past the name it is stuck on
        if ((cancelled && *cancelled) || Clock::now() - began >= askLimit)
            break;
    }
    return 0;
}

void LinkResolver::strand()
{
    bool busy = false;
    {
        std::lock_guard lock(m_call->mutex);
        m_call->stop = true;
        busy = m_call->busy;
        m_call->work.notify_all();
    }
    if (busy) {
        Stranded& stranded = Stranded::instance();
        std::lock_guard lock(stranded.mutex);
        stranded.helpers.emplace_back(std::move(m_helper), std::move(m_call));
    } else {
        m_helper.join(); // idle: it sees stop at once
    }
    m_call.reset();
}

int LinkResolver::strandedCount()
{
    Stranded& stranded = Stranded::instance();
    std::lock_guard lock(stranded.mutex);
    stranded.joinReturnedLocked();
    return int(stranded.helpers.size());
}

void LinkResolver::help(std::shared_ptr<Call> call)
{
    std::unique_lock lock(call->mutex);
    for (;;) {
        call->work.wait(lock, [&] { return call->stop || call->done < call->names.size(); });
        if (call->stop)
            break;
        // Its own references: the asker may give up on this call while it is stuck.
        const std::shared_ptr<const HostDirectory> directory = call->directory;
        const QByteArray name = call->names.at(call->done);
        const Question question = call->question;
        call->busy = true;
        lock.unlock();
        const Answer answer = answerAbout(directory->fd(), question, name.constData());
        lock.lock();
        call->busy = false;
        if (call->stop)
            break;
        call->answers[call->done++] = answer;
        // The asker looks at the progress now and then; waking it for each answer of a
        // long list would cost more than the answers.
        if (call->done == call->names.size())
            call->answered.notify_all();
    }
    call->exited = true;
}

} // namespace shell
