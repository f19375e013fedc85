/*
 * Checks a proposed item name and looks up, renames or trashes host items, keeping no state
 * between calls. Lookups and the rename start from a root path and a list of name segments; apart
 * from the root itself, an item is reached through its opened parent directory. Trashing takes a
 * whole path and goes through Qt instead. The rename does not repeat the name check, so a name has
 * to pass that first.
 */
#include "ShellVerbs.h"

#include "HostNames.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace shell {

namespace ShellVerbs {

namespace {

HostDirectory openParent(const QByteArray& root, const QList<QByteArray>& segments)
{
    // Needs at least one segment. With exactly one, the list handed on is empty and the root
    // itself is opened.
    return HostDirectory::open(root, segments.first(segments.size() - 1));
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
    // Counted in host bytes, not characters, as one character can take several; exactly NAME_MAX
    // bytes still passes.
    if (nameToHost(newName).size() > NAME_MAX)
        return QStringLiteral("the name is longer than %1 bytes").arg(NAME_MAX);
    return std::nullopt;
}

int statItem(const QByteArray& root, const QList<QByteArray>& segments, EntryKind* kind)
{
    // The root has no segment to look up in a parent, so it is asked by path. stat follows links:
    // a root that links to a directory counts as one.
    if (segments.isEmpty()) {
        struct stat st;
        if (::stat(root.constData(), &st) != 0)
            return errno;
        *kind = {S_ISDIR(st.st_mode) ? FileType::Directory : FileType::Regular,
                 S_ISDIR(st.st_mode)};
        return 0;
    }
    const HostDirectory parent = openParent(root, segments);
    if (!parent.isOpen())
        return parent.error();
    return statEntry(parent.fd(), segments.last().constData(), kind);
}

int enterDirectory(const QByteArray& root, const QList<QByteArray>& segments)
{
    const HostDirectory directory = HostDirectory::open(root, segments);
    return directory.isOpen() ? 0 : directory.error();
}

int rename(const QByteArray& root, const QList<QByteArray>& segments, const QByteArray& newName)
{
    const HostDirectory parent = openParent(root, segments);
    if (!parent.isOpen())
        return parent.error();
    // Both names resolve against this one descriptor, so the item stays in its directory.
    // RENAME_NOREPLACE makes the kernel refuse a taken name with EEXIST in the same step, leaving
    // no gap as a separate check would.
    const int fd = parent.fd();
    if (::renameat2(fd, segments.last().constData(), fd, newName.constData(), RENAME_NOREPLACE) !=
        0)
        return errno;
    return 0;
}

std::optional<QString> moveToTrash(const QByteArray& path)
{
    // lstat examines the item itself, so a link whose target is gone still counts as present.
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return QString::fromLocal8Bit(strerror(errno));
    QFile file(QString::fromUtf8(path));
    if (!file.moveToTrash())
        return file.errorString();
    return std::nullopt;
}

} // namespace ShellVerbs

} // namespace shell
