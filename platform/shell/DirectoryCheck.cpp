/*
 * Finds out on a pool thread whether a target can be entered, while a timer on the object's own
 * thread watches for a host call that does not return. The job starts in the constructor, opens
 * the root, walks down the segments and sends one answer through the relay to answered(), which
 * emits entered() or failed(). Meanwhile watchProgress() reads the shared start time of the
 * current call and emits notAnswering() once that call outlasts the bound. An answer that comes
 * later is still reported.
 */
#include <shell/DirectoryCheck.h>

#include <drives/HostDrives.h>
#include <host/HostDirectory.h>
#include <host/JobReport.h>
#include <host/WorkerPool.h>

#include <atomic>
#include <cerrno>

namespace shell {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

ShellError enterError(const QString& pathName, int error)
{
    return ShellError::fromErrno(QStringLiteral("Cannot open"), pathName, error);
}

ShellError enterNotAnswering(const QString& pathName)
{
    return ShellError(
        QStringLiteral("Cannot open \"%1\": the drive is not responding").arg(pathName),
        ShellError::Reason::NotResponding);
}

struct DirectoryCheck::Progress {
    // When the call on the host under way began (Clock ticks), 0 between calls and after.
    std::atomic<Clock::rep> callBegan{0};
};

DirectoryCheck::DirectoryCheck(WorkerPool& pool, Target target, std::chrono::milliseconds bound,
                               QObject* parent)
    : QObject(parent), m_target(std::move(target)), m_bound(bound),
      m_progress(std::make_shared<Progress>()), m_relay(std::make_shared<ReportRelay>())
{
    // The relay's signal is emitted on the pool's thread; queuing brings the slot to this object's
    // thread.
    connect(m_relay.get(), &ReportRelay::directoryChecked, this, &DirectoryCheck::answered,
            Qt::QueuedConnection);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &DirectoryCheck::watchProgress);
    m_timer.start(m_bound);
    // Captures copies and shared pointers but not this, so the job can outlive the object when a
    // call hangs.
    pool.run([progress = m_progress, relay = m_relay, root = m_target.root,
              segments = m_target.segments, device = m_target.device] {
        // Each call says when it began, so that the GUI thread can tell a call that does not
        // return from a slow drive that answers every call.
        const auto call = [&](auto&& work) {
            progress->callBegan = Clock::now().time_since_epoch().count();
            auto result = work();
            progress->callBegan = 0;
            return result;
        };
        const auto answer = [&](int error, bool isFile) {
            emit relay->directoryChecked(error, isFile);
        };
        // Asked only if a device is named, and before the root is opened: an empty drive answers
        // ENOMEDIUM.
        if (!device.isEmpty() && !call([&] { return hasMedium(device); }))
            return answer(ENOMEDIUM, false);
        HostDirectory directory = call([&] { return HostDirectory::open(root, {}); });
        if (!directory.isOpen())
            return answer(directory.error(), false);
        // Each segment is opened relative to the directory before it. Without segments the root
        // itself is the answer.
        for (qsizetype i = 0; i < segments.size(); ++i) {
            HostDirectory next = call([&] {
                return HostDirectory::openChild(directory.fd(), segments.at(i).constData());
            });
            if (next.isOpen()) {
                directory = std::move(next);
                continue;
            }
            // The last segment may be a file: its directory is entered and the file chosen.
            if (next.error() == ENOTDIR && i == segments.size() - 1) {
                // Filled by statEntry() and read only if that returned 0. For a/b/c where b is a
                // file, this branch is not taken and ENOTDIR is the answer.
                EntryKind kind;
                const int error = call(
                    [&] { return statEntry(directory.fd(), segments.at(i).constData(), &kind); });
                if (error == 0 && !kind.isFolder)
                    return answer(0, true);
            }
            return answer(next.error(), false);
        }
        answer(0, false);
    });
}

DirectoryCheck::~DirectoryCheck() = default;

void DirectoryCheck::watchProgress()
{
    // Read once, since the worker may set it to 0 between the test and the subtraction.
    const Clock::rep began = m_progress->callBegan;
    const auto waited = began == 0 ? Clock::duration::zero()
                                   : Clock::now() - Clock::time_point(Clock::duration(began));
    if (waited < m_bound) {
        // With a bound of 2000 ms and a call 500 ms old, the next look is in 1501 ms. The extra
        // millisecond makes up for the cast rounding down, which would wake the timer just too
        // early.
        m_timer.start(std::chrono::duration_cast<std::chrono::milliseconds>(m_bound - waited) +
                      std::chrono::milliseconds(1));
        return;
    }
    // The single-shot timer is not started again from here, so this is said at most once.
    m_notAnsweringSaid = true;
    emit notAnswering(enterNotAnswering(m_target.pathName).message());
}

void DirectoryCheck::answered(int error, bool isFile)
{
    // Once there is an answer, the drive must not be reported as silent.
    m_timer.stop();
    if (error == 0 && isFile) {
        // For a file, the folder entered is its parent, and the name tells which entry to choose.
        emit entered(m_target.directory.parent(), m_target.fileName);
        return;
    }
    if (error == 0) {
        emit entered(m_target.directory, QString());
        return;
    }
    emit failed(enterError(m_target.pathName, error).message());
}

} // namespace shell
