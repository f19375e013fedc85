/*
 * Walks down to a host directory one descriptor at a time and tells what kind its entries are.
 * open chains openChild, each step resolved against the descriptor of the step before, and a
 * failure travels back as a closed object carrying errno. The entry functions work on a bare
 * descriptor that the caller keeps open, and share one mapping from mode bits to kind.
 */
#include <host/HostDirectory.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace shell {

namespace {

constexpr int directoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Never follows: a link is a link here, whatever it leads to.
EntryKind kindOfMode(mode_t mode)
{
    if (S_ISDIR(mode))
        return {FileType::Directory, true};
    if (S_ISREG(mode))
        return {FileType::Regular, false};
    if (S_ISLNK(mode))
        return {FileType::Symlink, false};
    if (S_ISFIFO(mode))
        return {FileType::Fifo, false};
    if (S_ISSOCK(mode))
        return {FileType::Socket, false};
    if (S_ISCHR(mode))
        return {FileType::CharDevice, false};
    if (S_ISBLK(mode))
        return {FileType::BlockDevice, false};
    return {FileType::Other, false};
}

} // namespace

HostDirectory& HostDirectory::operator=(HostDirectory&& other) noexcept
{
    // Without this check, self-assignment would close the descriptor and then keep its dead
    // number.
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

HostDirectory HostDirectory::openChild(int dirFd, const char* name, bool followLink)
{
    int fd = openat(dirFd, name, directoryFlags | O_NOFOLLOW);
    // A link opened with both O_DIRECTORY and O_NOFOLLOW may fail with ENOTDIR, as a plain file
    // does, so the entry is looked at before a second open that follows.
    if (fd < 0 && followLink && (errno == ELOOP || errno == ENOTDIR)) {
        const int original = errno;
        struct stat st;
        if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            fd = openat(dirFd, name, directoryFlags);
        else
            errno = original;
    }
    // Nothing between the failed call and the read of errno below may make a system call, or the
    // reported reason could change.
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
        // The move closes the parent's descriptor, so at most two are open however deep the path
        // is.
        directory = std::move(next);
    }
    return directory;
}

HostDirectory HostDirectory::duplicate() const
{
    HostDirectory copy(fcntl(m_fd, F_DUPFD_CLOEXEC, 0));
    if (!copy.isOpen())
        copy.m_error = errno;
    return copy;
}

bool HostDirectory::isDeleted() const
{
    struct stat st;
    return fstat(m_fd, &st) == 0 && st.st_nlink == 0;
}

std::optional<DirectoryIdentity> HostDirectory::identity() const
{
    struct stat st;
    if (fstat(m_fd, &st) != 0)
        return std::nullopt;
    // An inode number is unique only within its device, so both are needed.
    return DirectoryIdentity{quint64(st.st_dev), quint64(st.st_ino)};
}

EntryKind classifyEntry(int dirFd, const char* name, unsigned char dType)
{
    // DTTOIF shifts the type into the mode's file type bits: DT_DIR, 4, becomes 0040000, which
    // S_ISDIR accepts.
    if (dType != DT_UNKNOWN)
        return kindOfMode(DTTOIF(dType));
    struct stat st;
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    return kindOfMode(st.st_mode);
}

int statEntry(int dirFd, const char* name, EntryKind* kind)
{
    struct stat st;
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    *kind = kindOfMode(st.st_mode);
    // The type stays Symlink even when the target is a directory; only isFolder changes. A
    // dangling link still returns 0, with isFolder false.
    if (kind->type == FileType::Symlink)
        kind->isFolder = leadsToDirectory(dirFd, name);
    return 0;
}

bool leadsToDirectory(int dirFd, const char* name)
{
    struct stat target;
    return fstatat(dirFd, name, &target, 0) == 0 && S_ISDIR(target.st_mode);
}

bool holdsDirectory(int dirFd, QList<QByteArray>* links)
{
    bool found = false;
    readEntries(dirFd, [&](const char* name, size_t length, unsigned char dType) {
        // A hidden folder is not shown in the tree: it earns its parent no expand arrow.
        if (name[0] == '.')
            return true;
        const EntryKind kind = classifyEntry(dirFd, name, dType);
        if (kind.type != FileType::Symlink)
            found = kind.isFolder;
        else if (links)
            links->append(QByteArray(name, qsizetype(length)));
        else
            found = leadsToDirectory(dirFd, name);
        // Stopping at the first hit keeps a later entry from overwriting found with false. links
        // may then hold only the links seen before it.
        return !found;
    });
    return found;
}

} // namespace shell
