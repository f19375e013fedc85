#pragma once

#include <drives/HostDrives.h>
#include <shell/NamespaceDescription.h>

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

namespace shell {

class ReportRelay;
template <typename Result> struct StartupReading;

// What the process's namespace stands on, read when it is made: the SHELLBENCH_NAMESPACE
// file or the host's drives, shares, home and desktop. Every read runs on a worker and the
// caller waits at most one bound in all, so that a hung mount (HOME on a dead network
// server, a stuck FUSE daemon) never keeps the first window from showing. What answers in
// time is used; past the bound start-up goes on with what needs no host access (no drives
// yet, $HOME, home/Desktop) and says what did not answer. GUI thread only; a reading left
// behind co-owns its own state and, once forwarded, the relay it answers through.
class NamespaceStartup {
public:
    static constexpr std::chrono::milliseconds defaultBound{1500};

    // How the host is asked, on a worker; tests give their own.
    struct HostReaders {
        std::function<HostDrives()> drives;           // throws ShellError to fail
        std::function<QByteArray()> userDatabaseHome; // the password entry's home
    };
    static HostReaders hostReaders();

    // Reads the SHELLBENCH_NAMESPACE file when it is set, else the host, waiting at most
    // bound. Throws ShellError for a faulty description, a description file that did not
    // answer in time, and a mount table that could not be read.
    explicit NamespaceStartup(std::chrono::milliseconds bound = defaultBound,
                              HostReaders readers = hostReaders());
    ~NamespaceStartup();
    NamespaceStartup(const NamespaceStartup&) = delete;
    NamespaceStartup& operator=(const NamespaceStartup&) = delete;

    const NamespaceDescription& description() const { return m_description; }
    // The host's drives did not answer in time: the description has none yet (and only
    // the described shares), and drivesNotice() says so.
    bool drivesLate() const { return m_lateDrives != nullptr; }
    const QString& drivesNotice() const { return m_drivesNotice; }
    // What stands in for a home or desktop directory that did not answer, one message each.
    const QStringList& directoryNotices() const { return m_directoryNotices; }
    // The desktop directory was there at start-up; also true when its check did not answer
    // in time (the desktop's listing then finds out).
    bool desktopFound() const { return m_desktopFound; }
    // The described paths that did not answer in time, in one message, or empty. They are
    // kept as described: what stands on them is shown as not answering until they do.
    const QString& pathsNotice() const { return m_pathsNotice; }

    // Hands the late reading of the drives on: when it answers, its drives (with the
    // described shares in place of the host's) reach relay as the DriveReport numbered
    // reading, from whichever thread it ends on. False when the reading never began (every
    // start-up thread was stuck), so that the caller reads the drives itself.
    bool forwardLateDrives(const std::shared_ptr<ReportRelay>& relay, quint64 reading);

private:
    void readHostParts(std::chrono::steady_clock::time_point deadline, const HostReaders& readers);
    QString seconds() const;

    std::chrono::milliseconds m_bound;
    NamespaceDescription m_description;
    std::shared_ptr<StartupReading<HostDrives>> m_lateDrives;
    QString m_drivesNotice;
    QStringList m_directoryNotices;
    bool m_desktopFound = true;
    QString m_pathsNotice;
};

} // namespace shell
