#pragma once

#include <names/NamespaceMap.h>

namespace shell {

// Icon-theme names of namespace items: the virtual folders and drives by kind, folders,
// and files by their MIME type, found from the name alone. The names to try are given best
// first, separated by spaces (a file's type, then its generic kind); a name after "+" is an
// emblem drawn over the icon (a symbolic link's). Any thread (QMimeDatabase is
// thread-safe).
class ShellIcons {
public:
    static QString iconName(const NamespaceMap& map, const ItemLocation& location,
                            Attributes attributes);
};

} // namespace shell
