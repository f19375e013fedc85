#include <names/ShellIcons.h>

#include <names/HostNames.h>

#include <QMimeDatabase>
#include <optional>

namespace shell {

using Root = ItemLocation::Root;

namespace {

// The inode type of a file that is no regular file, directory or link, with the icon that
// the common themes have to stand in for the type's own, or nothing.
struct InodeIcon {
    const char* type;
    const char* standIn;
};

std::optional<InodeIcon> inodeIcon(FileType type)
{
    switch (type) {
    case FileType::Fifo:
        return InodeIcon{"inode/fifo", "emblem-synchronizing"};
    case FileType::Socket:
        return InodeIcon{"inode/socket", "emblem-shared"};
    case FileType::CharDevice:
        return InodeIcon{"inode/chardevice", "application-x-firmware"};
    case FileType::BlockDevice:
        return InodeIcon{"inode/blockdevice", "drive-harddisk"};
    default:
        return std::nullopt;
    }
}

} // namespace

QString ShellIcons::iconName(const NamespaceMap& map, const ItemLocation& location,
                             Attributes attributes, FileType type, bool executable)
{
    if (location.segments.isEmpty()) {
        switch (location.root) {
        case Root::Desktop:
            return QStringLiteral("user-desktop");
        case Root::Home:
            return QStringLiteral("user-home");
        case Root::Computer:
            return QStringLiteral("computer");
        case Root::Network:
            return QStringLiteral("network-workgroup");
        case Root::Share:
            return QStringLiteral("folder-remote");
        case Root::ClassFolder:
            return QStringLiteral("folder");
        case Root::Drive:
            switch (map.description().drives.at(location.index).kind) {
            case DriveKind::Fixed:
                return QStringLiteral("drive-harddisk");
            case DriveKind::Removable:
                return QStringLiteral("drive-removable-media");
            case DriveKind::CdRom:
                return QStringLiteral("drive-optical");
            case DriveKind::CdWriter:
                return QStringLiteral("media-optical");
            }
        }
    }
    const QString link =
        attributes.testFlag(Attribute::Link) ? QStringLiteral(" +emblem-symbolic-link") : QString();
    if (attributes.testFlag(Attribute::Folder))
        return QStringLiteral("folder") + link +
               (attributes.testFlag(Attribute::Unreadable) ? QStringLiteral(" +emblem-unreadable")
                                                           : QString());
    static const QMimeDatabase database;
    if (const auto inode = inodeIcon(type))
        return database.mimeTypeForName(QLatin1StringView(inode->type)).iconName() + u' ' +
               QLatin1StringView(inode->standIn) + link;
    // By name only: the file's content is never read. A theme that has no icon of the
    // type's own has one of its generic kind (a spreadsheet, an archive, a script).
    const QList<QMimeType> types =
        database.mimeTypesForFileName(nameFromHost(location.segments.last()));
    const QMimeType mime =
        types.isEmpty() ? database.mimeTypeForName(QStringLiteral("application/octet-stream"))
                        : types.first();
    const QString named = mime.iconName() + u' ' + mime.genericIconName() + link;
    if (executable && mime.isDefault())
        return QStringLiteral("application-x-executable ") + named;
    return named;
}

} // namespace shell
