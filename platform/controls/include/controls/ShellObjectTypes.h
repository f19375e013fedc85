#pragma once

#include <forms/Properties.h>
#include <forms/Set.h>
#include <shell/ItemIdList.h>
#include <shell/ShellTypes.h>

// What a shell control lists, as layouts write it: [otFolders, otNonFolders, otHidden].
enum TShellObjectType { otFolders, otNonFolders, otHidden };
using TShellObjectTypes = forms::Set<TShellObjectType>;

namespace controls {

inline shell::ObjectTypes toObjectTypes(TShellObjectTypes types)
{
    shell::ObjectTypes result;
    if (types.contains(otFolders))
        result |= shell::ObjectType::Folders;
    if (types.contains(otNonFolders))
        result |= shell::ObjectType::NonFolders;
    if (types.contains(otHidden))
        result |= shell::ObjectType::Hidden;
    return result;
}

inline const forms::EnumTable<TShellObjectType>& objectTypeNames()
{
    static const forms::EnumTable<TShellObjectType> names = {
        {QStringLiteral("otFolders"), otFolders},
        {QStringLiteral("otNonFolders"), otNonFolders},
        {QStringLiteral("otHidden"), otHidden},
    };
    return names;
}

// The item a Root property names: "rfDesktop", or a path name. Throws shell::ShellError.
shell::ItemIdList rootItem(const QString& root);

} // namespace controls
