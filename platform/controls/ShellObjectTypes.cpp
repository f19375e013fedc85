#include <controls/ShellObjectTypes.h>

#include <shell/Namespace.h>

namespace controls {

shell::ItemIdList rootItem(const QString& root)
{
    if (root.isEmpty() || root.compare(QLatin1String("rfDesktop"), Qt::CaseInsensitive) == 0)
        return shell::Namespace::desktop();
    // Never asks the host: a root that is gone or hangs shows why in its node.
    return shell::Namespace::instance().parseInNamespace(root);
}

} // namespace controls
