#include "ShellTypes.h"

namespace shell {

bool ChildItem::matches(ObjectTypes types) const
{
    if (attributes.testFlag(Attribute::Hidden) && !types.testFlag(ObjectType::Hidden))
        return false;
    if (attributes.testFlag(Attribute::Folder))
        return types.testFlag(ObjectType::Folders);
    return types.testFlag(ObjectType::NonFolders);
}

} // namespace shell
