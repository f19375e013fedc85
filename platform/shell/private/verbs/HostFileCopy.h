#pragma once

#include <host/HostDirectory.h>

#include <QByteArray>
#include <functional>
#include <sys/stat.h>

namespace shell {

// The system calls of copying, as plain functions for a file operation's thread: each acts
// relative to directory descriptors, never follows the item it is given, and returns 0 or an
// errno value.
namespace HostFileCopy {

// The prefix of every temporary name a file operation writes under.
inline constexpr char temporaryPrefix[] = ".copying-";

// A fresh temporary name for name (not yet taken when made; the caller creates it with an
// exclusive call and tries another on EEXIST): ".copying-XXXXXX-name", cut to NAME_MAX.
QByteArray temporaryName(const QByteArray& name);
// The name "Keep both" gives as its number-th try: "a (2).txt", "folder (2)"; cut to fit.
QByteArray numberedName(const QByteArray& name, int number, bool isFolder);

// Copies what remains of from into to, by copy_file_range where the kernel can, else
// sendfile, else read and write; size is what from is expected to hold (an end seen before
// it is checked by a read). chunkDone(bytes) is called after each step and returns false to
// stop (then the result is ECANCELED). copied gets the bytes copied.
int copyContents(int from, int to, qint64 size, const std::function<bool(qint64)>& chunkDone,
                 qint64* copied);

// The names in an open directory, but "." and "..".
int entryNames(int dirFd, QList<QByteArray>* names);

// Gives an open file or folder the owner (where allowed), mode and times of st, as a move
// keeps them.
int keepAttributes(int fd, const struct stat& st);

// Removes dirFd/name and, for a directory, everything below it, never following a link.
int removeTree(int dirFd, const char* name);

// Whether the directory open as dirFd is the directory identified, or lies below it,
// judged by walking up its ".." entries to the root.
bool liesWithin(int dirFd, const DirectoryIdentity& directory);

// The process's umask, read without changing it.
mode_t currentUmask();

} // namespace HostFileCopy

} // namespace shell
