#pragma once

#include "HostDirectory.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace shell {

// The host side of the namespace's checks and verbs, as plain functions that run on a
// worker thread and return errno values (0 for success). The namespace turns them into
// messages.
namespace ShellVerbs {

// Why a new name cannot be given to an item, or nothing when it can.
std::optional<QString> checkNewName(const QString& newName);

// The kind of the item at root/segments (the root itself when segments is empty).
int statItem(const QByteArray& root, const QList<QByteArray>& segments, EntryKind* kind);
// Whether root/segments can be entered as a directory now.
int enterDirectory(const QByteArray& root, const QList<QByteArray>& segments);
// Renames the last segment to newName in its directory, never replacing an item.
int rename(const QByteArray& root, const QList<QByteArray>& segments, const QByteArray& newName);
// Moves the item at path to the trash; the message when that failed.
std::optional<QString> moveToTrash(const QByteArray& path);

} // namespace ShellVerbs

} // namespace shell
