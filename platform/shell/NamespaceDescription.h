#pragma once

#include "ShellTypes.h"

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

// Reads a namespace description file. Throws ShellError naming the file, the key and what
// was expected, for bad JSON, an unknown key, a duplicate letter, a missing directory...
NamespaceDescription readNamespaceDescription(const QString& fileName);
// Parses the description's text; fileName is used in messages only. Without "drives" it
// reads the host's drives and shares; without "desktop" or "home", the host's directories.
NamespaceDescription parseNamespaceDescription(const QByteArray& json, const QString& fileName);

// The description of the host: drives and shares from the mount table, optical drives,
// removable disks; desktop and home from the environment ($HOME, xdg desktop dir).
// Throws ShellError when the mount table cannot be read.
NamespaceDescription hostNamespaceDescription();
// The user's desktop directory: $XDG_DESKTOP_DIR, else the XDG_DESKTOP_DIR line of
// user-dirs.dirs in $XDG_CONFIG_HOME (or ~/.config), else $HOME/Desktop. It need not exist.
QByteArray hostDesktopDirectory();
// $HOME, or the home directory of the user's password entry when $HOME is unset.
QByteArray hostHomeDirectory();
// The description that the process uses: the SHELLBENCH_NAMESPACE file when set,
// otherwise the host's.
NamespaceDescription namespaceDescriptionFromEnvironment();

} // namespace shell
