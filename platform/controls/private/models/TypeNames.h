#pragma once

#include <shell/ChildItem.h>

#include <QString>

namespace controls {

// The type of a child as the desktop names it: the comment of its MIME type, found from the
// name alone (QMimeDatabase matching by extension: nothing is opened, so the GUI thread may
// ask), that of a folder for folders, nothing for the namespace's virtual items.
// Thread-safe: each thread keeps what it found by the name's suffix.
class TypeNames {
public:
    static QString of(const shell::ChildItem& item);
};

} // namespace controls
