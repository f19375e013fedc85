#pragma once

#include <shell/ShellTypes.h>

#include <QByteArray>
#include <QList>

#include <cerrno>
#include <optional>

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace shell {

// An open host directory reached by raw names: the root is opened as given, every
// segment below it relative to the directory before it, so depth is not bounded by
// PATH_MAX and no name is ever decoded. A segment that is a symbolic link to a directory
// is followed on purpose (the user browsed into it). Owned by one thread at a time.
class HostDirectory {
public:
    HostDirectory() = default;
    explicit HostDirectory(int fd) : m_fd(fd) {}
    HostDirectory(HostDirectory&& other) noexcept : m_fd(other.m_fd), m_error(other.m_error)
    {
        other.m_fd = -1;
    }
    HostDirectory& operator=(HostDirectory&& other) noexcept;
    HostDirectory(const HostDirectory&) = delete;
    HostDirectory& operator=(const HostDirectory&) = delete;
    ~HostDirectory();

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    int error() const { return m_error; }
    // Whether it failed to open because the user may not read it (not: it is missing).
    bool isRefused() const { return m_error == EACCES || m_error == EPERM; }

    // Opens root/segments; on failure isOpen() is false and error() holds errno.
    static HostDirectory open(const QByteArray& root, const QList<QByteArray>& segments);
    // Opens a child directory of an open one, following a symlink on purpose unless
    // followLink is false (then a link fails with ELOOP or ENOTDIR).
    static HostDirectory openChild(int dirFd, const char* name, bool followLink = true);
    // A second descriptor of the same directory, for a thread that may outlive this one.
    HostDirectory duplicate() const;

    // Whether the directory has been removed while open (its link count fell to zero).
    bool isDeleted() const;
    // Which directory is open, or nothing when fstat fails.
    std::optional<DirectoryIdentity> identity() const;

private:
    int m_fd = -1;
    int m_error = 0;
};

// The kind of a directory entry: from d_type, and from fstatat (never following a link)
// only where d_type is unknown. Never opens the entry and never looks past a symbolic link,
// so it cannot block on the mount a link leads into: whether a link leads to a directory is
// learnt apart, under a bound (LinkResolver).
struct EntryKind {
    FileType type = FileType::Unknown;
    bool isFolder = false;
};
EntryKind classifyEntry(int dirFd, const char* name, unsigned char dType);
// The kind of a named entry (fstatat without following, then following a link); 0 or errno.
// Following can block on a hung mount: for callers under a bound only.
int statEntry(int dirFd, const char* name, EntryKind* kind);
// Whether the entry, a symbolic link, leads to a directory. Can block on a hung mount.
bool leadsToDirectory(int dirFd, const char* name);
// Whether an open directory holds a directory among its entries, read until the first one;
// hidden entries (names that start with ".") do not count.
// With links, the symbolic links seen are not followed but collected there (without a
// directory found, the caller asks about them under a bound); without, each is followed.
bool holdsDirectory(int dirFd, QList<QByteArray>* links);

// One record of a buffer that getdents64 filled.
struct DirectoryRecord {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// Calls visit(const char* name, size_t length, unsigned char dType) for each entry of a
// buffer of `size` bytes that getdents64 filled, but "." and ".."; false when visit stopped.
template <typename Visit> bool visitEntries(const char* buffer, long size, Visit&& visit)
{
    for (long offset = 0; offset < size;) {
        const auto* entry = reinterpret_cast<const DirectoryRecord*>(buffer + offset);
        offset += entry->d_reclen;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        if (!visit(name, strlen(name), entry->d_type))
            return false;
    }
    return true;
}

// Reads every entry of an open directory with getdents64 and calls
// visit(const char* name, size_t length, unsigned char dType) for each but "." and "..";
// visit returns false to stop. Returns 0, or the errno of the failed read.
template <typename Visit> int readEntries(int dirFd, Visit&& visit)
{
    alignas(8) char buffer[32 * 1024];
    for (;;) {
        const long n = syscall(SYS_getdents64, dirFd, buffer, sizeof buffer);
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        if (!visitEntries(buffer, n, visit))
            return 0;
    }
}

} // namespace shell
