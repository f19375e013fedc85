#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFlags>
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QVector>

namespace shell {

// The display-name flags of the shell, with their values.
enum class DisplayNameFlag : unsigned {
    Normal = 0,          // the name in the desktop's context ("Local Disk (C:)")
    InFolder = 0x1,      // the name relative to its parent folder
    ForEditing = 0x1000, // the name to put in an in-place editor
    ForParsing = 0x8000, // "C:\a\b", "\\server\share\a", "::{CLSID}", "::{CLSID}\name"
};
Q_DECLARE_FLAGS(DisplayNameFlags, DisplayNameFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(DisplayNameFlags)

// A child keeps these in 10 bits (ChildItem): none may be above 0x200.
enum class Attribute : unsigned {
    Folder = 0x1,
    FileSystem = 0x2,        // the item is a host file or directory
    HasSubfolders = 0x4,     // a hint until SubfoldersSettled is also set
    SubfoldersSettled = 0x8, // HasSubfolders has been checked against the folder's contents
    Removable = 0x10,        // a removable or optical drive
    ReadOnly = 0x20,
    Link = 0x40,      // a symbolic link
    Hidden = 0x80,    // name begins with "."
    Dangling = 0x100, // a symbolic link whose target does not exist
    // A folder the user may not open: its check for subfolders was refused (access denied).
    // Known where SubfoldersSettled is set, and only for folders that are not links.
    Unreadable = 0x200,
};
Q_DECLARE_FLAGS(Attributes, Attribute)
Q_DECLARE_OPERATORS_FOR_FLAGS(Attributes)

// What a folder lists, as the shell controls' ObjectTypes ask for it.
enum class ObjectType : unsigned {
    Folders = 0x1,
    NonFolders = 0x2,
    Hidden = 0x4,
};
Q_DECLARE_FLAGS(ObjectTypes, ObjectType)
Q_DECLARE_OPERATORS_FOR_FLAGS(ObjectTypes)

// The host's kind of a file-system item, from d_type or fstatat (never by opening it).
// Other is a kind the host names but none of these (a whiteout).
enum class FileType : unsigned char {
    Unknown,
    Directory,
    Regular,
    Symlink,
    Other,
    Virtual,
    Fifo,
    Socket,
    CharDevice,
    BlockDevice,
};

enum class DriveKind : unsigned char { Fixed, Removable, CdRom, CdWriter };

// Which directory a descriptor stood for: its device and inode, to tell later whether a
// path still leads to the same directory.
struct DirectoryIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const DirectoryIdentity&, const DirectoryIdentity&) = default;
};

} // namespace shell
