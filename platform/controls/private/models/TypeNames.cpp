#include <models/TypeNames.h>

#include <QHash>
#include <QMimeDatabase>

namespace controls {
namespace {

// What decides a type by name: the suffixes from the first dot (past a leading one), else
// the whole name, in lower case; folders, pipes, sockets and devices have keys no name can
// have ("/", then "/" and their inode type).
QString keyOf(const shell::ChildItem& item)
{
    if (item.attributes().testFlag(shell::Attribute::Folder))
        return QStringLiteral("/");
    switch (item.type()) {
    case shell::FileType::Fifo:
        return QStringLiteral("/inode/fifo");
    case shell::FileType::Socket:
        return QStringLiteral("/inode/socket");
    case shell::FileType::CharDevice:
        return QStringLiteral("/inode/chardevice");
    case shell::FileType::BlockDevice:
        return QStringLiteral("/inode/blockdevice");
    default:
        break;
    }
    const QString name = item.name().toString().toLower();
    const qsizetype dot = name.indexOf(u'.', 1);
    return dot < 0 ? name : name.mid(dot);
}

QString lookUp(const QString& key)
{
    const QMimeDatabase types;
    if (key == u'/')
        return types.mimeTypeForName(QStringLiteral("inode/directory")).comment();
    if (key.startsWith(u'/'))
        return types.mimeTypeForName(key.mid(1)).comment();
    // A suffix is matched on a name made for it, so that every name of that suffix agrees.
    const QString name = key.startsWith(u'.') ? QStringLiteral("file") + key : key;
    return types.mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment();
}

} // namespace

QString TypeNames::of(const shell::ChildItem& item)
{
    if (item.type() == shell::FileType::Virtual)
        return {};
    thread_local QHash<QString, QString> known;
    const QString key = keyOf(item);
    auto found = known.constFind(key);
    if (found == known.cend())
        found = known.insert(key, lookUp(key));
    return *found;
}

} // namespace controls
