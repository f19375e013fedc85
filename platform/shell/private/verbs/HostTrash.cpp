/*
 * Moves one item into a trash directory by renaming it, together with a .trashinfo note that
 * records its path and deletion time. moveToTrash finds the mount of the item's folder, tries the
 * home trash, and turns to the trash at the top of the item's drive when the home trash lies on
 * another mount. The note is written before the item moves, because creating it claims the name;
 * it is taken away again if the item stays in its folder. Results are messages for the user, and
 * an empty string means success.
 */
#include <verbs/HostTrash.h>

#include <shell/ShellError.h>
#include <verbs/ShellVerbs.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace shell {

namespace HostTrash {

namespace {

// O_NOFOLLOW makes the open fail when the last part of the path is a link, so a link cannot stand
// in for a trash directory.
constexpr int directoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
const QByteArray infoSuffix = QByteArrayLiteral(".trashinfo");

// Which mount a file lies on: a rename works only within one.
struct Place {
    quint64 device = 0;
    quint64 mount = 0; // 0 where the kernel does not say
    bool operator==(const Place& other) const
    {
        // The device alone is not enough: a bind mount shows the same device under another mount,
        // and rename fails across the two. An unknown mount matches any, so device 5 with mount 0
        // equals device 5 with mount 31.
        return device == other.device && (!mount || !other.mount || mount == other.mount);
    }
};

// With an empty name and AT_EMPTY_PATH it describes dirFd itself. On failure errno is left for the
// caller, which openHomeTrash reads.
std::optional<Place> placeOf(int dirFd, const char* name, int flags)
{
    struct statx st;
    if (::statx(dirFd, name, flags, STATX_INO | STATX_MNT_ID, &st) != 0)
        return std::nullopt;
    return Place{quint64(makedev(st.stx_dev_major, st.stx_dev_minor)),
                 (st.stx_mask & STATX_MNT_ID) ? quint64(st.stx_mnt_id) : 0};
}

QByteArray join(const QByteArray& directory, const QByteArray& name)
{
    // An empty name gives the directory with one slash at its end, "/a" to "/a/" and "/" to "/";
    // moveToTrash uses that form to compare and strip path prefixes.
    return directory.endsWith('/') ? directory + name : directory + '/' + name;
}

QByteArray parentPath(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // "/a/b" gives "/a", while "/a" and "/" both give "/", so climbing loops must stop at "/"
    // themselves.
    return slash <= 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// The absolute path an open directory has now, without links; nothing, with tooDeep set
// when its path is longer than the system's limit.
std::optional<QByteArray> realPath(int fd, bool* tooDeep = nullptr)
{
    QByteArray buffer(PATH_MAX, Qt::Uninitialized);
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(link.constData(), buffer.data(), size_t(buffer.size()));
    // readlink cuts a long target without an error, so a completely filled buffer counts as too
    // long as well.
    if (tooDeep)
        *tooDeep = (n < 0 && errno == ENAMETOOLONG) || n >= buffer.size();
    if (n <= 0 || n >= buffer.size() || buffer.at(0) != '/')
        return std::nullopt;
    buffer.truncate(n);
    // The kernel marks a removed directory so; a folder may also just be named that way.
    struct stat st;
    // The link count tells the two apart: a removed directory has none left, while a living folder
    // with that ending keeps its count and its path is returned.
    if (buffer.endsWith(" (deleted)") && (fstat(fd, &st) != 0 || st.st_nlink == 0))
        return std::nullopt;
    return buffer;
}

// A trash directory: files/ and info/ below it, made when missing.
struct Trash {
    // Both descriptors stay open through the move, so the note and the item go into the very
    // directories that were opened, even if a path changes meanwhile.
    HostDirectory files;
    HostDirectory info;
    QByteArray topDirectory; // Path= is relative to it; empty for the home trash
    QByteArray path;         // the trash directory, for messages
};

// The reason a trash directory cannot be used, or an empty string: opens files and info.
QString openFilesAndInfo(int trashFd, const QByteArray& shownPath, Trash* trash)
{
    trash->path = shownPath;
    for (const char* part : {"files", "info"}) {
        // An existing directory is the usual case. After any other failure the -1 skips the open,
        // so the message below gives the reason mkdirat failed.
        const bool made = ::mkdirat(trashFd, part, 0700) == 0 || errno == EEXIST;
        HostDirectory directory(made ? ::openat(trashFd, part, directoryFlags) : -1);
        if (!directory.isOpen())
            return QStringLiteral("the trash folder \"%1\" cannot be used: %2")
                .arg(QString::fromLocal8Bit(join(shownPath, part)), ShellError::reasonOf(errno));
        (part[0] == 'f' ? trash->files : trash->info) = std::move(directory);
    }
    return {};
}

// Makes the missing directories of path down from its nearest existing one, mode 0700.
int makePath(const QByteArray& path)
{
    struct stat st;
    if (::stat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    if (path != "/") {
        // Calls itself for the parent first, so directories are made from the top down: with only
        // /home/u present, .local is made, then share, then Trash.
        if (const int error = makePath(parentPath(path)))
            return error;
    }
    // EEXIST counts as success, since another process may have made the directory after the stat
    // above.
    return ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

// The home trash, for an item on the same mount as it; nothing when the item lies elsewhere.
std::optional<QString> openHomeTrash(const QByteArray& homeTrash, const Place& item, Trash* trash)
{
    // The mount the home trash is or will be on: that of its nearest existing directory.
    const QString shown = QString::fromLocal8Bit(homeTrash);
    QByteArray existing = homeTrash;
    std::optional<Place> place;
    // Climbs only while the path is missing. Another error, such as a refused permission, ends the
    // loop and is reported, because the mount is then unknown.
    while (!(place = placeOf(AT_FDCWD, existing.constData(), 0)) &&
           (errno == ENOENT || errno == ENOTDIR) && existing != "/")
        existing = parentPath(existing);
    if (!place)
        return QStringLiteral("the home trash \"%1\" cannot be found: %2")
            .arg(shown, ShellError::reasonOf(errno));
    // Compared before makePath, so no home trash is created for an item that cannot go there.
    if (!(*place == item))
        return std::nullopt;
    if (const int error = makePath(homeTrash))
        return QStringLiteral("the trash folder \"%1\" cannot be made: %2")
            .arg(shown, ShellError::reasonOf(error));
    // Opened without O_NOFOLLOW, unlike the drive's trash: the user's own home trash may be a
    // link. Where it really leads is checked again in moveToTrash, on the opened files directory.
    const HostDirectory directory(
        ::open(homeTrash.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.isOpen())
        return QStringLiteral("the trash folder \"%1\" cannot be opened: %2")
            .arg(shown, ShellError::reasonOf(errno));
    return openFilesAndInfo(directory.fd(), homeTrash, trash);
}

// The trash of the drive an item lies on, below its top directory (its mount point):
// $topdir/.Trash/$uid where .Trash is a real directory with the sticky bit, else
// $topdir/.Trash-$uid. Each is used only when it is a directory of this user, never a link.
QString openDriveTrash(const QByteArray& folder, const Place& item, Trash* trash)
{
    QByteArray top = folder;
    // Climbs while the parent is still on the item's mount. For /media/usb/photos/old it stops at
    // /media/usb when /media belongs to another mount.
    while (top != "/") {
        const QByteArray up = parentPath(top);
        const auto place = placeOf(AT_FDCWD, up.constData(), 0);
        if (!place || !(*place == item))
            break;
        top = up;
    }
    const HostDirectory topDirectory(::open(top.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The climb went by path names, which may mean something else by now, so the opened directory
    // itself is compared again.
    const auto topPlace =
        topDirectory.isOpen() ? placeOf(topDirectory.fd(), "", AT_EMPTY_PATH) : std::nullopt;
    if (!topPlace || !(*topPlace == item))
        return QStringLiteral("the top folder of its drive, \"%1\", cannot be opened")
            .arg(QString::fromLocal8Bit(top));
    trash->topDirectory = top;
    const uid_t uid = ::getuid();
    const QByteArray user = QByteArray::number(uint(uid));
    // Asks the open descriptor rather than the name, so the owner checked is that of the directory
    // then used.
    const auto ownedByUser = [uid](const HostDirectory& directory) {
        struct stat st;
        return directory.isOpen() && fstat(directory.fd(), &st) == 0 && st.st_uid == uid;
    };
    struct stat shared;
    // The sticky bit matters because every user's folder sits in this one directory: it keeps
    // users from removing or renaming each other's entries. Without it .Trash is passed over and
    // the user's own .Trash-$uid is tried.
    if (fstatat(topDirectory.fd(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX)) {
        const HostDirectory sharedTrash(::openat(topDirectory.fd(), ".Trash", directoryFlags));
        if (sharedTrash.isOpen()) {
            ::mkdirat(sharedTrash.fd(), user.constData(), 0700);
            // The result of mkdirat is not looked at: the folder often exists already, and if it
            // could not be made this open fails and the second form is tried.
            const HostDirectory own(::openat(sharedTrash.fd(), user.constData(), directoryFlags));
            // Filled separately so that a shared trash with only one of its two directories usable
            // leaves nothing behind in *trash. The top directory is set above and holds for both
            // forms.
            Trash candidate;
            if (ownedByUser(own) &&
                openFilesAndInfo(own.fd(), join(top, ".Trash/" + user), &candidate).isEmpty()) {
                trash->files = std::move(candidate.files);
                trash->info = std::move(candidate.info);
                trash->path = candidate.path;
                return {};
            }
        }
    }
    const QByteArray name = ".Trash-" + user;
    const QString shown = QString::fromLocal8Bit(join(top, name));
    if (::mkdirat(topDirectory.fd(), name.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("its drive has no trash, and \"%1\" cannot be made: %2")
            .arg(shown, ShellError::reasonOf(errno));
    const HostDirectory own(::openat(topDirectory.fd(), name.constData(), directoryFlags));
    // ELOOP here means that a link stands at this name, which the message reports as not being a
    // directory.
    if (!own.isOpen())
        return QStringLiteral("the trash folder \"%1\" cannot be opened: %2")
            .arg(shown, ShellError::reasonOf(errno == ELOOP ? ENOTDIR : errno));
    if (!ownedByUser(own))
        return QStringLiteral("the trash folder \"%1\" belongs to another user").arg(shown);
    return openFilesAndInfo(own.fd(), join(top, name), trash);
}

// The name the item is given in the trash: its own, else with a number before the
// extension; short enough that its .trashinfo name fits.
QByteArray trashName(const QByteArray& name, int attempt)
{
    qsizetype dot = name.lastIndexOf('.');
    // No dot, or only a leading one, means no extension: ".profile" becomes ".profile.2" on the
    // second try, while "photo.jpg" becomes "photo.2.jpg".
    if (dot <= 0)
        dot = name.size();
    QByteArray stem = name.left(dot);
    const QByteArray extension = name.mid(dot);
    const QByteArray number = attempt > 1 ? "." + QByteArray::number(attempt) : QByteArray();
    // For "photo.jpg" on the second try this is 255 - 10 - 2 - 4 = 239 bytes for the stem. Only
    // the stem is cut, so the number and extension survive.
    const qsizetype room = NAME_MAX - infoSuffix.size() - number.size() - extension.size();
    // An extension this long leaves no byte for the stem, so the name is cut as a whole and the
    // number goes at its end.
    if (room < 1)
        return name.left(NAME_MAX - infoSuffix.size() - number.size()) + number;
    stem.truncate(room);
    return stem + number + extension;
}

QByteArray deletionDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // Local time without a zone, always 19 characters for a four-digit year, which fits the buffer
    // with its closing NUL.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// Repeats short and interrupted writes until all bytes are out. On false, errno tells the caller
// why, so it must be saved before another call.
bool writeAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

QByteArray homeTrashPath()
{
    QByteArray data = qgetenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is treated as if it were unset. When HOME is not absolute either
    // the result is empty, which moveToTrash reports through homeTrashMissing.
    if (!data.startsWith('/')) {
        const QByteArray home = qgetenv("HOME");
        if (!home.startsWith('/'))
            return {};
        data = home + "/.local/share";
    }
    while (data.size() > 1 && data.endsWith('/'))
        data.chop(1);
    return data + "/Trash";
}

QString homeTrashMissing()
{
    return QStringLiteral("the home trash cannot be found, as neither XDG_DATA_HOME nor HOME "
                          "is set");
}

QByteArray encodePath(const QByteArray& path)
{
    // Slashes stay as separators, and other special bytes are escaped: "my file" becomes
    // "my%20file". A line break in a name becomes %0A, so it cannot start a new line in the note.
    return path.toPercentEncoding("/");
}

QString moveToTrash(const HostDirectory& parent, const QByteArray& name,
                    const QByteArray& homeTrash)
{
    struct stat st;
    if (fstatat(parent.fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? QStringLiteral("the item no longer exists")
                               : ShellError::reasonOf(errno);
    // The folder's mount decides, not the item's, since a rename works on the entry in its folder.
    const auto place = placeOf(parent.fd(), "", AT_EMPTY_PATH);
    bool tooDeep = false;
    const auto where = realPath(parent.fd(), &tooDeep);
    if (tooDeep)
        return QStringLiteral("it lies too deep: the trash notes where each item came from, and "
                              "its path is longer than the system allows");
    if (!place || !where)
        return QStringLiteral("the folder that holds it cannot be found on the host");
    if (homeTrash.isEmpty())
        return homeTrashMissing();
    Trash trash;
    std::optional<QString> problem = openHomeTrash(homeTrash, *place, &trash);
    // Only a home trash on another mount leads here. One that should serve but fails is reported,
    // and the drive's trash is not tried in its place.
    if (!problem)
        problem = openDriveTrash(*where, *place, &trash);
    if (!problem->isEmpty())
        return *problem;
    // The files directory may itself be a mount, or the home trash a link to another one, so the
    // directory that will receive the item is compared too.
    const auto trashPlace = placeOf(trash.files.fd(), "", AT_EMPTY_PATH);
    if (!trashPlace || !(*trashPlace == *place))
        return QStringLiteral("its trash lies on another drive, and an item is never copied "
                              "to the trash");

    QByteArray original = join(*where, name);
    // A folder that holds the trash cannot go into it (rename refuses: "invalid argument").
    if (S_ISDIR(st.st_mode)) {
        const auto trashPath = realPath(trash.files.fd());
        // The slash added to the item's path limits the match to whole names: moving
        // /home/u/.local is refused when the trash is below it, but /home/u/.loc is not.
        if (trashPath && trashPath->startsWith(join(original, {})))
            return QStringLiteral("it holds the trash itself (\"%1\"), which cannot be moved "
                                  "into itself")
                .arg(QString::fromLocal8Bit(trash.path));
    }
    // Below the top /media/usb, the item /media/usb/a/b is noted as "a/b". The home trash leaves
    // the top empty and keeps the absolute path.
    if (!trash.topDirectory.isEmpty())
        original = original.mid(join(trash.topDirectory, {}).size());
    const QByteArray info =
        "[Trash Info]\nPath=" + encodePath(original) + "\nDeletionDate=" + deletionDate() + "\n";
    // The .trashinfo file reserves the name: made first, and only where none is.
    for (int attempt = 1; attempt <= 10000; ++attempt) {
        const QByteArray candidate = trashName(name, attempt);
        const QByteArray infoName = candidate + infoSuffix;
        // O_EXCL makes check and creation one step, so two processes trashing items of the same
        // name cannot get the same note; the later one goes on to the next number.
        const int fd = ::openat(trash.info.fd(), infoName.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return QStringLiteral("its trash cannot be written: %1")
                .arg(ShellError::reasonOf(errno));
        ShellVerbs::reached(ShellVerbs::Step::TrashNoteMade);
        const bool written = writeAll(fd, info);
        // Saved at once, because close and unlinkat below may change errno.
        const int writeError = errno;
        // Some file systems report a failed write only at close, so that counts as a failure too.
        // The partial note is removed before returning, which frees the name.
        if (::close(fd) != 0 || !written) {
            ::unlinkat(trash.info.fd(), infoName.constData(), 0);
            return QStringLiteral("its trash cannot be written: %1")
                .arg(ShellError::reasonOf(written ? EIO : writeError));
        }
        ShellVerbs::reached(ShellVerbs::Step::TrashNoteWritten);
        ShellVerbs::MoveLeft left;
        const int error = ShellVerbs::moveWithoutReplacing(
            parent.fd(), name.constData(), trash.files.fd(), candidate.constData(), &left);
        if (error == 0)
            return {};
        const QString inTrash = QString::fromLocal8Bit(join(trash.path, "files/" + candidate));
        // Decides whether the note may go. Where the item is, or may be, in the trash, the note
        // stays with it; in the other two cases control goes on to remove it.
        switch (left) {
        case ShellVerbs::MoveLeft::BothNames:
            // Its .trashinfo stays: the trash shows what it holds.
            return ShellVerbs::reasonOfMove(error) +
                   QStringLiteral(", after it was linked into the trash; that could not be "
                                  "taken back either, so it is now both in its folder and in "
                                  "the trash, as \"%1\" (one file under two names: emptying "
                                  "the trash removes only that name)")
                       .arg(inTrash);
        case ShellVerbs::MoveLeft::MaybeBothNames:
            return ShellVerbs::reasonOfMove(error) +
                   QStringLiteral(", after it was linked into the trash; the drive no longer "
                                  "tells whether that was taken back, so it may now be both in "
                                  "its folder and in the trash, as \"%1\"")
                       .arg(inTrash);
        case ShellVerbs::MoveLeft::Untouched:
        case ShellVerbs::MoveLeft::TakenBack:
            break;
        }
        // Nothing of this item is in the trash now, so its note must go before the return or the
        // next try; otherwise the trash would list an item it does not hold.
        if (::unlinkat(trash.info.fd(), infoName.constData(), 0) != 0)
            return ShellVerbs::reasonOfMove(error) +
                   QStringLiteral("; it stays in its folder, but the trash's note of it, \"%1\", "
                                  "could not be removed (%2)")
                       .arg(QString::fromLocal8Bit(join(trash.path, "info/" + infoName)),
                            ShellError::reasonOf(errno));
        if (left == ShellVerbs::MoveLeft::TakenBack && error != ShellVerbs::itemSwapped)
            return ShellVerbs::reasonOfMove(error) + QStringLiteral("; it stays in its folder");
        // The name was free in info but taken in files, as when an item lies there without a note.
        // Only then is the next number tried; another error would meet every name alike.
        if (error != EEXIST && error != ENOTEMPTY)
            return ShellVerbs::reasonOfMove(error);
    }
    return QStringLiteral("its trash holds too many items of that name");
}

} // namespace HostTrash

} // namespace shell
