/*
 * Translates between the ways of naming a place in the shell's tree: an ItemIdList, a parsing name
 * and a host path. An ItemLocation stands between them: a root, an index into the description's
 * drives, shares or class folders, and the host names below that root. locate and parse produce
 * locations; idList, displayName, hostPath and their like consume them. The answers come from
 * m_description and the two indexes built over it. A location's index is a position in those
 * lists, so no location may be kept across setDrives.
 */
#include <names/NamespaceMap.h>

#include <names/HostNames.h>
#include <names/ParsingNameReader.h>
#include <names/ShellIcons.h>

namespace shell {

using Root = ItemLocation::Root;

// locate compares a tag with this text exactly, case included, and idList writes it into ids as it
// stands here.
const QString NamespaceMap::computerClsid =
    QStringLiteral("{20D04FE0-3AEA-1069-A2D8-08002B30309D}");
const QString NamespaceMap::networkClsid = QStringLiteral("{F02C1A0D-BE21-4350-88B0-7367FC96EF3C}");
// Our own identifiers for the desktop and the home folder when their directories lie on
// no drive (see README.md).
const QString NamespaceMap::desktopClsid = QStringLiteral("{6D8A1C3E-52B4-4F0A-9C7E-3B1F0D2A4E01}");
const QString NamespaceMap::homeClsid = QStringLiteral("{6D8A1C3E-52B4-4F0A-9C7E-3B1F0D2A4E02}");

namespace {

// The home folder's item id carries this word, while homeClsid appears in its parsing name.
const QByteArray homeTag = QByteArrayLiteral("home");

// The leading NUL marks an id as virtual. No host file name can hold that byte, so a directory
// called "home" and the home folder's own id stay distinct.
QByteArray virtualId(const QString& tag)
{
    return QByteArray(1, '\0') + tag.toUtf8();
}

QByteArray trimmedPath(QByteArray path)
{
    // The length test keeps the root directory whole: "/mnt/data//" becomes "/mnt/data", but "/"
    // does not become empty.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

QByteArray joinPath(const QByteArray& root, const QList<QByteArray>& segments)
{
    QByteArray path = trimmedPath(root);
    for (const QByteArray& segment : segments) {
        // Only the root "/" still ends in a slash here: "/" and "etc" give "/etc", not "//etc". An
        // empty root would give "/etc" as well, which is why hostPath turns empty roots away
        // first.
        if (!path.endsWith('/'))
            path += '/';
        path += segment;
    }
    return path;
}

QString joinNames(QString base, const QList<QByteArray>& segments)
{
    for (const QByteArray& segment : segments) {
        // A drive's base "C:\" already ends in a backslash and a CLSID does not, so "C:\" with "a"
        // and "b" gives "C:\a\b".
        if (!base.endsWith(u'\\'))
            base += u'\\';
        // nameFromHost maps a backslash inside a host name to U+F05C, so one name cannot read as
        // two segments.
        base += nameFromHost(segment);
    }
    return base;
}

} // namespace

NamespaceMap::NamespaceMap(NamespaceDescription description) : m_description(std::move(description))
{
    // Upper-casing here and in classFolder makes the lookup ignore case. The index is built once,
    // since setDrives leaves the folders alone.
    for (int i = 0; i < m_description.folders.size(); ++i)
        m_folderIndex.insert(m_description.folders.at(i).clsid.toUpper(), i);
    indexShares();
}

// Locations made earlier, and pointers from drive(), are stale after this call. Item ids keep
// their meaning, because they hold a drive's letter or a share's name and locate resolves those
// afresh.
void NamespaceMap::setDrives(const QVector<DriveDescription>& drives,
                             const QVector<ShareDescription>& shares)
{
    m_description.drives = drives;
    m_description.shares = shares;
    indexShares();
}

void NamespaceMap::indexShares()
{
    // Without this, the name of a removed share would still lead to a position that now belongs to
    // another share or to none.
    m_shareIndex.clear();
    for (int i = 0; i < m_description.shares.size(); ++i)
        m_shareIndex.insert(m_description.shares.at(i).name, i);
}

int NamespaceMap::classFolder(const QString& clsid) const
{
    return m_folderIndex.value(clsid.toUpper(), -1);
}

// Reads the ids from the front: up to two virtual ones choose the root, and the rest are host
// names. With drives C and D in that order, the tags computerClsid and "D" followed by "music"
// give Root::Drive, index 1 and the segment "music". Whether the host file exists is not checked.
std::optional<ItemLocation> NamespaceMap::locate(const ItemIdList& item) const
{
    ItemLocation location;
    qsizetype next = 0;
    auto tagAt = [&](qsizetype i) -> std::optional<QString> {
        if (i >= item.size() || !item.at(i).startsWith('\0'))
            return std::nullopt;
        return QString::fromUtf8(item.at(i).mid(1));
    };
    if (const auto tag = tagAt(0)) {
        next = 1;
        if (*tag == QLatin1String(homeTag)) {
            location.root = Root::Home;
        } else if (*tag == computerClsid) {
            location.root = Root::Computer;
            if (const auto child = tagAt(1)) {
                next = 2;
                // The tag's length tells the children apart: one character is a drive letter,
                // anything else is looked up as a CLSID.
                if (child->size() == 1) {
                    location.root = Root::Drive;
                    for (int i = 0; i < m_description.drives.size(); ++i) {
                        if (m_description.drives.at(i).letter == child->at(0))
                            location.index = i;
                    }
                } else {
                    location.root = Root::ClassFolder;
                    location.index = classFolder(*child);
                    // A class folder is found only below the parent its description gives. The
                    // sign is tested first because at() needs a valid index.
                    if (location.index >= 0 && m_description.folders.at(location.index).parent !=
                                                   ClassFolderDescription::Parent::Computer)
                        return std::nullopt;
                }
                // Catches an unknown CLSID and also a letter no drive has, which relies on a new
                // location's index being negative.
                if (location.index < 0)
                    return std::nullopt;
            }
        } else if (*tag == networkClsid) {
            location.root = Root::Network;
            if (const auto child = tagAt(1)) {
                next = 2;
                location.root = Root::Share;
                location.index = m_shareIndex.value(*child, -1);
                if (location.index < 0)
                    return std::nullopt;
            }
        } else {
            location.root = Root::ClassFolder;
            location.index = classFolder(*tag);
            if (location.index < 0 || m_description.folders.at(location.index).parent !=
                                          ClassFolderDescription::Parent::Desktop)
                return std::nullopt;
        }
    }
    for (qsizetype i = next; i < item.size(); ++i) {
        // Virtual ids may stand only at the front. One found here, or an empty id, makes the whole
        // item invalid instead of cutting it short.
        if (item.at(i).isEmpty() || item.at(i).startsWith('\0'))
            return std::nullopt;
        location.segments.append(item.at(i));
    }
    // Host names need a directory to lie in, so they are refused below Computer, Network and a
    // class folder without one. A drive with an empty hostPath is let through: its location
    // stands, though hostPath then gives nothing for it.
    if (!location.segments.isEmpty() && !rootDirectory(location) && !(location.root == Root::Drive))
        return std::nullopt;
    return location;
}

// The reverse of locate. For a drive, share or class folder the location's index must be valid, as
// at() does not tolerate a bad one.
ItemIdList NamespaceMap::idList(const ItemLocation& location) const
{
    QList<QByteArray> ids;
    switch (location.root) {
    case Root::Desktop:
        break;
    case Root::Home:
        ids.append(virtualId(QLatin1String(homeTag)));
        break;
    case Root::Computer:
        ids.append(virtualId(computerClsid));
        break;
    case Root::Network:
        ids.append(virtualId(networkClsid));
        break;
    case Root::Drive:
        ids.append(virtualId(computerClsid));
        ids.append(virtualId(m_description.drives.at(location.index).letter));
        break;
    case Root::Share:
        ids.append(virtualId(networkClsid));
        ids.append(virtualId(m_description.shares.at(location.index).name));
        break;
    case Root::ClassFolder: {
        const ClassFolderDescription& folder = m_description.folders.at(location.index);
        if (folder.parent == ClassFolderDescription::Parent::Computer)
            ids.append(virtualId(computerClsid));
        // Upper case gives one folder the same id bytes however its description writes the CLSID.
        ids.append(virtualId(folder.clsid.toUpper()));
        break;
    }
    }
    ids.append(location.segments);
    return ItemIdList(std::move(ids));
}

std::optional<ItemLocation> NamespaceMap::parse(const QString& parsingName) const
{
    return ParsingNameReader(*this).read(parsingName);
}

QString NamespaceMap::rootName(const ItemLocation& location) const
{
    switch (location.root) {
    case Root::Desktop:
        return QStringLiteral("Desktop");
    case Root::Home: {
        // Trimming comes first because the name is what follows the last slash: "/home/user/"
        // gives "user", where the untrimmed path would give nothing.
        const QByteArray home = trimmedPath(m_description.home);
        return nameFromHost(home.mid(home.lastIndexOf('/') + 1));
    }
    case Root::Computer:
        return QStringLiteral("Computer");
    case Root::Network:
        return QStringLiteral("Network");
    case Root::Drive: {
        const DriveDescription& drive = m_description.drives.at(location.index);
        // Both values go into one arg call, so a label that itself holds "%2" is kept as written.
        if (!drive.label.isEmpty())
            return QStringLiteral("%1 (%2:)").arg(drive.label, QString(drive.letter));
        switch (drive.kind) {
        case DriveKind::Fixed:
            return QStringLiteral("Local Disk (%1:)").arg(drive.letter);
        case DriveKind::Removable:
            return QStringLiteral("Removable Disk (%1:)").arg(drive.letter);
        case DriveKind::CdRom:
            return QStringLiteral("CD Drive (%1:)").arg(drive.letter);
        case DriveKind::CdWriter:
            return QStringLiteral("CD-RW Drive (%1:)").arg(drive.letter);
        }
        break;
    }
    case Root::Share:
        return m_description.shares.at(location.index).name;
    case Root::ClassFolder:
        return m_description.folders.at(location.index).name;
    }
    return {};
}

QString NamespaceMap::rootParsingName(const ItemLocation& location) const
{
    switch (location.root) {
    case Root::Desktop: {
        // The desktop goes by its CLSID while m_desktopFound is false, and also when no drive's
        // directory contains it.
        const auto onDrive =
            m_desktopFound ? parsingNameOfHostPath(m_description.desktop) : std::nullopt;
        return onDrive.value_or(QStringLiteral("::") + desktopClsid);
    }
    case Root::Home:
        return parsingNameOfHostPath(m_description.home).value_or(QStringLiteral("::") + homeClsid);
    case Root::Computer:
        return QStringLiteral("::") + computerClsid;
    case Root::Network:
        return QStringLiteral("::") + networkClsid;
    case Root::Drive:
        return QString(m_description.drives.at(location.index).letter) + QStringLiteral(":\\");
    case Root::Share:
        return m_description.shares.at(location.index).name;
    case Root::ClassFolder:
        return QStringLiteral("::") + m_description.folders.at(location.index).clsid.toUpper();
    }
    return {};
}

QString NamespaceMap::displayName(const ItemLocation& location, DisplayNameFlags flags) const
{
    const bool parsing = flags.testFlag(DisplayNameFlag::ForParsing);
    const bool inFolder = flags.testFlag(DisplayNameFlag::InFolder);
    if (!location.segments.isEmpty()) {
        if (parsing && !inFolder)
            return joinNames(rootParsingName(location), location.segments);
        return nameFromHost(location.segments.last());
    }
    if (parsing && inFolder) {
        const QString full = rootParsingName(location);
        if (full.startsWith(u"::") || location.root == Root::Drive || location.root == Root::Share)
            return full;
        return rootName(location);
    }
    return parsing ? rootParsingName(location) : rootName(location);
}

// Picks the drive whose directory is the deepest one containing the path. With Z at "/" and D at
// "/mnt/data", "/mnt/data/music" becomes "D:\music" and "/etc" becomes "Z:\etc". The comparison is
// textual: links are not resolved.
std::optional<QString> NamespaceMap::parsingNameOfHostPath(const QByteArray& hostPath) const
{
    const QByteArray path = trimmedPath(hostPath);
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < m_description.drives.size(); ++i) {
        const QByteArray root = trimmedPath(m_description.drives.at(i).hostPath);
        // Drives without a directory cannot contain a path. Between two drives on the same
        // directory, the first in the list wins.
        if (root.isEmpty() || root.size() <= bestLength)
            continue;
        // The slash after the root keeps "/mnt/data2" out of "/mnt/data". Equality is tested
        // first, so at() is reached only when the path is longer than the root.
        const bool below =
            path == root || root == "/" || (path.startsWith(root) && path.at(root.size()) == '/');
        if (below) {
            best = i;
            bestLength = root.size();
        }
    }
    if (best < 0)
        return std::nullopt;
    const QByteArray root = trimmedPath(m_description.drives.at(best).hostPath);
    const QByteArray rest = path.mid(root == "/" ? 1 : root.size());
    QList<QByteArray> segments;
    for (const QByteArray& part : rest.split('/')) {
        // Splitting "/music" yields an empty part before the slash, and doubled slashes yield
        // more; none of them is a segment.
        if (!part.isEmpty())
            segments.append(part);
    }
    return joinNames(QString(m_description.drives.at(best).letter) + QStringLiteral(":\\"),
                     segments);
}

std::optional<QByteArray> NamespaceMap::rootDirectory(const ItemLocation& location) const
{
    switch (location.root) {
    case Root::Desktop:
        return m_description.desktop;
    case Root::Home:
        return m_description.home;
    case Root::Computer:
    case Root::Network:
        return std::nullopt;
    case Root::Drive: {
        const QByteArray& path = m_description.drives.at(location.index).hostPath;
        return path.isEmpty() ? std::nullopt : std::optional(path);
    }
    case Root::Share:
        return m_description.shares.at(location.index).hostPath;
    case Root::ClassFolder:
        return m_description.folders.at(location.index).hostPath;
    }
    return std::nullopt;
}

std::optional<QByteArray> NamespaceMap::hostPath(const ItemLocation& location) const
{
    const auto root = rootDirectory(location);
    // The desktop and home fields come back from rootDirectory even when empty, so having a value
    // is not enough.
    if (!root || root->isEmpty())
        return std::nullopt;
    return joinPath(*root, location.segments);
}

const DriveDescription* NamespaceMap::drive(const ItemLocation& location) const
{
    return location.root == Root::Drive ? &m_description.drives.at(location.index) : nullptr;
}

Attributes NamespaceMap::rootAttributes(const ItemLocation& location) const
{
    // For virtual folders the description alone settles whether there are subfolders. Folders on
    // disk are given HasSubfolders without a look at the directory.
    const Attributes settledEmpty = Attribute::Folder | Attribute::SubfoldersSettled;
    const Attributes onDisk = Attribute::Folder | Attribute::FileSystem | Attribute::HasSubfolders;
    switch (location.root) {
    case Root::Desktop:
        return settledEmpty | Attribute::HasSubfolders;
    case Root::Home:
    case Root::Share:
        return onDisk;
    case Root::Computer: {
        bool any = !m_description.drives.isEmpty();
        for (const ClassFolderDescription& folder : m_description.folders)
            any = any || folder.parent == ClassFolderDescription::Parent::Computer;
        return any ? settledEmpty | Attribute::HasSubfolders : settledEmpty;
    }
    case Root::Network:
        return m_description.shares.isEmpty() ? settledEmpty
                                              : settledEmpty | Attribute::HasSubfolders;
    case Root::Drive: {
        const DriveDescription& drive = m_description.drives.at(location.index);
        Attributes attributes = drive.hostPath.isEmpty() ? settledEmpty : onDisk;
        // A CdRom drive without a directory thus gets Folder, SubfoldersSettled, Removable and
        // ReadOnly; a CdWriter is Removable but not ReadOnly.
        if (drive.kind != DriveKind::Fixed)
            attributes |= Attribute::Removable;
        if (drive.kind == DriveKind::CdRom)
            attributes |= Attribute::ReadOnly;
        return attributes;
    }
    case Root::ClassFolder:
        return m_description.folders.at(location.index).hostPath ? onDisk : settledEmpty;
    }
    return {};
}

ChildItems NamespaceMap::virtualChildren(const ItemLocation& folder) const
{
    // A directory below the desktop still has Root::Desktop, and without this test it would list
    // Home, Computer and Network again.
    if (!folder.segments.isEmpty())
        return {};
    QList<ItemLocation> children;
    auto classFolders = [&](ClassFolderDescription::Parent parent) {
        for (int i = 0; i < m_description.folders.size(); ++i) {
            if (m_description.folders.at(i).parent == parent)
                children.append({Root::ClassFolder, i, {}});
        }
    };
    switch (folder.root) {
    case Root::Desktop:
        children.append({Root::Home, -1, {}});
        children.append({Root::Computer, -1, {}});
        children.append({Root::Network, -1, {}});
        classFolders(ClassFolderDescription::Parent::Desktop);
        break;
    case Root::Computer: {
        // Positions are sorted, not the drives, because a location's index must refer to the
        // description's order: drives listed as D, C give 1, 0.
        QList<int> order;
        for (int i = 0; i < m_description.drives.size(); ++i)
            order.append(i);
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return m_description.drives.at(a).letter < m_description.drives.at(b).letter;
        });
        for (int i : order)
            children.append({Root::Drive, i, {}});
        classFolders(ClassFolderDescription::Parent::Computer);
        break;
    }
    case Root::Network:
        for (int i = 0; i < m_description.shares.size(); ++i)
            children.append({Root::Share, i, {}});
        break;
    default:
        break;
    }
    ChildItems items;
    for (const ItemLocation& child : children) {
        // Only the last id is kept, since a child's id is relative to the folder being listed.
        items.append(ChildItem(idList(child).last(), rootName(child), rootAttributes(child),
                               FileType::Virtual));
    }
    return items;
}

QHash<QByteArray, QByteArray>
NamespaceMap::virtualChildDirectories(const ItemLocation& folder) const
{
    QHash<QByteArray, QByteArray> directories;
    const ChildItems children = virtualChildren(folder);
    const ItemIdList base = idList(folder);
    for (const ChildItem& child : children) {
        // Each child is resolved again from its full id list. Children without a host directory,
        // such as Computer or an empty drive, are left out of the result.
        const auto location = locate(base.child(child.id().toByteArray()));
        if (!location)
            continue;
        if (const auto path = hostPath(*location))
            directories.insert(child.id().toByteArray(), *path);
    }
    return directories;
}

QString NamespaceMap::iconName(const ItemLocation& location, Attributes attributes, FileType type,
                               bool executable) const
{
    return ShellIcons::iconName(*this, location, attributes, type, executable);
}

} // namespace shell
