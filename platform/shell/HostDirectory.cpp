#include "HostDirectory.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace shell {

namespace {

constexpr int directoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

EntryKind kindOfMode(int dirFd, const char* name, mode_t mode)
{
    if (S_ISDIR(mode))
        return {FileType::Directory, true};
    if (S_ISREG(mode))
        return {FileType::Regular, false};
    if (S_ISLNK(mode)) {
        struct stat target;
        const bool folder = fstatat(dirFd, name, &target, 0) == 0 && S_ISDIR(target.st_mode);
        return {FileType::Symlink, folder};
    }
    return {FileType::Other, false};
}

} // namespace

HostDirectory& HostDirectory::operator=(HostDirectory&& other) noexcept
{
    // Without this test a self-move would close the descriptor and then keep its number. Clearing
    // the source leaves one owner, so its destructor does not close the same descriptor again.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_error = other.m_error;
        other.m_fd = -1;
    }
    return *this;
}

HostDirectory::~HostDirectory()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

HostDirectory HostDirectory::openChild(int dirFd, const char* name)
{
    int fd = openat(dirFd, name, directoryFlags | O_NOFOLLOW);
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR)) {
        const int original = errno;
        struct stat st;
        if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            fd = openat(dirFd, name, directoryFlags);
        else
            errno = original;
    }
    HostDirectory directory(fd);
    if (fd < 0)
        directory.m_error = errno;
    return directory;
}

HostDirectory HostDirectory::open(const QByteArray& root, const QList<QByteArray>& segments)
{
    HostDirectory directory(::open(root.constData(), directoryFlags));
    if (!directory.isOpen()) {
        directory.m_error = errno;
        return directory;
    }
    for (const QByteArray& segment : segments) {
        HostDirectory next = openChild(directory.fd(), segment.constData());
        if (!next.isOpen())
            return next;
        // The assignment closes the parent, so for a/b/c at most two descriptors are held at once.
        directory = std::move(next);
    }
    return directory;
}

bool HostDirectory::isDeleted() const
{
    struct stat st;
    return fstat(m_fd, &st) == 0 && st.st_nlink == 0;
}

EntryKind classifyEntry(int dirFd, const char* name, unsigned char dType)
{
    switch (dType) {
    case DT_DIR:
        return {FileType::Directory, true};
    case DT_REG:
        return {FileType::Regular, false};
    case DT_LNK:
        return kindOfMode(dirFd, name, S_IFLNK);
    case DT_UNKNOWN: {
        EntryKind kind;
        statEntry(dirFd, name, &kind);
        return kind;
    }
    default:
        return {FileType::Other, false};
    }
}

int statEntry(int dirFd, const char* name, EntryKind* kind)
{
    struct stat st;
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    *kind = kindOfMode(dirFd, name, st.st_mode);
    return 0;
}

bool hasSubfolder(int dirFd, const char* name)
{
    const HostDirectory child = HostDirectory::openChild(dirFd, name);
    if (!child.isOpen())
        return false;
    bool found = false;
    readEntries(child.fd(), [&](const char* entry, size_t, unsigned char dType) {
        found = classifyEntry(child.fd(), entry, dType).isFolder;
        return !found;
    });
    return found;
}

} // namespace shell
