#include <names/ShellIcons.h>

#include <names/HostNames.h>

#include <QMimeDatabase>

namespace shell {

using Root = ItemLocation::Root;

QString ShellIcons::iconName(const NamespaceMap& map, const ItemLocation& location,
                             Attributes attributes)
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
        return QStringLiteral("folder") + link;
    // By name only: the file's content is never read. A theme that has no icon of the
    // type's own has one of its generic kind (a spreadsheet, an archive, a script).
    static const QMimeDatabase database;
    const QList<QMimeType> types =
        database.mimeTypesForFileName(nameFromHost(location.segments.last()));
    const QMimeType type =
        types.isEmpty() ? database.mimeTypeForName(QStringLiteral("application/octet-stream"))
                        : types.first();
    return type.iconName() + u' ' + type.genericIconName() + link;
}

} // namespace shell
