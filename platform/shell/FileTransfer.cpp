/*
 * Converts between host paths and the clipboard formats in which file managers pass files. read()
 * prefers the format that holds the operation and the URIs together, and falls back to the plain
 * URI list with a separate flag for cut. write() fills all three, so that a reader of any one
 * finds the files. Paths remain raw bytes throughout, as a host name need not be valid UTF-8.
 */
#include <shell/FileTransfer.h>

#include <verbs/HostTrash.h>

namespace shell {

namespace {

// Removes the carriage return left by splitting CRLF text at the line feed, and closing NULs or
// spaces. Leading spaces stay.
QByteArray trimmedLine(QByteArray line)
{
    while (!line.isEmpty() && (line.endsWith('\r') || line.endsWith('\0') || line.endsWith(' ')))
        line.chop(1);
    return line;
}

void addUri(FileTransfer* transfer, const QByteArray& uri)
{
    if (const auto path = FileTransfer::pathOfUri(uri))
        transfer->paths.append(*path);
    else
        transfer->notLocal.append(uri);
}

} // namespace

QList<QByteArray> FileTransfer::urisOfList(const QByteArray& data)
{
    QList<QByteArray> uris;
    for (const QByteArray& raw : data.split('\n')) {
        const QByteArray line = trimmedLine(raw);
        // In a URI list, a line starting with "#" is a comment.
        if (!line.isEmpty() && !line.startsWith('#'))
            uris.append(line);
    }
    return uris;
}

std::optional<QByteArray> FileTransfer::pathOfUri(const QByteArray& uri)
{
    static const QByteArray scheme = QByteArrayLiteral("file://");
    if (uri.size() <= scheme.size() || qstrnicmp(uri.constData(), scheme.constData(), 7) != 0)
        return std::nullopt;
    const qsizetype slash = uri.indexOf('/', scheme.size());
    if (slash < 0)
        return std::nullopt;
    const QByteArray host = uri.mid(scheme.size(), slash - scheme.size());
    if (!host.isEmpty() && host.compare("localhost", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QByteArray encoded = uri.mid(slash);
    // A query or fragment has no place in a file's URI; "#" and "?" in a name are encoded.
    if (encoded.contains('?') || encoded.contains('#'))
        return std::nullopt;
    // Decoded only after the test above, so a "%3F" in a name may become "?".
    const QByteArray path = QByteArray::fromPercentEncoding(encoded);
    // "%00" decodes to a NUL, which would cut the path short in calls on the host.
    if (path.contains('\0') || !path.startsWith('/'))
        return std::nullopt;
    return path;
}

QByteArray FileTransfer::uriOfPath(const QByteArray& path)
{
    return QByteArrayLiteral("file://") + HostTrash::encodePath(path);
}

std::optional<FileTransfer> FileTransfer::read(const QHash<QString, QByteArray>& formats)
{
    FileTransfer transfer;
    const auto gnome = formats.constFind(gnomeFormat);
    if (gnome != formats.cend()) {
        // split() returns at least one element even for empty data, so takeFirst() has something
        // to take.
        QList<QByteArray> lines = gnome->split('\n');
        const QByteArray operation = trimmedLine(lines.takeFirst());
        if (operation == "copy" || operation == "cut") {
            transfer.operation = operation == "cut" ? Operation::Cut : Operation::Copy;
            for (const QByteArray& raw : std::as_const(lines)) {
                if (const QByteArray line = trimmedLine(raw); !line.isEmpty())
                    addUri(&transfer, line);
            }
            // Without a single URI, as with an unknown first word, the URI list below gets its
            // chance.
            if (!transfer.paths.isEmpty() || !transfer.notLocal.isEmpty())
                return transfer;
        }
    }
    const auto list = formats.constFind(uriListFormat);
    if (list == formats.cend())
        return std::nullopt;
    for (const QByteArray& uri : urisOfList(*list))
        addUri(&transfer, uri);
    if (transfer.paths.isEmpty() && transfer.notLocal.isEmpty())
        return std::nullopt;
    // A missing flag reads as empty and means copy.
    transfer.operation =
        trimmedLine(formats.value(kdeCutFormat)) == "1" ? Operation::Cut : Operation::Copy;
    return transfer;
}

QHash<QString, QByteArray> FileTransfer::write(const QList<QByteArray>& paths, Operation operation)
{
    QByteArray list;
    QByteArray gnome = operation == Operation::Cut ? "cut" : "copy";
    for (const QByteArray& path : paths) {
        const QByteArray uri = uriOfPath(path);
        list += uri + "\r\n";
        // The line feed goes before each URI, so this format has none at its end, while every line
        // of the URI list closes with CRLF.
        gnome += '\n' + uri;
    }
    return {{uriListFormat, list},
            {gnomeFormat, gnome},
            {kdeCutFormat, operation == Operation::Cut ? "1" : "0"}};
}

} // namespace shell
