#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace shell {

// Files handed between programs on the desktop's clipboard or in a drop, in the formats the
// desktop's file managers read and write: `text/uri-list` (RFC 2483: one file:// URI a line,
// CRLF, "#" comments), `x-special/gnome-copied-files` ("copy" or "cut", then one URI a line)
// and `application/x-kde-cutselection` ("1" beside a uri-list for a cut). Plain functions on
// bytes, any thread; a caller with a QMimeData hands over its formats' data.
struct FileTransfer {
    enum class Operation { Copy, Cut };

    static inline const QString uriListFormat = QStringLiteral("text/uri-list");
    static inline const QString gnomeFormat = QStringLiteral("x-special/gnome-copied-files");
    static inline const QString kdeCutFormat = QStringLiteral("application/x-kde-cutselection");

    QList<QByteArray> paths; // absolute host paths, as the URIs' bytes decode
    Operation operation = Operation::Copy;
    QList<QByteArray> notLocal; // URIs that name no local file (another scheme or host)

    // What formats (format name to data) hold: the GNOME format when it is there (it says
    // the operation), else the uri-list, a cut when the KDE mark says "1". Nothing when
    // neither holds a URI.
    static std::optional<FileTransfer> read(const QHash<QString, QByteArray>& formats);
    // The formats for paths, each a key of the result: the uri-list, the GNOME format, and
    // the KDE mark.
    static QHash<QString, QByteArray> write(const QList<QByteArray>& paths, Operation operation);

    // The URIs of a text/uri-list, comments and empty lines left out.
    static QList<QByteArray> urisOfList(const QByteArray& data);
    // The host path of a file:// URI (host empty or "localhost"), percent-decoded to bytes;
    // nothing for any other URI, a relative path or one that decodes to a NUL byte.
    static std::optional<QByteArray> pathOfUri(const QByteArray& uri);
    // The file:// URI of an absolute host path: every byte but the unreserved ones and "/"
    // percent-encoded, so any name, UTF-8 or not, comes back as it was.
    static QByteArray uriOfPath(const QByteArray& path);
};

} // namespace shell
