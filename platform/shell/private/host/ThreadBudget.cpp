#include <host/ThreadBudget.h>

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

constexpr int unbounded = INT_MAX / 2;
std::atomic<bool> refusedForTests{false};

// The threads of uid in every process the host shows (a task directory's link count is
// two more than the process's threads). A process of another effective user is not seen
// as the user's; what cannot be read is not counted.
int userThreads(uid_t uid)
{
    DIR* proc = opendir("/proc");
    if (!proc)
        return 0;
    int threads = 0;
    const int procFd = dirfd(proc);
    while (const dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        struct stat st;
        if (fstatat(procFd, entry->d_name, &st, 0) != 0 || st.st_uid != uid)
            continue;
        char task[NAME_MAX + 8];
        snprintf(task, sizeof task, "%s/task", entry->d_name);
        if (fstatat(procFd, task, &st, 0) == 0 && st.st_nlink > 2)
            threads += int(st.st_nlink - 2);
        else
            ++threads;
    }
    closedir(proc);
    return threads;
}

} // namespace

ThreadBudget::ThreadBudget() : m_room(unbounded)
{
    const int ideal = QThread::idealThreadCount();
    m_workPool = ideal;
    rlimit limit{};
    if (getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || getuid() == 0)
        return;
    m_bounded = true;
    const long bound = long(std::min<rlim_t>(limit.rlim_cur, unbounded));
    long room = bound - userThreads(getuid()) - toolkitReserve;
    // A pool makes one thread whatever its bound: that one is always counted.
    const int painting = int(std::clamp<long>(room / 4, 1, ideal));
    m_workPool = int(std::clamp<long>(room / 4, 1, ideal));
    QThreadPool::globalInstance()->setMaxThreadCount(painting);
    room -= painting + m_workPool + firstWorkers;
    m_room = int(std::max<long>(room, 0));
}

ThreadBudget& ThreadBudget::instance()
{
    // Never destroyed: a thread left behind in a hung call gives its place back at any time,
    // even while the process exits.
    static ThreadBudget* budget = new ThreadBudget;
    return *budget;
}

bool ThreadBudget::take()
{
    if (refused())
        return false;
    int room = m_room.load(std::memory_order_relaxed);
    while (room > 0) {
        if (m_room.compare_exchange_weak(room, room - 1, std::memory_order_relaxed))
            return true;
    }
    return false;
}

void ThreadBudget::giveBack()
{
    m_room.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard lock(m_watchMutex);
    for (const auto& [id, watcher] : m_watchers)
        watcher();
}

int ThreadBudget::watchRoom(std::function<void()> watcher)
{
    std::lock_guard lock(m_watchMutex);
    m_watchers.emplace_back(m_nextWatcher, std::move(watcher));
    return m_nextWatcher++;
}

void ThreadBudget::unwatchRoom(int id)
{
    std::lock_guard lock(m_watchMutex);
    std::erase_if(m_watchers, [id](const auto& watcher) { return watcher.first == id; });
}

bool ThreadBudget::refused()
{
    return refusedForTests.load(std::memory_order_relaxed);
}

void ThreadBudget::refuseForTests(bool refuse)
{
    refusedForTests = refuse;
}

} // namespace shell
