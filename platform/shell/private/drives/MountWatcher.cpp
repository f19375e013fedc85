#include <drives/MountWatcher.h>

#include <shell/ShellError.h>

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace shell {

namespace {

constexpr const char mountInfoPath[] = "/proc/self/mountinfo";

// The kernel raises POLLPRI (and POLLERR) on a mountinfo descriptor when the mount table
// has changed since the descriptor last saw it; reading the table from its start makes
// the descriptor current again.
void readToEnd(int fd)
{
    if (::lseek(fd, 0, SEEK_SET) < 0)
        return;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0 || (got < 0 && errno == EINTR))
            continue;
        return;
    }
}

} // namespace

MountWatcher::MountWatcher(QObject* parent) : QObject(parent)
{
    m_fd = ::open(mountInfoPath, O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        throw ShellError::fromErrno(QStringLiteral("Cannot watch the mount table"),
                                    QString::fromLatin1(mountInfoPath), errno);
    readToEnd(m_fd);
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        readToEnd(m_fd);
        emit mountsChanged();
    });
}

MountWatcher::~MountWatcher()
{
    // The notifier must let go of the descriptor before it is closed.
    delete m_notifier;
    ::close(m_fd);
}

} // namespace shell
