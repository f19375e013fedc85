#include <drives/NamespaceStartup.h>

#include <drives/HostStorage.h>
#include <host/JobReport.h>
#include <host/ThreadBudget.h>
#include <host/UserDirectories.h>
#include <host/WorkerPool.h>
#include <names/DescriptionReader.h>
#include <shell/ShellError.h>

#include <QFile>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace shell {

using Clock = std::chrono::steady_clock;

// One read of start-up on a worker. The worker and the waiting thread co-own it, so a
// read that stays stuck in a hung system call after start-up went on writes only here.
template <typename Result> struct StartupReading {
    using Late = std::function<void(const std::optional<Result>& result, const QString& error)>;

    std::mutex mutex;
    std::condition_variable ended;
    bool begun = false;           // guarded by mutex
    bool abandoned = false;       // guarded by mutex: given up on before it began
    bool finished = false;        // guarded by mutex
    std::optional<Result> result; // guarded by mutex: its answer
    QString error;                // guarded by mutex: why it failed, when it did
    Late late;                    // guarded by mutex: told of an answer past the bound
};

namespace {

// The threads of start-up. Made once, ended with the process: a read stuck in a hung
// mount must not hold up start-up while a pool of its own waits to join it.
WorkerPool& startupPool()
{
    static WorkerPool pool(4, 16);
    return pool;
}

template <typename Result, typename Work>
std::shared_ptr<StartupReading<Result>> startReading(Work work)
{
    auto reading = std::make_shared<StartupReading<Result>>();
    auto read = [reading, work = std::move(work)]() mutable {
        {
            std::lock_guard lock(reading->mutex);
            if (reading->abandoned || reading->begun)
                return;
            reading->begun = true;
        }
        std::optional<Result> result;
        QString error;
        // Nothing may leave a worker's task: a failure travels as the reading's error.
        try {
            result = work();
        } catch (const ShellError& failure) {
            error = failure.message();
        } catch (const std::exception& failure) {
            error = QString::fromLocal8Bit(failure.what());
        }
        typename StartupReading<Result>::Late late;
        {
            std::lock_guard lock(reading->mutex);
            reading->result = result;
            reading->error = error;
            reading->finished = true;
            late = std::move(reading->late);
            reading->ended.notify_all();
        }
        if (late)
            late(result, error);
    };
    // Without a thread to be had the read waits in the queue; start-up, which comes before
    // any window, reads it here instead, and the queued one then does nothing.
    if (!startupPool().run(read))
        read();
    return reading;
}

struct Outcome {
    bool finished = false;
    bool begun = false;
    QString error;
};

// Waits for a reading until deadline; one that has not begun by then never will.
template <typename Result>
Outcome waitFor(StartupReading<Result>& reading, Clock::time_point deadline,
                std::optional<Result>* result = nullptr)
{
    std::unique_lock lock(reading.mutex);
    while (!reading.finished) {
        const auto now = Clock::now();
        if (now >= deadline)
            break;
        // Wakes now and then so that a pool whose threads are all stuck gets another one.
        reading.ended.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(50)));
        if (!reading.finished) {
            lock.unlock();
            startupPool().rebalance();
            lock.lock();
        }
    }
    if (!reading.begun)
        reading.abandoned = true;
    if (reading.finished && result)
        *result = reading.result;
    return Outcome{reading.finished, reading.begun, reading.error};
}

} // namespace

// The lookups of the described paths. A few checker threads take the paths in turn; one
// stuck on a hung path keeps an answer from that path only, and when every checker has
// been on its path for a while another starts for the paths after, up to a limit. The
// checkers and the waiting thread co-own it, so a checker left behind in a hung call
// writes only here, and ends when its call returns.
struct PathLookups : std::enable_shared_from_this<PathLookups> {
    explicit PathLookups(std::vector<QByteArray> hostPaths)
        : paths(std::move(hostPaths)), answers(paths.size())
    {
    }

    static constexpr size_t firstCheckers = 4;
    static constexpr size_t maxCheckers = 16;
    static constexpr auto stallAfter = std::chrono::milliseconds(100);

    const std::vector<QByteArray> paths;
    std::mutex mutex;
    std::condition_variable progress;
    std::vector<std::optional<PathAnswer>> answers; // guarded by mutex
    size_t next = 0;                                // guarded by mutex: the first path not taken
    size_t answered = 0;                            // guarded by mutex
    std::vector<Clock::time_point> busySince;       // guarded by mutex: per checker, since
                                                    // when it waits on its path; max() idle

    static std::shared_ptr<PathLookups> start(std::vector<QByteArray> hostPaths)
    {
        auto lookups = std::make_shared<PathLookups>(std::move(hostPaths));
        std::lock_guard lock(lookups->mutex);
        for (size_t i = 0; i < std::min(firstCheckers, lookups->paths.size()); ++i)
            lookups->startCheckerLocked();
        return lookups;
    }

    void startCheckerLocked()
    {
        const size_t checker = busySince.size();
        busySince.push_back(Clock::time_point::max());
        std::thread thread = ThreadBudget::instance().start(
            [self = shared_from_this(), checker] { self->check(checker); });
        if (thread.joinable())
            thread.detach();
        else
            busySince.pop_back(); // the waiting thread looks up what no checker takes
    }

    void check(size_t checker)
    {
        std::unique_lock lock(mutex);
        while (next < paths.size()) {
            const size_t index = next++;
            busySince[checker] = Clock::now();
            lock.unlock();
            const PathAnswer answer = lookUpDescribedPath(paths[index]);
            lock.lock();
            answers[index] = answer;
            ++answered;
            progress.notify_all();
        }
        busySince[checker] = Clock::time_point::max();
    }

    // Waits until every path has answered or deadline has passed.
    std::vector<std::optional<PathAnswer>> wait(Clock::time_point deadline)
    {
        std::unique_lock lock(mutex);
        while (answered < paths.size()) {
            if (busySince.empty() && next < paths.size()) {
                const size_t index = next++;
                lock.unlock();
                const PathAnswer answer = lookUpDescribedPath(paths[index]);
                lock.lock();
                answers[index] = answer;
                ++answered;
                continue;
            }
            const auto now = Clock::now();
            if (now >= deadline)
                break;
            progress.wait_until(lock, std::min(deadline, now + stallAfter));
            const auto stalled = Clock::now() - stallAfter;
            if (next < paths.size() && busySince.size() < maxCheckers &&
                std::all_of(busySince.cbegin(), busySince.cend(),
                            [stalled](Clock::time_point since) { return since <= stalled; }))
                startCheckerLocked();
        }
        return answers;
    }
};

NamespaceStartup::HostReaders NamespaceStartup::hostReaders()
{
    return {[] { return assignDriveLetters(readHostStorage()); }, &userDatabaseHomeDirectory};
}

NamespaceStartup::NamespaceStartup(std::chrono::milliseconds bound, HostReaders readers)
    : m_bound(bound)
{
    const auto deadline = Clock::now() + bound;
    const QString fileName = qEnvironmentVariable("SHELLBENCH_NAMESPACE");
    if (fileName.isEmpty()) {
        readHostParts(deadline, readers);
        return;
    }
    auto reading = startReading<QByteArray>([fileName] { return readDescriptionFile(fileName); });
    std::optional<QByteArray> text;
    const Outcome outcome = waitFor(*reading, deadline, &text);
    if (!outcome.finished)
        throw ShellError(QStringLiteral("Cannot read the namespace description \"%1\": "
                                        "it did not answer within %2 seconds.")
                             .arg(fileName, seconds()),
                         ShellError::Reason::NotResponding);
    if (!outcome.error.isEmpty())
        throw ShellError(outcome.error);
    // Read here, not on a worker: it asks nothing of the host, and a text that takes long
    // to read is large, not late.
    QVector<DescribedPath> paths;
    m_description = parseDescribedNamespace(*text, fileName, &paths);
    std::vector<QByteArray> hostPaths;
    for (const DescribedPath& path : std::as_const(paths))
        hostPaths.push_back(path.hostPath);
    const auto lookups = PathLookups::start(std::move(hostPaths));
    readHostParts(deadline, readers);
    const std::vector<std::optional<PathAnswer>> answers = lookups->wait(deadline);
    // A path that has not answered is kept: what stands on it is shown as not answering,
    // as a drive that hangs later is, and the rest of the namespace is usable meanwhile.
    QStringList unanswered;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (answers[size_t(i)])
            checkDescribedPath(fileName, paths[i], *answers[size_t(i)]);
        else
            unanswered << QStringLiteral("%1 (\"%2\")").arg(paths[i].what, paths[i].written);
    }
    if (unanswered.isEmpty())
        return;
    const bool one = unanswered.size() == 1;
    constexpr qsizetype named = 5;
    const qsizetype unnamed = unanswered.size() > named + 1 ? unanswered.size() - named : 0;
    if (unnamed > 0) {
        unanswered.resize(named);
        unanswered << QStringLiteral("%1 more").arg(unnamed);
    }
    const QString last = unanswered.takeLast();
    QString list = unanswered.isEmpty()
                       ? last
                       : unanswered.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    list[0] = list[0].toUpper();
    m_pathsNotice =
        QStringLiteral("%1 did not answer within %2 seconds at start-up. %3 shown "
                       "as not answering until %4.")
            .arg(list, seconds(), one ? QStringLiteral("It is") : QStringLiteral("They are"),
                 one ? QStringLiteral("it does") : QStringLiteral("they do"));
}

NamespaceStartup::~NamespaceStartup() = default;

void NamespaceStartup::readHostParts(Clock::time_point deadline, const HostReaders& readers)
{
    // Started first: the longest read, and one that needs nothing of the others.
    std::shared_ptr<StartupReading<HostDrives>> drives;
    if (!m_description.drivesGiven)
        drives = startReading<HostDrives>(readers.drives);

    // The host's home is needed for a home or desktop the description does not give (a
    // described home is not where the host's desktop default lies).
    const bool homeGiven = !m_description.home.isEmpty();
    const bool desktopGiven = !m_description.desktop.isEmpty();
    QByteArray hostHome = qgetenv("HOME");
    bool homeAnswered = true;
    if (hostHome.isEmpty() && !(homeGiven && desktopGiven)) {
        std::optional<QByteArray> answer;
        waitFor(*startReading<QByteArray>(readers.userDatabaseHome), deadline, &answer);
        homeAnswered = answer.has_value();
        hostHome = answer.value_or(QByteArray("/"));
    }
    if (!homeGiven)
        m_description.home = hostHome;
    if (!desktopGiven) {
        m_description.desktop = defaultDesktopDirectory(hostHome);
        const bool fromUserDirs = !qgetenv("XDG_DESKTOP_DIR").startsWith('/');
        if (homeAnswered && fromUserDirs) {
            std::optional<QByteArray> answer;
            waitFor(
                *startReading<QByteArray>([hostHome] { return hostDesktopDirectory(hostHome); }),
                deadline, &answer);
            if (answer)
                m_description.desktop = *answer;
            else
                m_directoryNotices
                    << QStringLiteral("Showing the desktop from \"%1\": \"%2\" did not "
                                      "answer within %3 seconds.")
                           .arg(QFile::decodeName(m_description.desktop),
                                QFile::decodeName(userDirsFileName(hostHome)), seconds());
        }
        // A new account, or root, often has no desktop directory (nothing made it yet).
        std::optional<bool> found;
        waitFor(*startReading<bool>(
                    [desktop = m_description.desktop] { return desktopDirectoryExists(desktop); }),
                deadline, &found);
        m_desktopFound = found.value_or(true);
    }
    if (!homeAnswered) {
        QStringList shown;
        if (!homeGiven)
            shown << QStringLiteral("the home folder from \"%1\"")
                         .arg(QFile::decodeName(m_description.home));
        if (!desktopGiven)
            shown << QStringLiteral("the desktop from \"%1\"")
                         .arg(QFile::decodeName(m_description.desktop));
        m_directoryNotices << QStringLiteral("Showing %1: $HOME is not set and the user database "
                                             "did not answer within %2 seconds.")
                                  .arg(shown.join(QStringLiteral(" and ")), seconds());
    }

    if (!drives)
        return;
    std::optional<HostDrives> host;
    const Outcome outcome = waitFor(*drives, deadline, &host);
    if (!outcome.finished) {
        m_lateDrives = drives;
        m_drivesNotice = QStringLiteral("Cannot read the drives: the host has not answered within "
                                        "%1 seconds of start-up. The drives and network shares "
                                        "are shown when it answers.")
                             .arg(seconds());
        return;
    }
    if (!outcome.error.isEmpty())
        throw ShellError(outcome.error);
    m_description.drives = std::move(host->drives);
    if (!m_description.sharesGiven)
        m_description.shares = std::move(host->shares);
}

bool NamespaceStartup::forwardLateDrives(const std::shared_ptr<ReportRelay>& relay, quint64 reading)
{
    if (!m_lateDrives)
        return false;
    std::optional<QVector<ShareDescription>> shares;
    if (m_description.sharesGiven)
        shares = m_description.shares;
    StartupReading<HostDrives>::Late late =
        [relay, reading, shares](const std::optional<HostDrives>& drives, const QString& error) {
            DriveReport report;
            report.reading = reading;
            if (drives) {
                report.drives = *drives;
                if (shares)
                    report.drives.shares = *shares;
            } else {
                report.message = error;
            }
            emit relay->drivesRead(report);
        };
    std::unique_lock lock(m_lateDrives->mutex);
    if (m_lateDrives->abandoned)
        return false;
    if (!m_lateDrives->finished) {
        m_lateDrives->late = std::move(late);
        return true;
    }
    // It answered between the bound and now: the relay's connection is queued all the same.
    const std::optional<HostDrives> result = m_lateDrives->result;
    const QString error = m_lateDrives->error;
    lock.unlock();
    late(result, error);
    return true;
}

QString NamespaceStartup::seconds() const
{
    return QString::number(double(m_bound.count()) / 1000.0);
}

} // namespace shell
