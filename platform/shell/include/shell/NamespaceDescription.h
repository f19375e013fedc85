#pragma once

#include <shell/ShellTypes.h>

#include <QByteArray>
#include <QString>
#include <QVector>
#include <optional>

namespace shell {

// One drive letter and what stands behind it.
struct DriveDescription {
    QChar letter; // 'C'..'Z'
    DriveKind kind = DriveKind::Fixed;
    bool medium = true;  // for host optical and removable drives: the state when read
    QByteArray hostPath; // empty when there is no medium; a host drive may also
                         // hold a medium that is not mounted (medium true, no path)
    QString label;       // the volume label, or empty
    QByteArray device;   // host drives: the block device (/dev/sr0) to ask about its
                         // medium; empty for described drives, whose medium is fixed
};

struct ShareDescription {
    QString name; // "\\server\share", maybe with more: "\\server\export\path"
    QByteArray hostPath;
};

// A folder known only by its class identifier.
struct ClassFolderDescription {
    enum class Parent { Desktop, Computer };
    QString clsid; // "{4F0B6C9A-0000-4000-8000-000000000001}", braces included
    QString name;  // its normal display name
    Parent parent = Parent::Desktop;
    std::optional<QByteArray> hostPath; // its contents, when it has any
};

// What the namespace stands on: read from the JSON file that SHELLBENCH_NAMESPACE names,
// or from the host. All host paths are absolute.
struct NamespaceDescription {
    QByteArray desktop; // the user's desktop directory (may not exist on a host)
    QByteArray home;
    QVector<DriveDescription> drives;
    QVector<ShareDescription> shares;
    QVector<ClassFolderDescription> folders;
    bool drivesGiven = false; // drives came from a description: no host drive is read
    bool sharesGiven = false; // shares came from a description: they replace the host's
};

// The description file's format. UTF-8 JSON, every key optional:
//
//   {
//     "desktop": "/tmp/ns/desktop",
//     "home": "/tmp/ns/home",
//     "drives": [
//       {"letter": "C", "kind": "fixed",    "path": "/tmp/ns/c", "label": "System"},
//       {"letter": "D", "kind": "cdwriter", "path": "/tmp/ns/d", "label": "Backup disc"},
//       {"letter": "E", "kind": "cdrom",    "medium": false},
//       {"letter": "F", "kind": "removable", "medium": true, "path": "/tmp/ns/stick"}
//     ],
//     "shares": [
//       {"name": "\\\\server\\share", "path": "/tmp/ns/share"},
//       {"name": "\\\\nas\\export\\photos", "path": "/tmp/ns/photos"}
//     ],
//     "folders": [
//       {"clsid": "{4F0B6C9A-0000-4000-8000-000000000001}", "name": "Samples",
//        "parent": "desktop", "path": "/tmp/ns/samples"},
//       {"clsid": "{4F0B6C9A-0000-4000-8000-000000000002}", "name": "Empty", "parent": "computer"}
//     ]
//   }
//
//   desktop            path     the user's desktop directory; default: the host's
//                               (UserDirectories.h)
//   home               path     the home folder; default: $HOME
//   drives             array    the drives; given, the host's mount table is not read at all
//                               and no mount is watched
//   drives[i].letter   string   one capital letter, C to Z, each once
//   drives[i].kind     string   fixed (default), removable, cdrom or cdwriter
//   drives[i].medium   boolean  default true; false only for removable, cdrom and cdwriter
//   drives[i].path     path     the medium's contents: needed with a medium, refused without
//   drives[i].label    string   the volume label, at most 255 characters; default none
//   shares             array    the network shares under Network; given without drives, they
//                               replace only the host's shares
//   shares[i].name     string   \\server\share, maybe with more parts (\\nas\export\photos),
//                               each at most 255 characters, 4096 in all; each once,
//                               ignoring case
//   shares[i].path     path     the share's contents
//   folders            array    folders known only by a class identifier
//   folders[i].clsid   string   {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, hexadecimal; each once,
//                               ignoring case; not one of the shell's own (NamespaceMap)
//   folders[i].name    string   its display name, not empty, at most 255 characters
//   folders[i].parent  string   desktop (default) or computer
//   folders[i].path    path     optional: the folder's contents
//
// Names and labels hold no control character. A path is absolute, names an existing
// directory and has no "." or ".." segment; it is read through the lossless name mapping
// (HostNames.h), so "/tmp/caf\uf0e9" is /tmp/caf followed by the byte 0xE9. Any fault, a key
// given twice included (JsonRepeatedKey.h), is one message naming the file, the key and what
// was expected:
//   The namespace description "/tmp/ns.json" is faulty: drives[2].path: expected an existing
//   directory; "/tmp/ns/e" does not exist.

} // namespace shell
