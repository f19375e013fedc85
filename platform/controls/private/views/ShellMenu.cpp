#include <views/ShellMenu.h>

#include <controls/TShellFolder.h>
#include <models/ItemMimeData.h>
#include <views/IconCache.h>
#include <views/PasteOperation.h>
#include <views/PropertiesDialog.h>

#include <forms/Guard.h>
#include <shell/Namespace.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <algorithm>
#include <memory>
#include <optional>

namespace controls {

void reportVerbFailure(const shell::ShellError& error)
{
    forms::reportException(std::make_exception_ptr(error));
}

namespace {

// The outcome of a trash of several items, told once all have answered: the view's
// afterTrash once, and one box for every item that could not go (a single item's failure
// in its own words).
struct TrashTally {
    int left = 0;
    int total = 0;
    bool anyDone = false;
    QList<shell::ShellError> failures;
    std::function<void()> after;
    QPointer<QWidget> view;

    void answered(std::optional<shell::ShellError> failure)
    {
        --left;
        if (failure)
            failures << *failure;
        else
            anyDone = true;
        if (left > 0)
            return;
        if (anyDone && after && view)
            after();
        if (failures.size() == 1 && total == 1) {
            reportVerbFailure(failures.first());
        } else if (!failures.isEmpty()) {
            QStringList reasons;
            for (const shell::ShellError& error : failures)
                reasons << error.message();
            reportVerbFailure(shell::ShellError(
                QStringLiteral("%1 of %2 items could not be moved to the trash:\n\n%3")
                    .arg(failures.size())
                    .arg(total)
                    .arg(reasons.join(QLatin1Char('\n')))));
        }
    }
};

} // namespace

QList<shell::ItemIdList> ShellMenu::chosen() const
{
    return items.isEmpty() ? QList<shell::ItemIdList>{item} : items;
}

bool ShellMenu::changeable() const
{
    // Drives, shares, the desktop, home and class folders cannot be renamed or trashed.
    const auto& space = shell::Namespace::instance();
    const QList<shell::ItemIdList> all = chosen();
    return std::all_of(all.begin(), all.end(),
                       [&](const shell::ItemIdList& one) { return space.isChangeable(one); });
}

void ShellMenu::runOpen() const
{
    if (open) {
        forms::guarded(open);
        return;
    }
    // Each item opens on its own: one that cannot be opened leaves the others opening.
    for (const shell::ItemIdList& one : chosen())
        forms::guarded([&] {
            shell::Namespace::instance().open(
                one, view, [] {}, reportVerbFailure);
        });
}

void ShellMenu::moveToTrash() const
{
    if (!changeable())
        return;
    const QList<shell::ItemIdList> all = chosen();
    auto tally = std::make_shared<TrashTally>();
    tally->left = tally->total = int(all.size());
    tally->after = afterTrash;
    tally->view = view;
    // The shell answers each item from the event loop, never from within this call, so the
    // tally is complete before the first answer; what it refuses at once is answered here.
    // The answers come to the tally whether the view stays or not, so no failure is lost.
    for (const shell::ItemIdList& one : all) {
        try {
            shell::Namespace::instance().moveToTrash(
                one, nullptr, [tally] { tally->answered(std::nullopt); },
                [tally](const shell::ShellError& error) { tally->answered(error); });
        } catch (const shell::ShellError& error) {
            tally->answered(error);
        }
    }
}

void ShellMenu::copy() const
{
    forms::guarded([this] {
        QGuiApplication::clipboard()->setMimeData(itemMimeData(chosen(), ItemTransfer::Copy));
    });
}

void ShellMenu::cut() const
{
    if (!changeable())
        return;
    forms::guarded([this] {
        QGuiApplication::clipboard()->setMimeData(itemMimeData(chosen(), ItemTransfer::Cut));
    });
}

void ShellMenu::copyPathName() const
{
    QStringList names;
    for (const shell::ItemIdList& one : chosen())
        names << TShellFolder::pathNameOf(one);
    QGuiApplication::clipboard()->setText(names.join(QLatin1Char('\n')));
}

void ShellMenu::makeNewFolder() const
{
    forms::guarded([this] {
        shell::Namespace::instance().newFolder(item, view, newFolderMade, reportVerbFailure);
    });
}

void ShellMenu::showProperties() const
{
    forms::guarded([this] { PropertiesDialog::showFor(item, view); });
}

void ShellMenu::paste() const
{
    forms::guarded([this] {
        PasteOperation::paste(QGuiApplication::clipboard()->mimeData(), item, view, pasted);
    });
}

QMenu* ShellMenu::openWithEntry(QMenu* menu)
{
    QMenu* with = menu->addMenu(QStringLiteral("Open &With"));
    with->setObjectName(QStringLiteral("menuOpenWith"));
    with->menuAction()->setObjectName(QStringLiteral("actionOpenWith"));
    return with;
}

void ShellMenu::addOpenWith(QMenu* menu) const
{
    QMenu* with = openWithEntry(menu);
    // Filled when the desktop has answered (on a worker): until then, a note.
    const QPointer<QAction> note = with->addAction(QStringLiteral("Looking for applications..."));
    note->setObjectName(QStringLiteral("actionLookingForApplications"));
    note->setEnabled(false);
    const shell::ItemIdList file = item;
    const QPointer<QWidget> owner(view);
    forms::guarded([&] {
        shell::Namespace::instance().applicationsFor(
            file, with,
            [with, note, file, owner](const shell::DesktopApplications::Choice& choice) {
                delete note;
                for (const shell::DesktopApplications::Application& application :
                     choice.applications) {
                    const bool isDefault =
                        choice.hasDefault && &application == &choice.applications.first();
                    QAction* action =
                        with->addAction(IconCache::instance().iconNow({application.iconName}),
                                        isDefault ? application.name + QStringLiteral(" (default)")
                                                  : application.name);
                    action->setObjectName(QStringLiteral("openWith:") + application.id);
                    QObject::connect(action, &QAction::triggered, with,
                                     [file, owner, id = application.id] {
                                         forms::guarded([&] {
                                             shell::Namespace::instance().openWith(
                                                 {file}, id, owner, [] {}, reportVerbFailure);
                                         });
                                     });
                }
                if (choice.applications.isEmpty()) {
                    QAction* none = with->addAction(
                        QStringLiteral("No application opens %1").arg(choice.description));
                    none->setObjectName(QStringLiteral("actionNoApplication"));
                    none->setEnabled(false);
                }
            },
            [note](const shell::ShellError& error) {
                if (!note)
                    return; // the menu has closed
                note->setText(error.message());
                note->setObjectName(QStringLiteral("actionApplicationsUnknown"));
            });
    });
}

QMenu* ShellMenu::popup(QWidget* parent, const QPoint& globalPos) const
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("shellContextMenu"));
    menu->setAccessibleName(QStringLiteral("Shell context menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);

    // The entries run a copy of this description: the menu outlives the call that made it.
    const auto verbs = std::make_shared<const ShellMenu>(*this);
    const auto add = [menu, verbs](const QString& objectName, const QString& text,
                                   const QStringList& icon, const QKeySequence& key,
                                   void (ShellMenu::*verb)() const) {
        QAction* action = menu->addAction(IconCache::instance().iconNow(icon), text);
        action->setObjectName(objectName);
        // Shown as the key that does the same in the view; while the menu is open, the key
        // works in it too.
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setShortcutVisibleInContextMenu(true);
        QObject::connect(action, &QAction::triggered, menu, [verbs, verb] { (*verbs.*verb)(); });
        return action;
    };
    const bool canChange = changeable();
    // No key opens the folder shown: Enter opens the chosen item.
    add(QStringLiteral("actionOpen"),
        forFolderShown ? QStringLiteral("&Open Folder") : QStringLiteral("&Open"),
        QStringList{QStringLiteral("document-open")},
        forFolderShown ? QKeySequence() : QKeySequence(Qt::Key_Enter), &ShellMenu::runOpen);
    // For an item on a disk, as the applications get the file (a tree's folder too, though
    // its Open opens it in the tree); not for the folder a list shows. It starts one
    // application with one item: for several chosen items, it is disabled.
    if (offerTrash && shell::Namespace::instance().hostPath(item)) {
        if (forOneItem())
            addOpenWith(menu);
        else
            openWithEntry(menu)->menuAction()->setEnabled(false);
    }
    if (offerTrash) {
        menu->addSeparator();
        add(QStringLiteral("actionCut"), QStringLiteral("C&ut"),
            QStringList{QStringLiteral("edit-cut")}, QKeySequence::Cut, &ShellMenu::cut)
            ->setEnabled(canChange);
        add(QStringLiteral("actionCopy"), QStringLiteral("&Copy"),
            QStringList{QStringLiteral("edit-copy")}, QKeySequence::Copy, &ShellMenu::copy);
        menu->addSeparator();
    }
    if (pasted) {
        add(QStringLiteral("actionPaste"), QStringLiteral("&Paste"),
            QStringList{QStringLiteral("edit-paste")}, QKeySequence::Paste, &ShellMenu::paste)
            ->setEnabled(shell::Namespace::instance().hostPath(item).has_value() &&
                         PasteOperation::canPaste(QGuiApplication::clipboard()->mimeData()));
        menu->addSeparator();
    }
    if (rename)
        add(QStringLiteral("actionRename"), QStringLiteral("&Rename"),
            QStringList{QStringLiteral("edit-rename"), QStringLiteral("insert-text")},
            QKeySequence(Qt::Key_F2), &ShellMenu::runRename)
            ->setEnabled(canChange && forOneItem());
    if (offerTrash)
        add(QStringLiteral("actionMoveToTrash"), QStringLiteral("Move to &Trash"),
            QStringList{QStringLiteral("user-trash")}, QKeySequence(Qt::Key_Delete),
            &ShellMenu::moveToTrash)
            ->setEnabled(canChange);
    add(QStringLiteral("actionCopyPathName"), QStringLiteral("Copy Path &Name"),
        QStringList{QStringLiteral("edit-copy")}, QKeySequence(), &ShellMenu::copyPathName);
    if (newFolderMade) {
        menu->addSeparator();
        // Only in a folder on a disk: the virtual folders hold no folders of their own.
        add(QStringLiteral("actionNewFolder"), QStringLiteral("Ne&w Folder"),
            QStringList{QStringLiteral("folder-new")}, QKeySequence(), &ShellMenu::makeNewFolder)
            ->setEnabled(shell::Namespace::instance().hostPath(item).has_value());
    }
    if (refresh) {
        menu->addSeparator();
        add(QStringLiteral("actionRefresh"), QStringLiteral("Re&fresh"),
            QStringList{QStringLiteral("view-refresh")}, QKeySequence(Qt::Key_F5),
            &ShellMenu::runRefresh);
    }
    menu->addSeparator();
    add(QStringLiteral("actionProperties"), QStringLiteral("Propert&ies"),
        QStringList{QStringLiteral("document-properties")}, QKeySequence(),
        &ShellMenu::showProperties)
        ->setEnabled(forOneItem() && shell::Namespace::instance().hostPath(item).has_value());
    menu->popup(globalPos);
    return menu;
}

void ShellMenu::runRename() const
{
    forms::guarded(rename);
}

void ShellMenu::runRefresh() const
{
    forms::guarded(refresh);
}

} // namespace controls
