#pragma once

#include <QByteArray>

namespace shell {

// The user's home and desktop directories on the host. Each reads the host where it says
// so, without a bound: call those off the GUI thread.

// $HOME, or userDatabaseHomeDirectory() when $HOME is unset.
QByteArray hostHomeDirectory();
// The home directory of the user's password entry, or "/" without one. It may ask a
// network user database, which may not answer.
QByteArray userDatabaseHomeDirectory();
// The user's desktop directory: $XDG_DESKTOP_DIR, else the XDG_DESKTOP_DIR line of
// userDirsFileName(home), else home/Desktop. It need not exist. Reads user-dirs.dirs.
QByteArray hostDesktopDirectory(const QByteArray& home);
// hostDesktopDirectory(hostHomeDirectory()).
QByteArray hostDesktopDirectory();
// Read nothing: the user-dirs.dirs that names the desktop, in $XDG_CONFIG_HOME (or
// home/.config); and the desktop without it, $XDG_DESKTOP_DIR or home/Desktop.
QByteArray userDirsFileName(const QByteArray& home);
QByteArray defaultDesktopDirectory(const QByteArray& home);
// Whether the desktop directory is there (a directory, or a link to one). Stats it.
bool desktopDirectoryExists(const QByteArray& desktop);

} // namespace shell
