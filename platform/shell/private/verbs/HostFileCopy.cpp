/*
 * Copies bytes between open files, makes up temporary and numbered names, and reads, dresses or
 * removes directory entries through Linux calls on descriptors. The functions share no state.
 * copyContents moves contents alone, so owner, mode and times are a separate, later step through
 * keepAttributes. removeTree lists a directory with entryNames before it deletes anything in it,
 * then calls itself for each name.
 */
#include <verbs/HostFileCopy.h>

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <memory>
#include <sys/sendfile.h>
#include <unistd.h>

namespace shell {

namespace HostFileCopy {

namespace {

constexpr size_t chunkBytes = size_t(8) << 20;
constexpr size_t bufferBytes = size_t(1) << 20;

// Loops because write may take fewer bytes than it is given; size 0 gives 0 at once. A write that
// takes nothing becomes EIO, since repeating it could spin forever.
int writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        data += n;
        size -= size_t(n);
    }
    return 0;
}

} // namespace

QByteArray temporaryName(const QByteArray& name)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray tag(6, Qt::Uninitialized);
    // sizeof letters counts the closing NUL, hence the - 1; bounded excludes its limit, so the
    // index runs from 0 to 35.
    for (char& c : tag)
        c = letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    const QByteArray prefix = QByteArray(temporaryPrefix) + tag + '-';
    // The prefix takes 9 + 6 + 1 = 16 bytes, so with NAME_MAX at 255 up to 239 bytes of name are
    // kept.
    return prefix + name.left(NAME_MAX - prefix.size());
}

QByteArray numberedName(const QByteArray& name, int number, bool isFolder)
{
    qsizetype dot = isFolder ? -1 : name.lastIndexOf('.');
    // A leading dot marks a hidden file, not an extension: ".profile" becomes ".profile (2)".
    // Otherwise the last dot counts, so "a.tar.gz" becomes "a.tar (2).gz".
    if (dot <= 0)
        dot = name.size();
    const QByteArray suffix = " (" + QByteArray::number(number) + ")" + name.mid(dot);
    // The extension alone fills the name, so the end of the whole name is cut instead. The 8 bytes
    // hold the space, the parentheses and a number of up to five digits.
    if (suffix.size() >= NAME_MAX)
        return name.left(NAME_MAX - 8) + " (" + QByteArray::number(number) + ")";
    return name.left(std::min(dot, NAME_MAX - suffix.size())) + suffix;
}

int copyContents(int from, int to, qint64 size, const std::function<bool(qint64)>& chunkDone,
                 qint64* copied)
{
    // The way only moves on, never back. Null offsets make the first two calls use and advance the
    // files' own offsets, so the next way goes on at the right byte.
    enum class Way { CopyRange, SendFile, ReadWrite } way = Way::CopyRange;
    std::unique_ptr<char[]> buffer;
    *copied = 0;
    for (;;) {
        ssize_t n = 0;
        if (way == Way::CopyRange) {
            n = ::copy_file_range(from, nullptr, to, nullptr, chunkBytes, 0);
            // Not between these two files (other file systems, a FUSE file system without
            // it): the same bytes another way, from where the offsets stand.
            if (n < 0 &&
                (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                way = Way::SendFile;
                continue;
            }
            // Some file systems answer 0 before the end; a read tells the end for sure.
            if (n == 0 && *copied < size) {
                way = Way::ReadWrite;
                continue;
            }
        } else if (way == Way::SendFile) {
            n = ::sendfile(to, from, nullptr, chunkBytes);
            if (n < 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                way = Way::ReadWrite;
                continue;
            }
            if (n == 0 && *copied < size) {
                way = Way::ReadWrite;
                continue;
            }
        } else {
            if (!buffer)
                buffer = std::make_unique<char[]>(bufferBytes);
            n = ::read(from, buffer.get(), bufferBytes);
            if (n > 0) {
                if (const int error = writeAll(to, buffer.get(), size_t(n)))
                    return error;
            }
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        // From the first two ways a 0 gets here only once size bytes are copied; from read it is
        // the real end. Success can therefore come with *copied below size, when the file shrank
        // meanwhile.
        if (n == 0)
            return 0;
        *copied += n;
        if (!chunkDone(n))
            return ECANCELED;
    }
}

int entryNames(int dirFd, QList<QByteArray>* names)
{
    return readEntries(dirFd, [names](const char* entry, size_t length, unsigned char) {
        names->append(QByteArray(entry, qsizetype(length)));
        return true;
    });
}

int keepAttributes(int fd, const struct stat& st)
{
    // The owner first: changing it clears the set-user-ID and set-group-ID bits.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0 && errno != EPERM)
        return errno;
    if (::fchmod(fd, st.st_mode & 07777) != 0)
        return errno;
    // The contents must be complete before this, as a later write would set a new modification
    // time.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    return ::futimens(fd, times) == 0 ? 0 : errno;
}

int removeTree(int dirFd, const char* name)
{
    struct stat st;
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(dirFd, name, 0) == 0 ? 0 : errno;
    {
        const HostDirectory directory = HostDirectory::openChild(dirFd, name, false);
        if (!directory.isOpen())
            return directory.error();
        QList<QByteArray> names;
        if (const int error = entryNames(directory.fd(), &names))
            return error;
        for (const QByteArray& entry : std::as_const(names)) {
            // An entry that vanished since the listing is as good as removed. Any other error
            // stops here, with the earlier entries already gone.
            if (const int error = removeTree(directory.fd(), entry.constData());
                error && error != ENOENT)
                return error;
        }
    }
    return ::unlinkat(dirFd, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

bool liesWithin(int dirFd, const DirectoryIdentity& directory)
{
    // The walk replaces its directory at each step, so it starts on a duplicate and dirFd stays
    // open for the caller.
    HostDirectory current(::fcntl(dirFd, F_DUPFD_CLOEXEC, 0));
    for (int depth = 0; current.isOpen() && depth < 4096; ++depth) {
        const auto identity = current.identity();
        if (!identity)
            return false;
        if (*identity == directory)
            return true;
        HostDirectory up(::openat(current.fd(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const auto upIdentity = up.identity();
        // The root's ".." is the root itself, so an unchanged identity ends the walk. From /a/b/c,
        // looking for /a, it compares c, b and then a.
        if (!upIdentity || *upIdentity == *identity)
            return false; // the root
        current = std::move(up);
    }
    return false;
}

mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            // The value is octal: "Umask:" followed by "0022" gives 022, which is 18 in decimal.
            if (line.startsWith("Umask:"))
                return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
        }
    }
    return 022;
}

} // namespace HostFileCopy

} // namespace shell
