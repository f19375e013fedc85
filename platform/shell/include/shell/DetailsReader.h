#pragma once

#include <shell/ChildItem.h>

#include <QByteArray>

namespace shell {

// Reads what a details view shows of a folder's children beyond their listing (the size and
// the time of the last change) with statx, relative to the folder's directory, on the
// calling thread and on the idle threads of Qt's global pool. For workers only: a slow
// drive holds the caller. Owned by one thread.
class DetailsReader {
public:
    // Opens the host directory `hostPath`; one that cannot be opened reads nothing.
    explicit DetailsReader(const QByteArray& hostPath);
    ~DetailsReader();
    DetailsReader(const DetailsReader&) = delete;
    DetailsReader& operator=(const DetailsReader&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Gives the children that have no details theirs (ChildItem::fillDetails). A child the
    // host does not answer for (gone since, no permission) gets size 0 and no time.
    void fill(const ChildItems& items) const;
    // The children whose details on the host are not those they hold, as copies that hold
    // the new ones, in their order.
    ChildItems changed(const ChildItems& items) const;

private:
    int m_fd = -1; // the directory
};

} // namespace shell
