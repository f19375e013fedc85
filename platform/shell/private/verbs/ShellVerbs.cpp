#include <verbs/ShellVerbs.h>

#include <names/HostNames.h>
#include <shell/ShellError.h>
#include <verbs/HostTrash.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace shell {

namespace ShellVerbs {

namespace {

std::atomic<void (*)(Step)> stepHook = nullptr;

// Why the folder that holds an item cannot be opened.
QString missingParent(int error)
{
    return error == ENOENT ? QStringLiteral("the folder that held it no longer exists")
                           : ShellError::reasonOf(error);
}

// Opens each folder below the root without following a link: used when the listing that
// showed the item is not at hand, so that a folder swapped for a link never leads the verb
// out of the drive.
QString openWithoutLinks(const Target& target, HostDirectory* parent)
{
    HostDirectory directory = HostDirectory::open(target.root, {});
    for (qsizetype i = 0; directory.isOpen() && i + 1 < target.segments.size(); ++i) {
        const QByteArray& segment = target.segments.at(i);
        HostDirectory next = HostDirectory::openChild(directory.fd(), segment.constData(), false);
        if (!next.isOpen()) {
            struct stat st;
            if (fstatat(directory.fd(), segment.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(st.st_mode))
                return QStringLiteral("the folder \"%1\" on its path is a symbolic link, which is "
                                      "not followed to change an item")
                    .arg(nameFromHost(segment));
        }
        directory = std::move(next);
    }
    if (!directory.isOpen())
        return missingParent(directory.error());
    *parent = std::move(directory);
    return {};
}

} // namespace

std::optional<QString> checkNewName(const QString& newName)
{
    if (newName.isEmpty())
        return QStringLiteral("a name cannot be empty");
    if (newName.contains(u'/') || newName.contains(QChar(0)))
        return QStringLiteral("a name cannot contain \"/\"");
    // The backslash separates a path name's segments, so a name shows a host backslash
    // (and a control character) escaped: taken as typed, the item would be named otherwise.
    if (newName.contains(u'\\'))
        return QStringLiteral("a name cannot contain \"\\\"");
    if (std::any_of(newName.cbegin(), newName.cend(), [](QChar c) { return c.unicode() < 0x20; }))
        return QStringLiteral("a name cannot contain control characters");
    if (newName == u"." || newName == u"..")
        return QStringLiteral("\"%1\" is not a valid name").arg(newName);
    if (nameToHost(newName).size() > NAME_MAX)
        return QStringLiteral("the name is longer than %1 bytes").arg(NAME_MAX);
    return std::nullopt;
}

int statItem(const QByteArray& root, const QList<QByteArray>& segments, EntryKind* kind)
{
    if (segments.isEmpty()) {
        struct stat st;
        if (::stat(root.constData(), &st) != 0)
            return errno;
        *kind = {S_ISDIR(st.st_mode) ? FileType::Directory : FileType::Regular,
                 S_ISDIR(st.st_mode)};
        return 0;
    }
    const HostDirectory parent = HostDirectory::open(root, segments.first(segments.size() - 1));
    if (!parent.isOpen())
        return parent.error();
    return statEntry(parent.fd(), segments.last().constData(), kind);
}

int enterDirectory(const QByteArray& root, const QList<QByteArray>& segments)
{
    const HostDirectory directory = HostDirectory::open(root, segments);
    return directory.isOpen() ? 0 : directory.error();
}

QString openParent(const Target& target, HostDirectory* parent)
{
    if (!target.listedParent)
        return openWithoutLinks(target, parent);
    // The way the listing went, following the links the user browsed through; but the verb
    // acts there only if that is still the directory the listing read.
    HostDirectory directory =
        HostDirectory::open(target.root, target.segments.first(target.segments.size() - 1));
    if (!directory.isOpen())
        return missingParent(directory.error());
    if (directory.identity() != target.listedParent)
        return QStringLiteral("the folder that held it has been moved or replaced since it was "
                              "shown; refresh the folder and try again");
    *parent = std::move(directory);
    return {};
}

int moveWithoutReplacing(int fromDir, const char* name, int toDir, const char* newName,
                         MoveLeft* left)
{
    if (left)
        *left = MoveLeft::Untouched;
    if (::renameat2(fromDir, name, toDir, newName, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // The file system cannot rename without replacing (FUSE file systems of the older
    // protocol, some network file systems): ways that still never replace an item.
    struct stat st;
    if (fstatat(fromDir, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (S_ISDIR(st.st_mode)) {
        // rename(2) replaces an existing directory only when it is empty, and never a
        // non-directory (ENOTDIR): with the new name seen free just before, the narrow race
        // left can at worst replace an empty folder made in between, losing nothing.
        struct stat existing;
        if (fstatat(toDir, newName, &existing, AT_SYMLINK_NOFOLLOW) == 0)
            return EEXIST;
        if (errno != ENOENT)
            return errno;
        if (::renameat(fromDir, name, toDir, newName) != 0)
            return errno == ENOTDIR ? EEXIST : errno;
        return 0;
    }
    // Anything else: a hard link never replaces; the old name goes once the new one stands.
    if (::linkat(fromDir, name, toDir, newName, 0) != 0) {
        switch (errno) {
        case EPERM:
        case EOPNOTSUPP:
        case ENOSYS:
        case EROFS: // what FUSE file systems that leave link out answer
        case EMLINK:
            return cannotMoveSafely;
        default:
            return errno;
        }
    }
    // Link and unlink are two steps: another program may put a different file under either
    // name in between. Each name is removed only while the other still holds the file
    // linked, so the file never loses its last name, and the race left is the instant
    // between that look and the unlink, never a whole call to a slow drive.
    enum class Holds { Yes, No, Unknown };
    int lookError = 0;
    const auto holds = [&st, &lookError](int dir, const char* entry) {
        struct stat now;
        if (fstatat(dir, entry, &now, AT_SYMLINK_NOFOLLOW) != 0) {
            lookError = errno;
            return errno == ENOENT ? Holds::No : Holds::Unknown;
        }
        return now.st_dev == st.st_dev && now.st_ino == st.st_ino ? Holds::Yes : Holds::No;
    };
    const auto report = [left](MoveLeft what) {
        if (left)
            *left = what;
    };
    reached(Step::Linked);
    const Holds oldHolds = holds(fromDir, name);
    // Another item stands under the old name: ours, if it was linked, has the new name alone.
    if (oldHolds == Holds::No)
        return holds(toDir, newName) == Holds::Yes ? 0 : itemSwapped;
    if (oldHolds == Holds::Unknown) {
        report(MoveLeft::MaybeBothNames);
        return lookError;
    }
    if (::unlinkat(fromDir, name, 0) == 0)
        return 0;
    const int error = errno;
    switch (holds(fromDir, name)) {
    case Holds::No:
        // The drive removed it and then failed to answer: the move is made, unless another
        // program took the file away meanwhile.
        return holds(toDir, newName) == Holds::Yes ? 0 : error;
    case Holds::Unknown:
        report(MoveLeft::MaybeBothNames);
        return error;
    case Holds::Yes:
        break;
    }
    // The old name stands: the new one is taken back while it still holds the file.
    Holds newHolds = holds(toDir, newName);
    if (newHolds == Holds::Yes)
        newHolds = ::unlinkat(toDir, newName, 0) == 0 ? Holds::No
                                                      : holds(toDir, newName); // done, unanswered?
    report(newHolds == Holds::No    ? MoveLeft::TakenBack
           : newHolds == Holds::Yes ? MoveLeft::BothNames
                                    : MoveLeft::MaybeBothNames);
    return error;
}

void setStepHook(void (*hook)(Step step))
{
    stepHook = hook;
}

void reached(Step step)
{
    if (const auto hook = stepHook.load())
        hook(step);
}

QString reasonOfMove(int error)
{
    switch (error) {
    case 0:
        return {};
    case ENOENT:
        return QStringLiteral("the item no longer exists");
    case itemSwapped:
        return QStringLiteral("another program put a different item under its name meanwhile, "
                              "so it is left as it is");
    case cannotMoveSafely:
        return QStringLiteral("the drive's file system can only rename by replacing whatever "
                              "has the new name, and cannot give the item a second name (a hard "
                              "link) either, so it is left as it is");
    default:
        return ShellError::reasonOf(error);
    }
}

QString rename(const Target& target, const QByteArray& newName)
{
    HostDirectory parent;
    if (QString why = openParent(target, &parent); !why.isEmpty())
        return why;
    MoveLeft left;
    const int error = moveWithoutReplacing(parent.fd(), target.segments.last().constData(),
                                           parent.fd(), newName.constData(), &left);
    if (error == 0)
        return {};
    const QString names = QStringLiteral("\"%1\" and \"%2\"")
                              .arg(nameFromHost(target.segments.last()), nameFromHost(newName));
    switch (left) {
    case MoveLeft::Untouched:
        return reasonOfMove(error);
    case MoveLeft::TakenBack:
        return reasonOfMove(error) +
               (error == itemSwapped ? QString() : QStringLiteral("; it keeps its name"));
    case MoveLeft::BothNames:
        return reasonOfMove(error) +
               QStringLiteral(", after the new name was made; that could not be taken back "
                              "either, so the item now has both names, %1")
                   .arg(names);
    case MoveLeft::MaybeBothNames:
        return reasonOfMove(error) +
               QStringLiteral(", after the new name was made; the drive no longer tells "
                              "whether it was taken back, so the item may now have both "
                              "names, %1")
                   .arg(names);
    }
    return reasonOfMove(error);
}

QString moveToTrash(const Target& target)
{
    HostDirectory parent;
    if (QString why = openParent(target, &parent); !why.isEmpty())
        return why;
    return HostTrash::moveToTrash(parent, target.segments.last(), target.homeTrash);
}

QString makeFolder(const Target& target, QByteArray* made)
{
    HostDirectory parent;
    if (QString why = openParent(target, &parent); !why.isEmpty())
        return why;
    const QByteArray& base = target.segments.last();
    for (int number = 1; number <= maxNumberedNames; ++number) {
        const QByteArray name = number == 1 ? base : base + ' ' + QByteArray::number(number);
        // mkdirat never replaces: a taken name fails with EEXIST, whatever holds it.
        if (::mkdirat(parent.fd(), name.constData(), 0777) == 0) {
            *made = name;
            return {};
        }
        if (errno != EEXIST)
            return ShellError::reasonOf(errno);
    }
    return QStringLiteral("every name from \"%1\" to \"%1 %2\" is taken")
        .arg(nameFromHost(base))
        .arg(maxNumberedNames);
}

} // namespace ShellVerbs

} // namespace shell
