#pragma once

#include <shell/ChildItem.h>
#include <shell/ItemIdList.h>
#include <shell/NamespaceDescription.h>

#include <QHash>
#include <optional>

namespace shell {

// Where an item stands: a root of the namespace and the raw host names below the root's
// directory (for the desktop: below the desktop directory).
struct ItemLocation {
    enum class Root { Desktop, Home, Computer, Network, Drive, Share, ClassFolder };
    Root root = Root::Desktop;
    int index = -1; // the drive, share or class folder in the description
    QList<QByteArray> segments;
};

// The pure mapping of the namespace: identifier lists to locations and back, display
// names, parsing (by syntax only), the virtual children of the virtual folders, host
// paths, attributes and icons of items that need no host access. Touches no file system.
// GUI thread only (the namespace copies plain values out of it for its workers).
//
// Ids: a file system item's id is its raw host name, which never holds NUL; the id of a
// virtual child is NUL followed by a tag: "home", a class identifier "{...}", a drive
// letter, or a share's name.
class NamespaceMap {
public:
    static const QString computerClsid;
    static const QString networkClsid;
    static const QString desktopClsid;
    static const QString homeClsid;

    explicit NamespaceMap(NamespaceDescription description);

    const NamespaceDescription& description() const { return m_description; }
    void setDrives(const QVector<DriveDescription>& drives,
                   const QVector<ShareDescription>& shares);
    // Whether the desktop directory is there. Without it the desktop is a folder of the
    // shell's own: its parsing name is its class identifier, as off any drive.
    bool desktopFound() const { return m_desktopFound; }
    void setDesktopFound(bool found) { m_desktopFound = found; }

    std::optional<ItemLocation> locate(const ItemIdList& item) const;
    ItemIdList idList(const ItemLocation& location) const;
    // Reads a parsing name by its syntax; whether a file system item exists is not asked.
    std::optional<ItemLocation> parse(const QString& parsingName) const;

    // The names of an item, Normal, InFolder and ForEditing alike | ForParsing:
    //   desktop       Desktop | its directory's drive path (C:\Users\me\Desktop), else (or
    //                 while the directory is missing) "::" + desktopClsid
    //   home          the home directory's name | its drive path, else "::" + homeClsid
    //   Computer      Computer | "::" + computerClsid
    //   Network       Network | "::" + networkClsid
    //   drive         Label (X:), else Local Disk (X:), Removable Disk (X:), CD Drive (X:),
    //                 CD-RW Drive (X:) | X:\ (drive letters: HostDrives.h)
    //   share         \\server\share | the same
    //   class folder  its described name | ::{CLSID} (also under Computer)
    //   file item     its host name through the name mapping (HostNames.h) | the parent's
    //                 parsing name, a backslash, its name
    // The desktop's and home's own identifiers stand only for a directory on no drive.
    QString displayName(const ItemLocation& location, DisplayNameFlags flags) const;
    std::optional<QString> parsingNameOfHostPath(const QByteArray& hostPath) const;

    // The host directory that a location's segments start from, if it has one.
    std::optional<QByteArray> rootDirectory(const ItemLocation& location) const;
    std::optional<QByteArray> hostPath(const ItemLocation& location) const;
    // The description of the drive the location lies on, whatever its medium; nullptr off
    // any drive. Its medium field says whether one is known to be absent.
    const DriveDescription* drive(const ItemLocation& location) const;

    // Attributes of a root itself (a location without segments).
    Attributes rootAttributes(const ItemLocation& location) const;
    ChildItems virtualChildren(const ItemLocation& folder) const;
    QHash<QByteArray, QByteArray> virtualChildDirectories(const ItemLocation& folder) const;

    // A file-system child's type and whether it may be run (ChildItem::isExecutable) choose
    // among the icons of files; see ShellIcons.
    QString iconName(const ItemLocation& location, Attributes attributes,
                     FileType type = FileType::Unknown, bool executable = false) const;

    // The index of the described class folder with this identifier (any case), or -1.
    int classFolder(const QString& clsid) const;

private:
    QString rootParsingName(const ItemLocation& location) const;
    QString rootName(const ItemLocation& location) const;
    void indexShares();

    NamespaceDescription m_description;
    // Indexes into the description, so that finding an item costs the same however many
    // shares and class folders there are: by exact name, and by class identifier in
    // upper case.
    QHash<QString, int> m_shareIndex;
    QHash<QString, int> m_folderIndex;
    bool m_desktopFound = true;
};

} // namespace shell
