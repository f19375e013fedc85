#include <controls/TShellListView.h>

#include <controls/TShellTreeView.h>
#include <models/FolderListModel.h>
#include <views/DetailsView.h>
#include <views/ItemListView.h>
#include <views/NamespaceNotices.h>
#include <views/NewItemWatch.h>
#include <views/PasteOperation.h>
#include <views/RenameDelegate.h>
#include <views/ShellListFrame.h>
#include <views/ShellMenu.h>
#include <views/ViewKeys.h>

#include <views/ViewColors.h>

#include <forms/ClassInfo.h>
#include <forms/Guard.h>
#include <forms/Properties.h>
#include <shell/Namespace.h>

#include <QScrollBar>

TShellListView::TShellListView(forms::Component* owner)
    : forms::Control(owner, new controls::ShellListFrame),
      m_frame(static_cast<controls::ShellListFrame*>(widget())), m_view(m_frame->list()),
      m_model(new controls::FolderListModel(m_view))
{
    m_model->setWatching(true);
    m_view->setModel(m_model);
    // Several items can be chosen, as in the desktop's file managers: Ctrl and Shift with a
    // click or the arrows, Ctrl+A, and a band drawn from the space beside the items.
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setSelectionRectVisible(true);
    QObject::connect(m_view, &QAbstractItemView::activated, m_view,
                     [this](const QModelIndex& index) { open(index); });
    QObject::connect(
        m_model, &controls::FolderListModel::renameRequested, m_view,
        [this](const QModelIndex& index, const QString& name) { rename(index, name); });
    QObject::connect(m_model, &controls::FolderListModel::listingFailed, m_view,
                     [this](const QString& message) { setEmptyNote(message); });
    QObject::connect(m_model, &controls::FolderListModel::watchUnavailable, m_view,
                     &controls::NamespaceNotices::watchUnavailable);
    QObject::connect(m_model, &controls::FolderListModel::delayChanged, m_view,
                     [this](const QString& message) { setEmptyNote(message); });
    QObject::connect(m_frame, &controls::ShellListFrame::detailsMade, m_view,
                     [this](controls::DetailsView* details) { connectDetails(details); });
    // The details view asks through the same verbs (ShellListFrame).
    const controls::ViewVerbs* verbs = m_view->verbs();
    QObject::connect(verbs, &controls::ViewVerbs::contextMenuRequested, m_view,
                     [this](const QModelIndex& index, const QPoint& pos) { showMenu(index, pos); });
    QObject::connect(verbs, &controls::ViewVerbs::refreshRequested, m_view, [this] { refresh(); });
    // Delete, Ctrl+C and Ctrl+X act on every chosen item, as the menu of one of them does.
    QObject::connect(verbs, &controls::ViewVerbs::trashRequested, m_view, [this] {
        if (const QModelIndex index = controls::chosenIndex(m_view); index.isValid())
            menuFor(index).moveToTrash();
    });
    QObject::connect(verbs, &controls::ViewVerbs::copyRequested, m_view, [this] {
        if (const QModelIndex index = controls::chosenIndex(m_view); index.isValid())
            menuFor(index).copy();
    });
    QObject::connect(verbs, &controls::ViewVerbs::cutRequested, m_view, [this] {
        if (const QModelIndex index = controls::chosenIndex(m_view); index.isValid())
            menuFor(index).cut();
    });
    // Files dropped on a folder item go into it, anywhere else into the folder the list
    // shows, as the drop menu says; what went into the folder shown is selected.
    m_view->setAcceptsFileDrops(true);
    m_view->verbs()->setDropPlace([this](const QModelIndex& index) {
        return shell::Namespace::instance().hostPath(index.isValid() ? itemAt(index) : m_folder);
    });
    QObject::connect(verbs, &controls::ViewVerbs::filesDropped, m_view,
                     [this](const QModelIndex& index, const QList<QByteArray>& sources,
                            const QPoint& globalPos) {
                         const controls::ShellMenu menu = menuFor(index);
                         controls::PasteOperation::askForDrop(sources, menu.item, shownView(),
                                                              globalPos, menu.pasted);
                     });
    QObject::connect(verbs, &controls::ViewVerbs::pasteRequested, m_view,
                     [this] { menuFor(QModelIndex()).paste(); });
    QObject::connect(verbs, &controls::ViewVerbs::parentRequested, m_view,
                     [this] { showParent(); });
    // What the shell cannot rename (e.g. the drives listed in Computer) opens no editor, as
    // the menu's Rename is disabled for it; nor does one of several chosen items.
    m_view->setRenameAllowed([this](const QModelIndex& index) { return renameAllowed(index); });
    SetViewStyle(m_viewStyle);
    SetReadOnly(m_readOnly);
    SetHideSelection(m_hideSelection);
    // A view's own colour, not the form's, unless the layout says otherwise.
    SetColor(clWindow);
}

TShellListView::~TShellListView()
{
    // Clears the tree's pointer directly instead of through its setter, which would call back into
    // this list while it is being destroyed.
    if (m_treeView)
        m_treeView->m_listView = nullptr;
}

const forms::ClassInfo& TShellListView::classInfo()
{
    // Built once, on the first call. Each property name is bound to its setter, so values from a
    // layout take the same path as calls from code.
    static const forms::ClassInfo info(
        QStringLiteral("TShellListView"), &forms::Control::classInfo(),
        forms::ClassInfo::factory<TShellListView>(),
        {
            forms::setProperty(QStringLiteral("ObjectTypes"), &TShellListView::SetObjectTypes,
                               controls::objectTypeNames()),
            forms::stringProperty(QStringLiteral("Root"), &TShellListView::SetRoot),
            forms::referenceProperty(QStringLiteral("ShellTreeView"),
                                     &TShellListView::SetShellTreeView),
            forms::boolProperty(QStringLiteral("Sorted"), &TShellListView::SetSorted),
            forms::boolProperty(QStringLiteral("ReadOnly"), &TShellListView::SetReadOnly),
            forms::boolProperty(QStringLiteral("HideSelection"), &TShellListView::SetHideSelection),
            forms::enumProperty(QStringLiteral("ViewStyle"), &TShellListView::SetViewStyle,
                                forms::EnumTable<TViewStyle>{
                                    {QStringLiteral("vsIcon"), vsIcon},
                                    {QStringLiteral("vsSmallIcon"), vsSmallIcon},
                                    {QStringLiteral("vsList"), vsList},
                                    {QStringLiteral("vsReport"), vsReport},
                                }),
        });
    return info;
}

void TShellListView::SetObjectTypes(TShellObjectTypes types)
{
    m_objectTypes = types;
    reload();
}

void TShellListView::SetRoot(const QString& root)
{
    m_root = root;
    // Before loaded has run the root is only stored. Later the list goes to it at once, whatever
    // folder the linked tree has selected.
    if (m_built && !isLoading())
        showFolder(controls::rootItem(root));
}

void TShellListView::SetShellTreeView(TShellTreeView* treeView)
{
    // Ends the mutual calls: each side stores its pointer before calling the other's setter, so
    // the call that comes back finds the value already set and returns.
    if (m_treeView == treeView)
        return;
    TShellTreeView* old = m_treeView;
    // Cleared before the old tree is told, since its setter calls this one with null and must find
    // nothing left to do.
    m_treeView = nullptr;
    if (old)
        old->SetShellListView(nullptr);
    m_treeView = treeView;
    if (treeView)
        treeView->SetShellListView(this);
}

void TShellListView::SetSorted(bool sorted)
{
    m_sorted = sorted;
    reload();
}

void TShellListView::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_model->setEditable(!readOnly);
    const auto triggers =
        readOnly ? QAbstractItemView::NoEditTriggers
                 : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked;
    m_view->setEditTriggers(triggers);
    if (auto* details = m_frame->details())
        details->setEditTriggers(triggers);
}

void TShellListView::SetHideSelection(bool hide)
{
    m_hideSelection = hide;
    m_view->setHideSelection(hide);
    if (auto* details = m_frame->details())
        details->setHideSelection(hide);
}

void TShellListView::SetViewStyle(TViewStyle style)
{
    m_viewStyle = style;
    const bool icons = style == vsIcon;
    m_view->setListMode(icons ? QListView::IconMode : QListView::ListMode);
    m_view->setFlow(style == vsList ? QListView::TopToBottom : QListView::LeftToRight);
    m_view->setWrapping(style != vsReport);
    m_view->setResizeMode(QListView::Adjust);
    m_view->setIconSize(icons ? QSize(32, 32) : QSize(16, 16));
    // The details view: the same rows in columns, sorted by its header, folders first;
    // the other styles show them in name order.
    const bool details = style == vsReport;
    if (!details) {
        m_frame->showDetails(false);
        m_model->setOrder({});
    }
    m_model->setDetailsColumns(details);
    if (details)
        m_frame->showDetails(true);
    m_model->setShowIcons(true);
}

void TShellListView::loaded()
{
    forms::Control::loaded();
    controls::NamespaceNotices::follow();
    m_built = true;
    // A linked tree that has a selection decides what is shown; otherwise the root.
    if (m_treeView && m_treeView->SelectedFolder())
        showFolder(m_treeView->SelectedFolder()->idList());
    else
        showFolder(controls::rootItem(m_root));
}

void TShellListView::reload()
{
    // Nothing is listed before loaded, so a layout that sets several properties causes one
    // listing, not one for each.
    if (m_built && !isLoading())
        showFolder(m_folder);
}

void TShellListView::showFolder(const shell::ItemIdList& folder)
{
    const shell::ObjectTypes types = controls::toObjectTypes(m_objectTypes);
    m_model->setFilter([types](const shell::ChildItem& item) { return item.matches(types); });
    m_model->setSorted(m_sorted);
    const bool another = folder != m_folder;
    m_folder = folder;
    setEmptyNote({});
    m_model->setFolder(shell::Namespace::instance().folder(folder));
    // Another folder starts at its first item, wherever the last one was scrolled to.
    if (another) {
        m_view->horizontalScrollBar()->setValue(0);
        m_view->verticalScrollBar()->setValue(0);
    }
    setEmptyNote(m_model->errorMessage().isEmpty() ? m_model->delayMessage()
                                                   : m_model->errorMessage());
}

void TShellListView::refresh()
{
    if (const auto& folder = m_model->folder())
        folder->refresh();
    // Sizes and times are no part of the listing: read again, on workers.
    m_model->refreshDetails();
}

void TShellListView::open(const QModelIndex& index)
{
    // One of several chosen items opens them all, each on its own.
    if (index.isValid())
        menuFor(index).runOpen();
}

shell::ItemIdList TShellListView::itemAt(const QModelIndex& index) const
{
    return m_folder.child(m_model->item(index.row()).id().toByteArray());
}

bool TShellListView::renameAllowed(const QModelIndex& index) const
{
    return shell::Namespace::instance().isChangeable(itemAt(index)) &&
           controls::chosenIndexes(m_view).size() <= 1;
}

void TShellListView::rename(const QModelIndex& index, const QString& newName)
{
    const shell::ChildItem original = m_model->item(index.row());
    const QByteArray oldId = original.id().toByteArray();
    const shell::ItemIdList item = m_folder.child(oldId);
    const QPersistentModelIndex target(index);
    const QPointer<QWidget> view(m_view);
    const bool done = forms::guarded([&] {
        auto& space = shell::Namespace::instance();
        space.rename(
            item, newName, m_view,
            [this, item, oldId, original](const shell::ItemIdList& renamed) {
                if (m_folder != item.parent())
                    return; // the list shows another folder now
                shell::ChildItem child = original;
                child.setId(renamed.last());
                child.setName(shell::Namespace::instance().displayName(
                    renamed, shell::DisplayNameFlag::InFolder));
                m_model->applyRename(oldId, child);
            },
            [this, view, item, oldId, original, newName](const shell::ShellError& error) {
                const bool shown = view && m_folder == item.parent();
                if (shown)
                    m_model->applyRename(oldId, original);
                controls::reportVerbFailure(error);
                // The user gets back what they typed, to put it right.
                const int row = shown ? m_model->rowOf(oldId) : -1;
                if (row >= 0)
                    controls::RenameDelegate::renameAgain(shownView(), m_model->index(row),
                                                          newName);
            });
        // Shown while the host has not answered; the old name comes back if it fails.
        shell::ChildItem pending = original;
        pending.setName(newName);
        m_model->applyRename(oldId, pending);
    });
    // The message said why; the user gets back what they typed, to put it right.
    if (!done && target.isValid())
        controls::RenameDelegate::renameAgain(shownView(), target, newName);
}

controls::ShellMenu TShellListView::menuFor(const QModelIndex& index)
{
    controls::ShellMenu menu;
    const QPersistentModelIndex target(index);
    menu.item = index.isValid() ? itemAt(index) : m_folder;
    // The menu of one of several chosen items is the menu of them all.
    const QModelIndexList chosen = controls::chosenIndexes(m_view);
    if (index.isValid() && chosen.size() > 1 && chosen.contains(index.siblingAtColumn(0))) {
        for (const QModelIndex& one : chosen)
            menu.items << itemAt(one);
    }
    if (index.isValid()) {
        menu.rename = [this, target] {
            if (target.isValid() && !m_readOnly)
                shownView()->edit(target);
        };
    }
    // A folder item alone takes a paste into itself; what goes there is not shown here.
    if (index.isValid() && menu.forOneItem() && controls::FolderListModel::isDiskFolder(index))
        menu.pasted = [](const QList<shell::ItemIdList>&) {};
    menu.offerTrash = index.isValid();
    menu.forFolderShown = !index.isValid();
    if (!index.isValid()) {
        const shell::ItemIdList folder = m_folder;
        menu.pasted = [this, folder](const QList<shell::ItemIdList>& made) {
            selectMade(folder, made);
        };
        menu.newFolderMade = [this, view = QPointer<QWidget>(m_view),
                              folder](const shell::ItemIdList& made) {
            if (!view || m_folder != folder)
                return; // the list shows another folder now
            if (!m_objectTypes.contains(otFolders)) {
                if (m_treeView)
                    m_treeView->editMade(folder, made);
                return;
            }
            controls::NewItemWatch::editWhenShown(shownView(), [this, id = made.last()] {
                const int row = m_model->rowOf(id);
                return row >= 0 ? m_model->index(row) : QModelIndex();
            });
        };
    }
    menu.refresh = [this] { refresh(); };
    menu.afterTrash = [this] { refresh(); };
    menu.view = shownView();
    return menu;
}

void TShellListView::selectMade(const shell::ItemIdList& folder,
                                const QList<shell::ItemIdList>& made)
{
    if (m_folder != folder || made.isEmpty())
        return;
    // Folders the list leaves out show in the linked tree, as a new folder does there.
    if (m_treeView && !m_objectTypes.contains(otFolders))
        m_treeView->revealMade(folder, made);
    // Each pasted item the list shows is chosen as it shows, the first of them current.
    const auto shown = [this, made] {
        QModelIndexList indexes;
        for (const shell::ItemIdList& item : made) {
            const int row = m_model->rowOf(item.last());
            indexes << (row >= 0 ? m_model->index(row) : QModelIndex());
        }
        return indexes;
    };
    controls::NewItemWatch::selectWhenShown(
        m_view,
        [shown] {
            for (const QModelIndex& index : shown()) {
                if (index.isValid())
                    return index;
            }
            return QModelIndex();
        },
        shown);
}

void TShellListView::showMenu(const QModelIndex& index, const QPoint& globalPos)
{
    menuFor(index).popup(shownView(), globalPos);
}

void TShellListView::showParent()
{
    // The desktop is the top of the namespace and has no parent to show.
    if (m_folder.isDesktop())
        return;
    const shell::ItemIdList parent = m_folder.parent();
    // The linked tree goes there, and with it this list; without a tree, the list alone.
    if (m_treeView && m_treeView->selectFolder(parent))
        return;
    forms::guarded([&] { showFolder(parent); });
}

void TShellListView::applyColor(const QColor& color)
{
    controls::setViewBackground(m_view, color);
    if (auto* details = m_frame->details())
        controls::setViewBackground(details, color);
    m_color = color;
}

QAbstractItemView* TShellListView::shownView() const
{
    if (m_frame->showsDetails())
        return m_frame->details();
    return m_view;
}

void TShellListView::setEmptyNote(const QString& note)
{
    m_view->setEmptyNote(note);
    if (auto* details = m_frame->details())
        details->setEmptyNote(note);
}

void TShellListView::nameChanged()
{
    forms::Control::nameChanged();
    m_frame->setViewName(Name());
}

void TShellListView::connectDetails(controls::DetailsView* details)
{
    // One model and one selection for both views; the details view's verbs are the list's
    // (ShellListFrame), and its open is the list's, so that every key, menu and open acts
    // alike in either.
    details->setModel(m_model);
    details->setSelectionModel(m_view->selectionModel());
    QObject::connect(details, &QAbstractItemView::activated, m_view, &QAbstractItemView::activated);
    details->setAcceptDrops(m_view->acceptDrops());
    details->setSelectionMode(QAbstractItemView::ExtendedSelection);
    details->setRenameAllowed([this](const QModelIndex& index) { return renameAllowed(index); });
    SetReadOnly(m_readOnly);
    SetHideSelection(m_hideSelection);
    if (m_color.isValid())
        controls::setViewBackground(details, m_color);
}

controls::DetailsView* TShellListView::detailsView() const
{
    return m_frame->details();
}
