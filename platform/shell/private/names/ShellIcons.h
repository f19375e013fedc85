#pragma once

#include <names/NamespaceMap.h>

namespace shell {

// Icon-theme names of namespace items: the virtual folders and drives by kind, folders,
// and files by their MIME type, found from the name alone. The names to try are given best
// first, separated by spaces (a file's type, then its generic kind); a name after "+" is an
// emblem drawn over the icon (a symbolic link's, a folder the user may not open). Any
// thread (QMimeDatabase is thread-safe).
//
// A pipe, a socket and a device have the icon the MIME database names for their inode type
// (inode/fifo...), then one that the common themes do have (they seldom hold the inode
// ones), chosen to look like what the item is: a hard disk for a block device, a circuit
// board for a character device. An executable file (any execute bit) whose name says no
// type of its own has the executable icon; one whose name does (a script, a picture on a
// drive that marks every file executable) keeps its type's.
class ShellIcons {
public:
    static QString iconName(const NamespaceMap& map, const ItemLocation& location,
                            Attributes attributes, FileType type = FileType::Unknown,
                            bool executable = false);
};

} // namespace shell
