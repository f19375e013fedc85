#pragma once

#include <names/NamespaceMap.h>

namespace shell {

// Icon-theme names of namespace items: the virtual folders and drives by kind, folders,
// and files by their MIME type, found from the name alone. Any thread (QMimeDatabase is
// thread-safe).
class ShellIcons {
public:
    static QString iconName(const NamespaceMap& map, const ItemLocation& location,
                            Attributes attributes);
};

} // namespace shell
