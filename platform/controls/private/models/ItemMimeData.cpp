#include <models/ItemMimeData.h>

#include <controls/TShellFolder.h>

#include <shell/Namespace.h>

#include <QMimeData>
#include <QStringList>

namespace controls {

QByteArray fileUriOf(const QByteArray& hostPath)
{
    // The bytes themselves: QUrl's form takes a QString, which would replace the bytes that
    // are not UTF-8.
    return QByteArrayLiteral("file://") + hostPath.toPercentEncoding("/");
}

QStringList itemDragTypes()
{
    return {QStringLiteral("text/uri-list"), QStringLiteral("text/plain")};
}

QMimeData* itemMimeData(const QList<shell::ItemIdList>& items, ItemTransfer transfer)
{
    const auto& space = shell::Namespace::instance();
    QStringList names;
    QList<QByteArray> uris;
    bool allOnDisk = !items.isEmpty();
    for (const shell::ItemIdList& item : items) {
        names << TShellFolder::pathNameOf(item);
        if (const std::optional<QByteArray> path = space.hostPath(item))
            uris << fileUriOf(*path);
        else
            allOnDisk = false;
    }
    auto* data = new QMimeData;
    data->setText(names.join(QLatin1Char('\n')));
    if (!allOnDisk)
        return data;
    // RFC 2483: lines end in CR LF.
    QByteArray uriList;
    for (const QByteArray& uri : uris)
        uriList += uri + "\r\n";
    data->setData(QStringLiteral("text/uri-list"), uriList);
    if (transfer == ItemTransfer::Drag)
        return data;
    const bool cut = transfer == ItemTransfer::Cut;
    // The GNOME form: the operation, then one URI a line, with no line end after the last.
    QByteArray copied = cut ? QByteArrayLiteral("cut") : QByteArrayLiteral("copy");
    for (const QByteArray& uri : uris)
        copied += '\n' + uri;
    data->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    // KDE's mark on the uri list: "1" for cut, "0" for copy.
    data->setData(QStringLiteral("application/x-kde-cutselection"), cut ? "1" : "0");
    return data;
}

} // namespace controls
