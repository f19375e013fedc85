#pragma once

#include <host/HostDirectory.h>

#include <QByteArray>
#include <QString>

namespace shell {

// The desktop's trash as freedesktop.org's Trash standard lays it out, written here
// because the Qt we build on puts a file into "files" and "info" of the current directory
// when it cannot find the home trash. Plain functions; moveToTrash on worker threads only.
namespace HostTrash {

// $XDG_DATA_HOME/Trash, the data home defaulting to ~/.local/share; empty when neither
// XDG_DATA_HOME nor HOME is set, which homeTrashMissing() says in words for the user.
QByteArray homeTrashPath();
QString homeTrashMissing();

// Moves name, an entry of the open directory parent, to the trash of its drive: the home
// trash (homeTrash, made when missing) for an item on the home trash's mount, else the
// drive's own ($topdir/.Trash/$uid or $topdir/.Trash-$uid). Its .trashinfo file is written
// first, under a name that no other item in that trash has; the item is only ever renamed,
// never copied, and nothing stays behind when that fails. The reason it failed, in words for
// the user, or an empty string.
QString moveToTrash(const HostDirectory& parent, const QByteArray& name,
                    const QByteArray& homeTrash);

// A path as a .trashinfo file's Path= holds it: every byte but the unreserved ones and "/"
// percent-encoded.
QByteArray encodePath(const QByteArray& path);

} // namespace HostTrash

} // namespace shell
