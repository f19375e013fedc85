#include "ShellObjectTypes.h"

#include <Namespace.h>

namespace controls {

shell::ItemIdList rootItem(const QString& root)
{
    if (root.isEmpty() || root.compare(QLatin1String("rfDesktop"), Qt::CaseInsensitive) == 0)
        return shell::Namespace::desktop();
    return shell::Namespace::instance().parseDisplayName(root);
}

} // namespace controls
