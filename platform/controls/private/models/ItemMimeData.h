#pragma once

#include <shell/ItemIdList.h>

#include <QByteArray>
#include <QList>
#include <QModelIndex>
#include <QStringList>

class QMimeData;

namespace controls {

// What the clipboard and drags carry for shell items, in the formats the desktop's file
// managers read (shell::FileTransfer writes them): `text/uri-list` (file URIs
// percent-encoded from the host's bytes, so a name that is not UTF-8 comes through as it
// is), `x-special/gnome-copied-files` and KDE's cut mark (the clipboard only), and the path
// names as text. An item without a host path
// (Computer, Network, a class folder with no contents on disk) has only its path name: when
// any item has none, the data is the text alone, so a paste never takes part of what was
// chosen. GUI thread only (it reads the namespace).
enum class ItemTransfer { Copy, Cut, Drag };

QMimeData* itemMimeData(const QList<shell::ItemIdList>& items, ItemTransfer transfer);
// The formats a drag of items offers, for the models' mimeTypes().
QStringList itemDragTypes();
// A model's data for a drag of these indexes (those of the first column), idOf giving each
// one's item; nothing when none is valid.
template <typename IdOf> QMimeData* dragMimeData(const QModelIndexList& indexes, IdOf idOf)
{
    QList<shell::ItemIdList> items;
    for (const QModelIndex& index : indexes) {
        if (index.isValid() && index.column() == 0)
            items << idOf(index);
    }
    return items.isEmpty() ? nullptr : itemMimeData(items, ItemTransfer::Drag);
}

} // namespace controls
