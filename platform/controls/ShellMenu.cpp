/*
 * Builds the context menu for one shell item and shows it without waiting for a choice. Open and
 * Copy Path Name are always there, while rename, trash and refresh depend on what the caller
 * filled in. The verbs run later, from the event loop, so they hold copies rather than the
 * ShellMenu.
 */
#include "ShellMenu.h"

#include "TShellFolder.h"

#include <Guard.h>
#include <Namespace.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

namespace controls {

QMenu* ShellMenu::popup(QWidget* parent, const QPoint& globalPos) const
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("shellContextMenu"));
    menu->setAccessibleName(QStringLiteral("Shell context menu"));
    // The menu frees itself on closing, so the returned pointer must not be used after that.
    menu->setAttribute(Qt::WA_DeleteOnClose);

    const auto add = [menu](const QString& objectName, const QString& text,
                            std::function<void()> verb) {
        QAction* action = menu->addAction(text);
        action->setObjectName(objectName);
        // Each verb goes through forms::guarded, and the menu as context ends the connection with
        // it.
        QObject::connect(action, &QAction::triggered, menu,
                         [verb = std::move(verb)] { forms::guarded(verb); });
        return action;
    };
    const shell::ItemIdList target = item;
    // Drives, shares, the desktop, home and class folders cannot be renamed or trashed:
    // their verbs are shown, but disabled.
    const bool changeable = shell::Namespace::instance().isChangeable(target);
    add(QStringLiteral("actionOpen"), QStringLiteral("Open"),
        [target] { shell::Namespace::instance().open(target); });
    if (rename)
        add(QStringLiteral("actionRename"), QStringLiteral("Rename"), rename)
            ->setEnabled(changeable);
    if (offerTrash) {
        add(QStringLiteral("actionMoveToTrash"), QStringLiteral("Move to Trash"),
            [target, after = afterTrash] {
                // If this throws, afterTrash is not called.
                shell::Namespace::instance().moveToTrash(target);
                if (after)
                    after();
            })
            ->setEnabled(changeable);
    }
    add(QStringLiteral("actionCopyPathName"), QStringLiteral("Copy Path Name"),
        [target] { QGuiApplication::clipboard()->setText(TShellFolder::pathNameOf(target)); });
    if (refresh) {
        menu->addSeparator();
        add(QStringLiteral("actionRefresh"), QStringLiteral("Refresh"), refresh);
    }
    menu->popup(globalPos);
    return menu;
}

} // namespace controls
