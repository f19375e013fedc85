/*
 * Computes a shell item's path text from its id list on each call.
 */
#include <controls/TShellFolder.h>

#include <shell/Namespace.h>

QString TShellFolder::PathName() const
{
    return pathNameOf(m_idList);
}

QString TShellFolder::pathNameOf(const shell::ItemIdList& idList)
{
    const auto& space = shell::Namespace::instance();
    const QString parsing = space.displayName(idList, shell::DisplayNameFlag::ForParsing);
    // A virtual folder's parsing name starts with a class id, not a path, so its display name is
    // returned.
    if (parsing.startsWith(QLatin1String("::{")))
        return space.displayName(idList, shell::DisplayNameFlag::Normal);
    return parsing;
}
