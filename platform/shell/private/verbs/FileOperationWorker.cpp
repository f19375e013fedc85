/*
 * Carries out one copy, move or link request: run opens the destination, looks at each source and
 * adds up its size, then places the sources one after another and ends with finish. place settles
 * name conflicts, tries a rename for a move, and otherwise builds the item under a temporary name
 * in the destination before giving it its final one. Entries are reached through open folder
 * descriptors and checked by device and inode, so a path that changes meanwhile is noticed.
 * Questions and progress go out through the relay in the shared state, and the worker blocks there
 * until an answer or a cancel comes.
 */
#include <verbs/FileOperationWorker.h>

#include <shell/ShellError.h>
#include <verbs/FileOperationState.h>
#include <verbs/HostFileCopy.h>
#include <verbs/HostTrash.h>
#include <verbs/ShellVerbs.h>

#include <QFile>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace shell {

namespace {

// The highest number tried for an item that is kept beside another of its name; past it the error
// about the taken name is reported.
constexpr int maxNumber = 10000;
// Bounds the search for an unused temporary name, so a folder in which each one is taken ends in
// EEXIST and not in an endless loop.
constexpr int maxTemporaryTries = 100;

// A directory that ends in a slash gets no second one: "/" and "a" give "/a", "/d" and "a" give
// "/d/a".
QByteArray joinPath(const QByteArray& directory, const QByteArray& name)
{
    return directory.endsWith('/') ? directory + name : directory + '/' + name;
}

QDateTime modified(const struct stat& st)
{
    // Widened to 64 bits before multiplying; 5 s and 250000000 ns give 5250 ms, and what is below
    // a millisecond is dropped.
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 +
                                          st.st_mtim.tv_nsec / 1000000);
}

// Closes a file descriptor when it goes out of scope, unless taken.
struct FileDescriptor {
    int fd = -1;
    explicit FileDescriptor(int value) : fd(value) {}
    // Not copyable, since two owners would close the same descriptor twice.
    FileDescriptor(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // Leaves -1 behind, so the destructor does not close what the caller now owns.
    int take() { return std::exchange(fd, -1); }
};

// Why a source entry cannot be read, in the user's words.
QString sourceReason(int error)
{
    // ENOENT gets its own words because a source was there when it was chosen; other errors use
    // the shared texts.
    return error == ENOENT ? QStringLiteral("it no longer exists") : ShellError::reasonOf(error);
}

} // namespace

FileOperationWorker::FileOperationWorker(FileOperation::Request request,
                                         std::shared_ptr<FileOperationState> state)
    : m_request(std::move(request)), m_state(std::move(state))
{
}

// The opening words of each failure message; fail adds the quoted path and the reason.
QString FileOperationWorker::verb() const
{
    switch (m_request.kind) {
    case FileOperationKind::Copy:
        return QStringLiteral("Cannot copy");
    case FileOperationKind::Move:
        return QStringLiteral("Cannot move");
    case FileOperationKind::Link:
        return QStringLiteral("Cannot link to");
    }
    return {};
}

QString FileOperationWorker::shown(const QByteArray& path) const
{
    // The request may bring its own way to name a path for the user; without one the path is
    // decoded as a file name.
    return m_request.nameOfPath ? m_request.nameOfPath(path) : QFile::decodeName(path);
}

bool FileOperationWorker::cancelled() const
{
    // Relaxed order is enough: the flag stands alone, and no other data is read on the strength of
    // it.
    return m_state->cancelled.load(std::memory_order_relaxed);
}

// Works in two passes, so that the totals are known before the first item is placed. Each way out
// passes through finish, which sends the one finished signal.
void FileOperationWorker::run()
{
    // Kept for copyFolder, which sets a folder's mode with fchmod, a call that the kernel does not
    // apply the umask to.
    m_umask = HostFileCopy::currentUmask();
    m_destination = HostDirectory(
        ::open(m_request.destination.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat destination;
    if (!m_destination.isOpen() || fstat(m_destination.fd(), &destination) != 0) {
        // Without a destination nothing can be placed, so each source is listed as failed
        // directly, without going through fail, which would ask the user about every one of them.
        const QString why = QStringLiteral("the folder \"%1\" cannot be opened: %2")
                                .arg(shown(m_request.destination), ShellError::reasonOf(errno));
        for (const QByteArray& source : std::as_const(m_request.sources))
            m_summary.failed.append(
                {source, verb() + QStringLiteral(" \"%1\" there: ").arg(shown(source)) + why});
        m_summary.stopped = true;
        finish();
        return;
    }
    // Compared with each source's device to foretell whether a move will be a plain rename.
    m_destinationDevice = destination.st_dev;

    std::vector<Source> sources;
    for (QByteArray path : std::as_const(m_request.sources)) {
        Source source;
        // Trailing slashes would leave the name empty: "/a/b//" becomes "/a/b", with the name "b"
        // and the parent "/a". A lone "/" is kept and then refused below.
        while (path.size() > 1 && path.endsWith('/'))
            path.chop(1);
        source.path = path;
        const qsizetype slash = path.lastIndexOf('/');
        source.name = path.mid(slash + 1);
        // Refuses what has no name of its own in a parent folder: a path without a slash, the
        // root, "." and "..". The source stays in the list with EINVAL, so it is reported in its
        // turn in the second pass.
        if (slash < 0 || source.name.isEmpty() || source.name == "." || source.name == "..") {
            source.error = EINVAL;
            sources.push_back(std::move(source));
            continue;
        }
        // For "/b" the slash is at 0 and the part before it is empty, so the root is named
        // outright.
        const QByteArray parent = slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
        source.parent =
            HostDirectory(::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // A symbolic link is looked at itself, not what it points to; it is copied or moved as a
        // link, even when its target is gone.
        if (!source.parent.isOpen() || fstatat(source.parent.fd(), source.name.constData(),
                                               &source.st, AT_SYMLINK_NOFOLLOW) != 0)
            source.error = errno;
        if (!source.error) {
            // A move on one drive renames: one item, no bytes.
            const bool renames = m_request.kind == FileOperationKind::Link ||
                                 (m_request.kind == FileOperationKind::Move &&
                                  source.st.st_dev == m_destinationDevice);
            const Size size = renames
                                  ? Size{1, 0}
                                  : measure(source.parent.fd(), source.name.constData(), source.st);
            // A source with an error adds nothing to the totals.
            m_progress.itemsTotal += size.items;
            m_progress.bytesTotal += size.bytes;
        }
        sources.push_back(std::move(source));
        report(false);
        if (cancelled())
            break;
    }
    // Cleared before the forced report, because report gives -1 as the time left for as long as
    // counting is set.
    m_progress.counting = false;
    // The rate is of the transfer, not of the counting before it.
    m_rate.restart(Clock::now(), m_progress.bytesDone);
    report(true);

    for (Source& source : sources) {
        if (cancelled())
            break;
        // Set for failed sources too, so that a question about one comes with its path as the
        // current item.
        m_progress.current = source.path;
        Result result;
        // EINVAL is tested ahead of the other errors since it marks a path that was refused, for
        // which the system's text for the number would say little.
        if (source.error == EINVAL)
            result = fail(source.path, 0,
                          QStringLiteral("it is not an item that can be %1")
                              .arg(m_request.kind == FileOperationKind::Copy
                                       ? QStringLiteral("copied")
                                       : QStringLiteral("moved or linked to")));
        else if (source.error)
            result = fail(source.path, source.error);
        else
            result = place(source.parent.fd(), source.name, source.path, source.st, m_destination,
                           m_request.destination, true);
        // Only Stop ends the operation; after Failed or Skipped the next source is taken.
        if (result == Result::Stop)
            break;
    }
    finish();
}

// Counts an entry and all below it, for the totals and for skipped items. A folder is one item
// with no bytes, so one that holds files of 10 and 20 bytes gives 3 items and 30 bytes. Links and
// special files count as one item without bytes.
FileOperationWorker::Size FileOperationWorker::measure(int dirFd, const char* name,
                                                       const struct stat& st)
{
    Size size{1, S_ISREG(st.st_mode) ? qint64(st.st_size) : 0};
    if (!S_ISDIR(st.st_mode))
        return size;
    const HostDirectory directory = HostDirectory::openChild(dirFd, name, false);
    // A folder that cannot be opened still counts as one item; its error is reported when it is
    // placed, not here.
    if (!directory.isOpen())
        return size;
    QList<QByteArray> names;
    HostFileCopy::entryNames(directory.fd(), &names); // what cannot be read is not counted
    for (const QByteArray& entry : std::as_const(names)) {
        struct stat child;
        if (cancelled())
            break;
        if (fstatat(directory.fd(), entry.constData(), &child, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const Size below = measure(directory.fd(), entry.constData(), child);
        size.items += below.items;
        size.bytes += below.bytes;
    }
    return size;
}

// Puts one entry into a destination folder: first it finds the name to use, asking if that is
// taken, then it tries a rename for a move, and last it builds the entry and puts it in place.
// merge calls it again for each child, with topLevel false, so that only the items the user named
// are listed as made.
FileOperationWorker::Result FileOperationWorker::place(int srcDir, const QByteArray& name,
                                                       const QByteArray& srcPath,
                                                       const struct stat& st,
                                                       const HostDirectory& dstDir,
                                                       const QByteArray& dstDirPath, bool topLevel)
{
    const bool isFolder = S_ISDIR(st.st_mode);
    const bool isLink = m_request.kind == FileOperationKind::Link;
    // Copying a folder into its own subtree would keep meeting its own output. The test goes by
    // device and inode, so another path to the same folder does not hide it. A link holds only a
    // path, so it may lie within its target.
    if (isFolder && !isLink &&
        HostFileCopy::liesWithin(dstDir.fd(),
                                 DirectoryIdentity{quint64(st.st_dev), quint64(st.st_ino)}))
        return fail(srcPath, 0,
                    QStringLiteral("the folder \"%1\" lies within it, and a folder cannot be put "
                                   "into itself")
                        .arg(shown(dstDirPath)));

    QByteArray finalName = name;
    bool replace = false;
    bool keepBoth = false;
    int number = 1;
    // Goes round until a name is free, the user has chosen to replace, or the entry is left out.
    // After KeepBoth the numbered name is looked up as well, since it may have been taken while
    // the question was open.
    for (;;) {
        struct stat existing;
        if (fstatat(dstDir.fd(), finalName.constData(), &existing, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                break;
            return fail(srcPath, errno,
                        QStringLiteral("the folder \"%1\" cannot be read: %2")
                            .arg(shown(dstDirPath), ShellError::reasonOf(errno)));
        }
        // Same device and inode: the destination holds this very item. A move then has nothing to
        // do, while a copy or link gets a numbered name without a question, as replacing an item
        // with itself would send the source to the trash.
        const bool itself = existing.st_dev == st.st_dev && existing.st_ino == st.st_ino;
        if (itself && m_request.kind == FileOperationKind::Move) {
            skip(srcPath, {1, 0}); // already where it is to go
            return Result::Skipped;
        }
        // Worked out before the question, so that the user can be shown the name KeepBoth would
        // give.
        const QByteArray numbered = freeName(dstDir.fd(), name, isFolder, &number);
        ConflictAnswer answer = ConflictAnswer::KeepBoth; // a copy beside itself
        if (!itself &&
            !decide(srcPath, st, joinPath(dstDirPath, finalName), existing, numbered, &answer))
            return Result::Stop;
        // Merging needs a folder on both sides and is not for links. In other cases Merge, which
        // can come from an answer given for all, falls through to the next test and skips the
        // item, so nothing is replaced that the user did not agree to.
        if (answer == ConflictAnswer::Merge && isFolder && S_ISDIR(existing.st_mode) && !isLink)
            return merge(srcDir, name, srcPath, st, dstDir, dstDirPath, finalName, topLevel);
        if (answer == ConflictAnswer::Skip || answer == ConflictAnswer::Merge) {
            skip(srcPath, measure(srcDir, name.constData(), st));
            return Result::Skipped;
        }
        if (answer == ConflictAnswer::Replace) {
            replace = true;
            break;
        }
        keepBoth = true;
        finalName = numbered;
    }

    const auto made = [&](const QByteArray& placedName) {
        if (topLevel)
            m_summary.made.append(joinPath(dstDirPath, placedName));
    };
    if (m_request.kind == FileOperationKind::Move) {
        // Set by moveByRename when a rename cannot do the move; its result then means nothing, and
        // the copying below takes over.
        bool otherDrive = false;
        const Result moved = moveByRename(srcDir, name, srcPath, isFolder, dstDir, &finalName,
                                          replace, keepBoth, &otherDrive);
        if (!otherDrive) {
            if (moved == Result::Done) {
                ++m_progress.itemsDone;
                made(finalName);
            }
            return moved;
        }
        // The first pass counted this source as 1 item and 0 bytes. If it turns out to be 3 items
        // with 30 bytes, 2 items and 30 bytes are added, so the progress can still end at its
        // totals.
        if (st.st_dev == m_destinationDevice) {
            // Counted as one rename; it is a copy after all.
            const Size size = measure(srcDir, name.constData(), st);
            m_progress.itemsTotal += size.items - 1;
            m_progress.bytesTotal += size.bytes;
        }
    }

    // Made under a temporary name beside its target, then put in place.
    const bool moving = m_request.kind == FileOperationKind::Move;
    // Filled for a move alone: the tree of what was really copied, which removeCopied later goes
    // by.
    Copied record;
    QByteArray temporary;
    Result built = Result::NameTaken;
    // NameTaken means the temporary name exists already, so another is tried. Any other result,
    // success or failure, ends the loop.
    for (int attempt = 0; built == Result::NameTaken && attempt < maxTemporaryTries; ++attempt) {
        temporary = HostFileCopy::temporaryName(finalName);
        if (isLink) {
            if (::symlinkat(srcPath.constData(), dstDir.fd(), temporary.constData()) == 0) {
                // A link is not made by makeEntry, so it is counted here.
                ++m_progress.itemsDone;
                built = Result::Done;
            } else if (errno != EEXIST)
                return fail(srcPath, errno,
                            QStringLiteral("a link cannot be made in \"%1\": %2")
                                .arg(shown(dstDirPath), ShellError::reasonOf(errno)));
        } else
            built = makeEntry(srcDir, name, srcPath, st, dstDir.fd(), temporary,
                              moving ? &record : nullptr);
    }
    if (built == Result::NameTaken)
        return fail(srcPath, EEXIST);
    if (built != Result::Done)
        return built;
    // The old item goes to the trash only once the new one is complete beside it, so a copy that
    // fails half way costs the user nothing. If the trash refuses, the new one is removed and the
    // old one stays.
    if (replace) {
        const QString why = HostTrash::moveToTrash(dstDir, finalName, m_request.homeTrash);
        if (!why.isEmpty()) {
            HostFileCopy::removeTree(dstDir.fd(), temporary.constData());
            return fail(srcPath, 0,
                        QStringLiteral("the item \"%1\" that has its name cannot be moved to "
                                       "the trash: %2")
                            .arg(shown(joinPath(dstDirPath, finalName)), why));
        }
    }
    if (const int error =
            putInPlace(dstDir.fd(), temporary, &finalName, name, isFolder, keepBoth, &number)) {
        // The temporary item must not be left behind in the user's folder under a name they never
        // chose.
        HostFileCopy::removeTree(dstDir.fd(), temporary.constData());
        return fail(srcPath, error);
    }
    made(finalName);
    if (moving) {
        // The source goes last, when the copy has its final name. ENOTEMPTY is no failure here:
        // children that failed to copy, or came later, keep their folder alive in the old place.
        if (const int error = removeCopied(srcDir, record); error && error != ENOTEMPTY)
            return fail(
                srcPath, error,
                QStringLiteral("it was copied to \"%1\", but cannot be removed from "
                               "where it was: %2")
                    .arg(shown(joinPath(dstDirPath, finalName)), ShellError::reasonOf(error)));
    }
    return Result::Done;
}

// Puts a folder's entries into a folder that already exists. Each child goes through place, so
// conflicts further down are asked about in the same way and folders within can be merged in turn.
FileOperationWorker::Result
FileOperationWorker::merge(int srcDir, const QByteArray& name, const QByteArray& srcPath,
                           const struct stat& st, const HostDirectory& dstDir,
                           const QByteArray& dstDirPath, const QByteArray& existingName,
                           bool topLevel)
{
    const HostDirectory in = HostDirectory::openChild(srcDir, name.constData(), false);
    if (!in.isOpen())
        return fail(srcPath, in.error());
    // The folder was opened by name some time after it was looked at. A different device or inode
    // means another one has taken its place, which the user did not choose.
    if (in.identity() != DirectoryIdentity{quint64(st.st_dev), quint64(st.st_ino)})
        return fail(srcPath, 0, QStringLiteral("another item came to stand under its name"));
    const HostDirectory out =
        HostDirectory::openChild(dstDir.fd(), existingName.constData(), false);
    const QByteArray outPath = joinPath(dstDirPath, existingName);
    if (!out.isOpen())
        return fail(srcPath, out.error(),
                    QStringLiteral("the folder \"%1\" cannot be opened: %2")
                        .arg(shown(outPath), ShellError::reasonOf(out.error())));
    QList<QByteArray> names;
    if (const int error = HostFileCopy::entryNames(in.fd(), &names))
        return fail(srcPath, error);
    // Counts the folder itself; its children are counted as each is placed.
    ++m_progress.itemsDone;
    for (const QByteArray& entry : std::as_const(names)) {
        if (cancelled())
            return Result::Stop;
        const QByteArray childPath = joinPath(srcPath, entry);
        m_progress.current = childPath;
        struct stat child;
        Result result;
        if (fstatat(in.fd(), entry.constData(), &child, AT_SYMLINK_NOFOLLOW) != 0)
            result = fail(childPath, errno);
        else
            result = place(in.fd(), entry, childPath, child, out, outPath, false);
        // A failed or skipped child does not end the merge; only Stop does.
        if (result == Result::Stop)
            return Result::Stop;
    }
    // What was left out (skipped, failed, or added meanwhile) keeps the folder where it was.
    if (m_request.kind == FileOperationKind::Move &&
        ::unlinkat(srcDir, name.constData(), AT_REMOVEDIR) != 0 && errno != ENOTEMPTY &&
        errno != EEXIST)
        return fail(srcPath, errno);
    if (topLevel)
        m_summary.made.append(outPath);
    return Result::Done;
}

// Moves by renaming, which leaves the contents untouched. It returns Done also when it sets
// otherDrive and has moved nothing, so the caller must look at that flag before the result.
FileOperationWorker::Result
FileOperationWorker::moveByRename(int srcDir, const QByteArray& name, const QByteArray& srcPath,
                                  bool isFolder, const HostDirectory& dstDir, QByteArray* finalName,
                                  bool replace, bool keepBoth, bool* otherDrive)
{
    // Two errors call for copying instead: the target is on another file system, or the move
    // cannot be made with the promise not to replace anything.
    const auto elsewhere = [otherDrive](int error) {
        *otherDrive = error == EXDEV || error == ShellVerbs::cannotMoveSafely;
        return *otherDrive;
    };
    int number = 1;
    if (!replace) {
        for (;;) {
            const int error = ShellVerbs::moveWithoutReplacing(srcDir, name.constData(),
                                                               dstDir.fd(), finalName->constData());
            if (error == 0 || elsewhere(error))
                return Result::Done;
            // The name was free when place looked, yet something took it since. With keepBoth the
            // next free number is tried, up to maxNumber; without it the user is told.
            if ((error != EEXIST && error != ENOTEMPTY) || !keepBoth || number >= maxNumber)
                return fail(srcPath, error, ShellVerbs::reasonOfMove(error));
            *finalName = freeName(dstDir.fd(), name, isFolder, &number);
        }
    }
    // Beside its target under a temporary name first, then the old item to the trash, then
    // into place: a failure on the way moves it back where it was.
    QByteArray temporary;
    // Starts as EEXIST only to enter the loop; each try sets it anew.
    int error = EEXIST;
    for (int attempt = 0; error == EEXIST && attempt < maxTemporaryTries; ++attempt) {
        temporary = HostFileCopy::temporaryName(*finalName);
        error = ShellVerbs::moveWithoutReplacing(srcDir, name.constData(), dstDir.fd(),
                                                 temporary.constData());
    }
    if (elsewhere(error))
        return Result::Done;
    if (error)
        return fail(srcPath, error, ShellVerbs::reasonOfMove(error));
    // Undoes the first rename, again without replacing, in case something else has taken the old
    // name meanwhile.
    const auto back = [&] {
        ShellVerbs::moveWithoutReplacing(dstDir.fd(), temporary.constData(), srcDir,
                                         name.constData());
    };
    if (const QString why = HostTrash::moveToTrash(dstDir, *finalName, m_request.homeTrash);
        !why.isEmpty()) {
        back();
        return fail(
            srcPath, 0,
            QStringLiteral("the item that has its name cannot be moved to the trash: %1").arg(why));
    }
    // Between the trash and this step another program may create the name; the rename then fails,
    // and the new arrival is not overwritten.
    error = ShellVerbs::moveWithoutReplacing(dstDir.fd(), temporary.constData(), dstDir.fd(),
                                             finalName->constData());
    if (error) {
        back();
        return fail(srcPath, error, ShellVerbs::reasonOfMove(error));
    }
    return Result::Done;
}

// Copies one entry by its kind under exactly dstName. If that name exists it returns NameTaken and
// reports nothing, which leaves the choice to the caller: place tries another temporary name,
// copyFolder makes it a failure. A device or socket is refused without being opened.
FileOperationWorker::Result FileOperationWorker::makeEntry(int srcDir, const QByteArray& name,
                                                           const QByteArray& srcPath,
                                                           const struct stat& st, int dstDir,
                                                           const QByteArray& dstName,
                                                           Copied* record)
{
    m_progress.current = srcPath;
    switch (st.st_mode & S_IFMT) {
    case S_IFREG:
        return copyFile(srcDir, name, srcPath, st, dstDir, dstName, record);
    case S_IFDIR:
        return copyFolder(srcDir, name, srcPath, st, dstDir, dstName, record);
    case S_IFLNK: {
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t n =
            ::readlinkat(srcDir, name.constData(), target.data(), size_t(target.size()));
        // readlinkat cuts a long target short without an error and adds no terminator. A result
        // that fills the whole buffer may thus be incomplete, and is refused rather than made into
        // a link that points elsewhere.
        if (n < 0 || n >= target.size())
            return fail(srcPath, n < 0 ? errno : ENAMETOOLONG);
        target.truncate(n);
        if (::symlinkat(target.constData(), dstDir, dstName.constData()) != 0)
            return errno == EEXIST ? Result::NameTaken : fail(srcPath, errno);
        break;
    }
    case S_IFIFO:
        // Made anew, never opened: opening one would wait for a writer.
        if (::mkfifoat(dstDir, dstName.constData(), st.st_mode & 0777) != 0)
            return errno == EEXIST ? Result::NameTaken : fail(srcPath, errno);
        break;
    default:
        return fail(srcPath, 0,
                    S_ISSOCK(st.st_mode)
                        ? QStringLiteral("it is a socket, which is never copied")
                        : QStringLiteral("it is a device, which is never opened or copied"));
    }
    return entryDone(name, st, record);
}

FileOperationWorker::Result FileOperationWorker::entryDone(const QByteArray& name,
                                                           const struct stat& st, Copied* record)
{
    // Device and inode are noted so that removeCopied can tell this entry from one that takes its
    // name later. The false says it is no folder, and there are no children.
    if (record)
        *record = {name, st.st_dev, st.st_ino, false, {}};
    ++m_progress.itemsDone;
    report(false);
    return Result::Done;
}

// Copies a regular file's contents into a new file. On each failure that is reported the bytes not
// yet counted are added all the same, so that the progress can still reach its total; NameTaken
// adds none, as the file is tried again.
FileOperationWorker::Result FileOperationWorker::copyFile(int srcDir, const QByteArray& name,
                                                          const QByteArray& srcPath,
                                                          const struct stat& st, int dstDir,
                                                          const QByteArray& dstName, Copied* record)
{
    const bool moving = m_request.kind == FileOperationKind::Move;
    // O_NONBLOCK: should a FIFO have come under the name since it was looked at, opening
    // it does not wait; it is then refused as another item.
    FileDescriptor in(::openat(srcDir, name.constData(),
                               O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (in.fd < 0) {
        addBytes(st.st_size);
        return fail(srcPath, errno);
    }
    struct stat opened;
    // Checked on the open descriptor, so what was checked is what is read, whatever happens to the
    // name afterwards.
    if (fstat(in.fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != st.st_ino ||
        opened.st_dev != st.st_dev) {
        addBytes(st.st_size);
        return fail(srcPath, 0, QStringLiteral("another item came to stand under its name"));
    }
    // A copy has the source's permissions less the umask (applied by the kernel), as cp
    // gives; a move keeps them whole, set below once the contents are written.
    const mode_t mode = moving ? 0600 : (st.st_mode & 0777);
    // O_EXCL makes the kernel refuse a name that exists, a link included, so nothing is ever
    // written into another file.
    FileDescriptor out(::openat(dstDir, dstName.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (out.fd < 0) {
        if (errno == EEXIST)
            return Result::NameTaken;
        addBytes(st.st_size);
        return fail(srcPath, errno);
    }
    qint64 copied = 0;
    int error = HostFileCopy::copyContents(
        in.fd, out.fd, st.st_size,
        [this](qint64 bytes) {
            // Called as the contents are written: it counts the bytes, sends a report when one is
            // due, and returns false to ask for a stop.
            addBytes(bytes);
            report(false);
            return !cancelled();
        },
        &copied);
    QString reason;
    if (!error && moving) {
        // Checked before the source may go: all of it, and it did not change meanwhile.
        struct stat after;
        if (fstat(in.fd, &after) != 0)
            error = errno;
        else if (copied != after.st_size || after.st_size != st.st_size ||
                 after.st_mtim.tv_sec != st.st_mtim.tv_sec ||
                 after.st_mtim.tv_nsec != st.st_mtim.tv_nsec)
            reason = QStringLiteral("it changed while it was being copied, so it is left where "
                                    "it was");
        else
            error = HostFileCopy::keepAttributes(out.fd, st);
    }
    // Closed by hand and not by the destructor, because some file systems report a failed write
    // only now. An earlier error or reason is kept, as it is nearer the cause.
    if (::close(out.take()) != 0 && !error && reason.isEmpty())
        error = errno;
    // A cancel that came while the file was written (also one whose single write had
    // already gone, as an empty or small file's) removes it.
    if (!error && cancelled())
        error = ECANCELED;
    if (error || !reason.isEmpty()) {
        ::unlinkat(dstDir, dstName.constData(), 0);
        if (error == ECANCELED)
            return Result::Stop;
        // With a size of 100 and 40 bytes copied, 60 are added. If the file grew and 120 were
        // copied, the difference is -20 and nothing is added.
        addBytes(std::max<qint64>(0, st.st_size - copied));
        return reason.isEmpty() ? fail(srcPath, error) : fail(srcPath, 0, reason);
    }
    // The source of a copy may have become shorter while it was read; the bytes that never came
    // are counted, so the totals still agree.
    if (copied < st.st_size)
        addBytes(st.st_size - copied);
    return entryDone(name, st, record);
}

// Copies a folder with all below it. A child that fails is reported and left out, and the folder
// still counts as done; a stop or an error of the folder itself removes all that was made of it.
FileOperationWorker::Result FileOperationWorker::copyFolder(int srcDir, const QByteArray& name,
                                                            const QByteArray& srcPath,
                                                            const struct stat& st, int dstDir,
                                                            const QByteArray& dstName,
                                                            Copied* record)
{
    const bool moving = m_request.kind == FileOperationKind::Move;
    const HostDirectory in = HostDirectory::openChild(srcDir, name.constData(), false);
    if (!in.isOpen())
        return fail(srcPath, in.error());
    if (in.identity() != DirectoryIdentity{quint64(st.st_dev), quint64(st.st_ino)})
        return fail(srcPath, 0, QStringLiteral("another item came to stand under its name"));
    QList<QByteArray> names;
    // Read before the new folder is made, so a source that cannot be listed leaves nothing to
    // clear away.
    if (const int error = HostFileCopy::entryNames(in.fd(), &names))
        return fail(srcPath, error);
    // Made open to its owner while it is filled; its own mode is given at the end.
    if (::mkdirat(dstDir, dstName.constData(), 0700) != 0)
        return errno == EEXIST ? Result::NameTaken : fail(srcPath, errno);
    const HostDirectory out = HostDirectory::openChild(dstDir, dstName.constData(), false);
    const auto giveUp = [&](Result result) {
        HostFileCopy::removeTree(dstDir, dstName.constData());
        return result;
    };
    if (!out.isOpen()) {
        const int error = out.error();
        return giveUp(fail(srcPath, error));
    }
    // Written before the children are copied, since theirs are appended to it; the true marks a
    // folder.
    if (record)
        *record = {name, st.st_dev, st.st_ino, true, {}};
    ++m_progress.itemsDone;
    for (const QByteArray& entry : std::as_const(names)) {
        if (cancelled())
            return giveUp(Result::Stop);
        const QByteArray childPath = joinPath(srcPath, entry);
        struct stat child;
        Result result;
        // A fresh record for each child, so nothing is carried over from the one before.
        Copied childRecord;
        if (fstatat(in.fd(), entry.constData(), &child, AT_SYMLINK_NOFOLLOW) != 0)
            result = fail(childPath, errno);
        else {
            result = makeEntry(in.fd(), entry, childPath, child, out.fd(), entry,
                               record ? &childRecord : nullptr);
            if (result == Result::NameTaken) // the source listed a name twice
                result = fail(childPath, EEXIST);
        }
        if (result == Result::Stop)
            return giveUp(Result::Stop);
        // Children that failed stay out of the record, and so removeCopied leaves them where they
        // are.
        if (record && result == Result::Done)
            record->children.push_back(std::move(childRecord));
    }
    // Last, because a mode without write permission would keep the folder from being filled. For a
    // copy, 0775 with a umask of 022 gives 0755.
    const int error = moving ? HostFileCopy::keepAttributes(out.fd(), st)
                             : (::fchmod(out.fd(), st.st_mode & 0777 & ~m_umask) == 0 ? 0 : errno);
    if (error)
        return giveUp(fail(srcPath, error));
    return Result::Done;
}

// Removes the source of a finished move by its record, not by listing the folder, so an entry that
// was not copied is never deleted. Children go before their folder. It returns the first error, or
// 0, after trying the rest.
int FileOperationWorker::removeCopied(int dirFd, const Copied& copied)
{
    struct stat now;
    // An entry that is already gone is what was wanted, so it counts as removed.
    if (fstatat(dirFd, copied.name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (now.st_dev != copied.device || now.st_ino != copied.inode)
        return 0; // another item stands there now: it was not copied, so it stays
    if (!copied.isFolder)
        return ::unlinkat(dirFd, copied.name.constData(), 0) == 0 ? 0 : errno;
    int error = 0;
    {
        const HostDirectory directory =
            HostDirectory::openChild(dirFd, copied.name.constData(), false);
        if (!directory.isOpen())
            return directory.error();
        for (const Copied& child : copied.children) {
            if (const int childError = removeCopied(directory.fd(), child); childError && !error)
                error = childError;
        }
    }
    // A folder that still holds something may give either EEXIST or ENOTEMPTY; both become
    // ENOTEMPTY, the one value that place lets pass.
    if (::unlinkat(dirFd, copied.name.constData(), AT_REMOVEDIR) != 0 && !error)
        error = errno == EEXIST ? ENOTEMPTY : errno;
    return error;
}

// Finds the next numbered name that is not taken. The number is raised before use and handed back,
// so a start of 1 tries 2 first, and a later call goes on after the last one tried. At maxNumber
// the candidate is returned even if it is taken; the callers' moves do not replace, so they report
// it.
QByteArray FileOperationWorker::freeName(int dstDir, const QByteArray& name, bool isFolder,
                                         int* number)
{
    QByteArray candidate;
    struct stat st;
    do
        candidate = HostFileCopy::numberedName(name, ++*number, isFolder);
    while (*number < maxNumber &&
           fstatat(dstDir, candidate.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0);
    return candidate;
}

// Gives the finished temporary item its final name, and returns 0 or the error. If the name was
// taken meanwhile and both are to be kept, it goes on from the number already used: after 2 comes
// 3. finalName then holds the name really given.
int FileOperationWorker::putInPlace(int dstDir, const QByteArray& temporary, QByteArray* finalName,
                                    const QByteArray& name, bool isFolder, bool keepBoth,
                                    int* number)
{
    for (;;) {
        const int error = ShellVerbs::moveWithoutReplacing(dstDir, temporary.constData(), dstDir,
                                                           finalName->constData());
        if ((error != EEXIST && error != ENOTEMPTY) || !keepBoth || *number >= maxNumber)
            return error;
        *finalName = freeName(dstDir, name, isFolder, number);
    }
}

// For errors of the source itself, where the error number is enough to give the reason.
FileOperationWorker::Result FileOperationWorker::fail(const QByteArray& path, int error)
{
    return fail(path, error, sourceReason(error));
}

// Notes a failure and asks the user how to go on, unless an earlier answer was to skip all errors.
// It returns Failed to carry on with the next item, or Stop.
FileOperationWorker::Result FileOperationWorker::fail(const QByteArray& path, int error,
                                                      const QString& reason)
{
    const QString message = QStringLiteral("%1 \"%2\": %3").arg(verb(), shown(path), reason);
    m_summary.failed.append({path, message});
    if (m_skipErrors)
        return Result::Failed;
    // Forced, so the progress is up to date while the worker waits.
    report(true);
    // Must come before the signal: an answer that arrives while no question is marked as asked is
    // dropped, and the worker would wait on.
    m_state->beginAsking(FileOperationState::Question::Error);
    emit m_state->relay->errorAsked({path, message, error});
    int answer = 0;
    bool forAll = false;
    // No answer means the operation was cancelled, which finish reads from the flag; stopped is
    // set only when the user chose Stop.
    if (!m_state->waitForAnswer(&answer, &forAll))
        return Result::Stop;
    answered();
    if (ErrorAnswer(answer) == ErrorAnswer::Stop) {
        m_summary.stopped = true;
        return Result::Stop;
    }
    // Once true it stays so, as the question is then not asked again.
    m_skipErrors = forAll;
    return Result::Failed;
}

// Finds out what to do about a taken name, by an earlier answer for all or by asking. It returns
// false only when the operation is cancelled, and then leaves the answer as it was.
bool FileOperationWorker::decide(const QByteArray& srcPath, const struct stat& st,
                                 const QByteArray& existingPath, const struct stat& existing,
                                 const QByteArray& keptBothName, ConflictAnswer* answer)
{
    // Answers for all are kept by the pair of kinds: 0 for two items that are not folders, 1 for
    // such an item onto a folder, 2 for a folder onto such an item, 3 for two folders. Agreeing to
    // merge all folders thus does not decide about files.
    const int kinds = (S_ISDIR(st.st_mode) ? 2 : 0) + (S_ISDIR(existing.st_mode) ? 1 : 0);
    if (m_conflictForAll[kinds]) {
        *answer = *m_conflictForAll[kinds];
        return true;
    }
    FileConflict conflict;
    conflict.source = srcPath;
    conflict.existing = existingPath;
    conflict.sourceIsFolder = S_ISDIR(st.st_mode);
    conflict.existingIsFolder = S_ISDIR(existing.st_mode);
    // A folder has no size of its own to show, and -1 marks that.
    conflict.sourceSize = conflict.sourceIsFolder ? -1 : qint64(st.st_size);
    conflict.existingSize = conflict.existingIsFolder ? -1 : qint64(existing.st_size);
    conflict.sourceModified = modified(st);
    conflict.existingModified = modified(existing);
    conflict.keptBothName = keptBothName;
    report(true);
    // Marked before the signal is sent, as in fail, so that a quick answer is not lost.
    m_state->beginAsking(FileOperationState::Question::Conflict);
    emit m_state->relay->conflictAsked(conflict);
    int value = 0;
    bool forAll = false;
    if (!m_state->waitForAnswer(&value, &forAll))
        return false;
    answered();
    *answer = ConflictAnswer(value);
    if (forAll)
        m_conflictForAll[kinds] = *answer;
    return true;
}

// Counts what was left out as done, with its items and bytes, since the totals include it and the
// progress would otherwise stop short.
void FileOperationWorker::skip(const QByteArray& srcPath, Size size)
{
    m_summary.skipped.append(srcPath);
    m_progress.itemsDone += size.items;
    addBytes(size.bytes);
    report(false);
}

void FileOperationWorker::addBytes(qint64 bytes)
{
    m_progress.bytesDone += bytes;
}

// Sends the progress, at most once in each interval unless forced. Forced reports come where the
// state must be seen at once: after counting, before a question, and at the end.
void FileOperationWorker::report(bool force)
{
    const Clock::time_point now = Clock::now();
    if (!force && now - m_lastReport < std::chrono::milliseconds(FileOperation::progressIntervalMs))
        return;
    m_lastReport = now;
    // The rate is sampled before it is read, so speed and time left include the bytes up to now.
    m_rate.sample(now, m_progress.bytesDone);
    m_progress.bytesPerSecond = m_rate.bytesPerSecond();
    m_progress.secondsLeft =
        m_progress.counting ? -1 : m_rate.secondsLeft(m_progress.bytesTotal - m_progress.bytesDone);
    emit m_state->relay->progressed(m_progress);
}

// Called after each answer: the time the user took to decide is no transfer time, and would
// otherwise make the rate look far too slow.
void FileOperationWorker::answered()
{
    m_rate.restart(Clock::now(), m_progress.bytesDone);
}

// Builds the closing message and sends the last two signals. Two made items and one skipped give
// 'Copied 2 items into "..."' followed by "1 skipped."; parts that are zero are left out.
void FileOperationWorker::finish()
{
    m_summary.cancelled = cancelled();
    // Counts the sources that were placed, not the entries below them, so a folder with a hundred
    // files is one item here.
    const qsizetype made = m_summary.made.size();
    const QString done = [this] {
        switch (m_request.kind) {
        case FileOperationKind::Copy:
            return QStringLiteral("Copied");
        case FileOperationKind::Move:
            return QStringLiteral("Moved");
        case FileOperationKind::Link:
            return QStringLiteral("Linked to");
        }
        return QString();
    }();
    QString message = QStringLiteral("%1 %2 %3 into \"%4\".")
                          .arg(done)
                          .arg(made)
                          .arg(made == 1 ? QStringLiteral("item") : QStringLiteral("items"),
                               shown(m_request.destination));
    if (!m_summary.skipped.isEmpty())
        message += QStringLiteral(" %1 skipped.").arg(m_summary.skipped.size());
    if (!m_summary.failed.isEmpty())
        message += QStringLiteral(" %1 failed.").arg(m_summary.failed.size());
    // A cancel is named ahead of a stop, so a message never carries both words.
    if (m_summary.cancelled)
        message = QStringLiteral("Cancelled. ") + message;
    else if (m_summary.stopped)
        message = QStringLiteral("Stopped. ") + message;
    m_summary.message = message;
    // No item is being worked on any more; the forced report shows this before the finished
    // signal, which comes last.
    m_progress.current.clear();
    report(true);
    emit m_state->relay->finished(m_summary);
}

} // namespace shell
