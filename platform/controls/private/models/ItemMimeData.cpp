/*
 * Builds the QMimeData for copying, cutting or dragging shell items. One pass gathers each item's
 * name and, where the namespace gives one, its host path; the names become the text, and the paths
 * go to shell::FileTransfer only if no item lacked one.
 */
#include <models/ItemMimeData.h>

#include <controls/TShellFolder.h>

#include <shell/FileTransfer.h>
#include <shell/Namespace.h>

#include <QMimeData>
#include <QStringList>

namespace controls {

QStringList itemDragTypes()
{
    return {QStringLiteral("text/uri-list"), QStringLiteral("text/plain")};
}

QMimeData* itemMimeData(const QList<shell::ItemIdList>& items, ItemTransfer transfer)
{
    const auto& space = shell::Namespace::instance();
    QStringList names;
    QList<QByteArray> paths;
    // Starts false for an empty list, which therefore gets empty text and no file formats.
    bool allOnDisk = !items.isEmpty();
    for (const shell::ItemIdList& item : items) {
        names << TShellFolder::pathNameOf(item);
        // With three items, the second without a path, `names` gets three entries and `paths` two,
        // so their indexes need not match.
        if (const std::optional<QByteArray> path = space.hostPath(item))
            paths << *path;
        else
            allOnDisk = false;
    }
    // No parent is set, so the caller takes ownership.
    auto* data = new QMimeData;
    data->setText(names.join(QLatin1Char('\n')));
    if (!allOnDisk)
        return data;
    using shell::FileTransfer;
    // A drag is written as a Copy; the loop below then keeps only its URI list.
    const QHash<QString, QByteArray> formats =
        FileTransfer::write(paths, transfer == ItemTransfer::Cut ? FileTransfer::Operation::Cut
                                                                 : FileTransfer::Operation::Copy);
    for (auto format = formats.begin(); format != formats.end(); ++format) {
        // A drag offers the list alone: what a drop does is the target's to ask.
        if (transfer != ItemTransfer::Drag || format.key() == FileTransfer::uriListFormat)
            data->setData(format.key(), format.value());
    }
    return data;
}

} // namespace controls
