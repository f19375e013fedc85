#include <controls/TShellTreeView.h>

#include <controls/TShellListView.h>
#include <models/ShellTreeModel.h>
#include <views/IconPlaceDelegate.h>
#include <views/NamespaceNotices.h>
#include <views/NewItemWatch.h>
#include <views/PasteOperation.h>
#include <views/RenameDelegate.h>
#include <views/ShellMenu.h>
#include <views/ShellTreeWidget.h>

#include <views/ViewColors.h>

#include <forms/ClassInfo.h>
#include <forms/Guard.h>
#include <forms/Properties.h>
#include <shell/Namespace.h>

#include <QMenu>

TShellTreeView::TShellTreeView(forms::Component* owner)
    : forms::Control(owner, new controls::ShellTreeWidget),
      m_view(static_cast<controls::ShellTreeWidget*>(widget())),
      m_model(new controls::ShellTreeModel(m_view))
{
    // Connected before the view's selection model exists, so this runs first and the
    // selection moves to the nearest surviving ancestor rather than to a sibling.
    QObject::connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, m_view,
                     [this](const QModelIndex& parent, int first, int last) {
                         rowsAboutToBeRemoved(parent, first, last);
                     });
    QObject::connect(m_model, &QAbstractItemModel::rowsRemoved, m_view, [this] { --m_removing; });
    QObject::connect(m_model, &controls::ShellTreeModel::watchUnavailable, m_view,
                     &controls::NamespaceNotices::watchUnavailable);
    QObject::connect(
        m_model, &controls::ShellTreeModel::renameRequested, m_view,
        [this](const QModelIndex& index, const QString& name) { rename(index, name); });
    const controls::ViewVerbs* verbs = m_view->verbs();
    QObject::connect(verbs, &controls::ViewVerbs::contextMenuRequested, m_view,
                     [this](const QModelIndex& index, const QPoint& pos) { showMenu(index, pos); });
    QObject::connect(verbs, &controls::ViewVerbs::refreshRequested, m_view,
                     [this] { forms::guarded([this] { refreshSelected(); }); });
    // Delete and Ctrl+C act on the selected folder, as the menu of its node does.
    QObject::connect(verbs, &controls::ViewVerbs::trashRequested, m_view, [this] {
        if (const QModelIndex index = selectedIndex(); index.isValid())
            menuFor(index).moveToTrash();
    });
    QObject::connect(verbs, &controls::ViewVerbs::copyRequested, m_view, [this] {
        if (const QModelIndex index = selectedIndex(); index.isValid())
            menuFor(index).copy();
    });
    QObject::connect(verbs, &controls::ViewVerbs::filesDropped, m_view,
                     [this](const QModelIndex& index, const QList<QByteArray>& sources,
                            const QPoint& globalPos) {
                         if (!index.isValid())
                             return;
                         const controls::ShellMenu menu = menuFor(index);
                         controls::PasteOperation::askForDrop(sources, menu.item, m_view, globalPos,
                                                              menu.pasted);
                     });
    m_view->verbs()->setDropPlace([this](const QModelIndex& index) {
        return shell::Namespace::instance().hostPath(m_model->idList(index));
    });
    QObject::connect(verbs, &controls::ViewVerbs::pasteRequested, m_view, [this] {
        if (const QModelIndex index = selectedIndex(); index.isValid())
            menuFor(index).paste();
    });
    QObject::connect(verbs, &controls::ViewVerbs::cutRequested, m_view, [this] {
        if (const QModelIndex index = selectedIndex(); index.isValid())
            menuFor(index).cut();
    });
    QObject::connect(m_view, &controls::ShellTreeWidget::openRequested, m_view,
                     [this](const QModelIndex& index) { menuFor(index).runOpen(); });
    QObject::connect(verbs, &controls::ViewVerbs::parentRequested, m_view, [this] {
        const QModelIndex index = selectedIndex();
        if (index.isValid() && index.parent().isValid()) {
            m_view->setCurrentIndex(index.parent());
            m_view->scrollTo(index.parent());
        }
    });
    // The collapsed folders in sight follow the host's subfolders by themselves (AutoRefresh).
    QObject::connect(m_view, &controls::ShellTreeWidget::nodesInSight, m_view,
                     [this](const QModelIndexList& shown) { m_model->setNodesInSight(shown); });
    QObject::connect(m_view, &QAbstractItemView::doubleClicked, m_view,
                     [this](const QModelIndex& index) { m_model->checkArrow(index); });
    QObject::connect(m_view, &controls::ShellTreeWidget::lookAgainRequested, m_view,
                     [this](const QModelIndex& index) { m_model->lookAgain(index); });
    // A chosen folder renamed, or one above it: the place stays, under the new path name.
    QObject::connect(m_model, &controls::ShellTreeModel::subtreeMoved, m_view,
                     [this] { selectedFolderMoved(); });
    m_view->setModel(m_model);
    // A node's icon place is kept while its icon loads, so its text does not move.
    auto* delegate =
        new controls::IconPlaceDelegate(m_view, controls::ShellTreeModel::AttributesRole,
                                        [model = m_model](const QAbstractItemModel* shown) {
                                            return shown == model && model->showsIcons();
                                        });
    // The column is as wide as the names: the same names are measured on every layout.
    delegate->setKeepsSizes(true);
    m_view->setItemDelegate(delegate);
    QObject::connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, m_view,
                     [this] { selectionChanged(); });
    m_view->setRootIsDecorated(true);
    // What the shell cannot rename (drives, shares, class folders, the desktop and home roots)
    // opens no editor, as the menu's Rename is disabled for it.
    m_view->setRenameAllowed([this](const QModelIndex& index) {
        return shell::Namespace::instance().isChangeable(m_model->idList(index));
    });
    // A view's own colour, not the form's, unless the layout says otherwise.
    SetColor(clWindow);
}

TShellTreeView::~TShellTreeView()
{
    if (m_listView)
        m_listView->m_treeView = nullptr;
}

const forms::ClassInfo& TShellTreeView::classInfo()
{
    static const forms::ClassInfo info(
        QStringLiteral("TShellTreeView"), &forms::Control::classInfo(),
        forms::ClassInfo::factory<TShellTreeView>(),
        {
            forms::setProperty(QStringLiteral("ObjectTypes"), &TShellTreeView::SetObjectTypes,
                               controls::objectTypeNames()),
            forms::stringProperty(QStringLiteral("Root"), &TShellTreeView::SetRoot),
            forms::referenceProperty(QStringLiteral("ShellListView"),
                                     &TShellTreeView::SetShellListView),
            forms::boolProperty(QStringLiteral("UseShellImages"),
                                &TShellTreeView::SetUseShellImages),
            forms::boolProperty(QStringLiteral("AutoRefresh"), &TShellTreeView::SetAutoRefresh),
            forms::intProperty(QStringLiteral("Indent"), &TShellTreeView::SetIndent),
            forms::boolProperty(QStringLiteral("RightClickSelect"),
                                &TShellTreeView::SetRightClickSelect),
            forms::boolProperty(QStringLiteral("ShowRoot"), &TShellTreeView::SetShowRoot),
            forms::eventProperty(QStringLiteral("OnChange"), &TShellTreeView::OnChange),
        });
    return info;
}

QString TShellTreeView::Path() const
{
    return m_selectedFolder ? m_selectedFolder->PathName() : QString();
}

void TShellTreeView::SetObjectTypes(TShellObjectTypes types)
{
    m_objectTypes = types;
    rebuild();
}

void TShellTreeView::SetRoot(const QString& root)
{
    m_root = root;
    rebuild();
}

void TShellTreeView::SetShellListView(TShellListView* listView)
{
    if (m_listView == listView)
        return;
    TShellListView* old = m_listView;
    m_listView = nullptr;
    if (old)
        old->SetShellTreeView(nullptr);
    m_listView = listView;
    if (listView)
        listView->SetShellTreeView(this);
}

void TShellTreeView::SetUseShellImages(bool use)
{
    m_useShellImages = use;
    m_model->setShowIcons(use);
}

void TShellTreeView::SetAutoRefresh(bool autoRefresh)
{
    m_autoRefresh = autoRefresh;
    rebuild();
}

int TShellTreeView::Indent() const
{
    return m_view->indentation();
}

void TShellTreeView::SetIndent(int pixels)
{
    m_view->setIndentation(pixels);
}

void TShellTreeView::SetRightClickSelect(bool rightClickSelect)
{
    m_rightClickSelect = rightClickSelect;
    m_view->setRightClickKeepsSelection(rightClickSelect);
}

bool TShellTreeView::ShowRoot() const
{
    return m_view->rootIsDecorated();
}

void TShellTreeView::SetShowRoot(bool show)
{
    m_view->setRootIsDecorated(show);
}

void TShellTreeView::loaded()
{
    forms::Control::loaded();
    m_built = true;
    rebuild();
}

void TShellTreeView::rebuild()
{
    // While the layout is read, the tree is built once, after every property is in.
    if (!m_built || isLoading())
        return;
    controls::NamespaceNotices::follow();
    m_model->setObjectTypes(controls::toObjectTypes(m_objectTypes));
    m_model->setWatching(m_autoRefresh);
    m_model->setRoot(controls::rootItem(m_root));
    m_selectedFolder.reset();
    m_selectedNode.reset();
    const QModelIndex top = m_model->index(0, 0);
    if (top.isValid()) {
        m_view->expand(top);
        // Listed now, not when the view first lays out its items: a tree not shown yet (or
        // never) still lists and watches the top folder it shows expanded.
        if (m_model->canFetchMore(top))
            m_model->fetchMore(top);
    }
}

void TShellTreeView::selectionChanged()
{
    if (m_removing > 0) {
        if (!m_changeQueued) {
            m_changeQueued = true;
            QMetaObject::invokeMethod(
                m_view,
                [this] {
                    m_changeQueued = false;
                    selectionChanged();
                },
                Qt::QueuedConnection);
        }
        return;
    }
    const QModelIndexList selected = m_view->selectionModel()->selectedIndexes();
    const QModelIndex index = selected.isEmpty() ? QModelIndex() : selected.first();
    if (!index.isValid() && !m_selectedFolder)
        return;
    const shell::ItemIdList item = m_model->idList(index);
    if (index.isValid() && m_selectedFolder && m_selectedFolder->idList() == item)
        return;
    if (index.isValid()) {
        // Chosen: whether it has subfolders is looked at again.
        m_model->checkArrow(index);
        m_selectedFolder = std::make_unique<TShellFolder>(item);
        m_selectedNode = std::make_unique<TTreeNode>(QPersistentModelIndex(index));
        if (m_listView)
            forms::guarded([&] { m_listView->showFolder(item); });
    } else {
        m_selectedFolder.reset();
        m_selectedNode.reset();
    }
    OnChange(this, m_selectedNode.get());
}

void TShellTreeView::selectedFolderMoved()
{
    if (!m_selectedNode || !m_selectedFolder)
        return;
    const QModelIndex index = m_selectedNode->modelIndex();
    const shell::ItemIdList item = m_model->idList(index);
    if (!index.isValid() || item == m_selectedFolder->idList())
        return;
    // The selected folder has a new path name: the list follows, the change event says so.
    m_selectedFolder = std::make_unique<TShellFolder>(item);
    if (m_listView)
        forms::guarded([&] { m_listView->showFolder(item); });
    OnChange(this, m_selectedNode.get());
}

void TShellTreeView::rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    ++m_removing;
    QItemSelectionModel* selection = m_view->selectionModel();
    if (!selection)
        return;
    // The current or selected node inside the removed rows moves to their nearest ancestor
    // that can still be read (a folder that failed is gone or cannot be entered).
    for (QModelIndex index :
         {selection->currentIndex(),
          m_selectedNode ? QModelIndex(m_selectedNode->modelIndex()) : QModelIndex()}) {
        for (QModelIndex walk = index; walk.isValid(); walk = walk.parent()) {
            if (walk.parent() == parent && walk.row() >= first && walk.row() <= last) {
                QModelIndex survivor = parent;
                while (survivor.isValid() && m_model->hasFailed(survivor))
                    survivor = survivor.parent();
                if (survivor.isValid())
                    selection->setCurrentIndex(survivor, QItemSelectionModel::ClearAndSelect);
                else
                    selection->clear();
                return;
            }
        }
    }
}

void TShellTreeView::refreshSelected()
{
    const QModelIndexList selected = m_view->selectionModel()->selectedIndexes();
    if (!selected.isEmpty())
        m_model->refresh(selected.first());
}

void TShellTreeView::rename(const QModelIndex& index, const QString& newName)
{
    const QPersistentModelIndex target(index);
    const QString oldName = index.data(Qt::DisplayRole).toString();
    const QPointer<QWidget> view(m_view);
    const bool done = forms::guarded([&] {
        shell::Namespace::instance().rename(
            m_model->idList(index), newName, m_view,
            [this, target](const shell::ItemIdList& renamed) {
                if (target.isValid())
                    m_model->applyRename(target, renamed);
            },
            [this, view, target, oldName, newName](const shell::ShellError& error) {
                if (view && target.isValid())
                    m_model->showName(target, oldName);
                controls::reportVerbFailure(error);
                if (view && target.isValid())
                    controls::RenameDelegate::renameAgain(m_view, target, newName);
            });
        // Shown while the host has not answered; the old name comes back if it fails.
        m_model->showName(target, newName);
    });
    // The message said why; the user gets back what they typed, to put it right.
    if (!done && target.isValid())
        controls::RenameDelegate::renameAgain(m_view, target, newName);
}

controls::ShellMenu TShellTreeView::menuFor(const QModelIndex& index)
{
    const QPersistentModelIndex target(index);
    controls::ShellMenu menu;
    menu.item = m_model->idList(index);
    // A folder of the tree opens in the tree: selected, with its subfolders shown.
    menu.open = [this, target] {
        if (!target.isValid())
            return;
        m_model->checkArrow(target);
        m_view->setCurrentIndex(target);
        m_view->expand(target);
    };
    menu.rename = [this, target] {
        if (target.isValid())
            m_view->edit(target);
    };
    menu.refresh = [this, target] {
        if (target.isValid())
            m_model->refresh(target);
    };
    menu.newFolderMade = [this, target](const shell::ItemIdList& made) {
        if (!target.isValid())
            return;
        m_view->expand(target);
        controls::NewItemWatch::editWhenShown(m_view,
                                              [this, made] { return m_model->indexOf(made); });
    };
    menu.pasted = [this, target, folder = menu.item](const QList<shell::ItemIdList>& made) {
        if (made.isEmpty())
            return;
        // Shown where the user sees the folder's items: the linked list, when it shows the
        // folder; otherwise the tree, which shows pasted folders.
        if (m_listView && m_listView->folder() == folder) {
            m_listView->selectMade(folder, made);
            return;
        }
        if (target.isValid())
            m_view->expand(target);
        controls::NewItemWatch::selectWhenShown(
            m_view, [this, first = made.first()] { return m_model->indexOf(first); });
    };
    menu.view = m_view;
    menu.afterTrash = [this, target] {
        if (target.isValid() && target.parent().isValid())
            m_model->refresh(target.parent());
    };
    return menu;
}

void TShellTreeView::editMade(const shell::ItemIdList& folder, const shell::ItemIdList& made)
{
    const QModelIndex node = m_model->indexOf(folder);
    if (!node.isValid())
        return;
    m_view->expand(node);
    controls::NewItemWatch::editBesideTheChoice(m_view,
                                                [this, made] { return m_model->indexOf(made); });
}

void TShellTreeView::revealMade(const shell::ItemIdList& folder,
                                const QList<shell::ItemIdList>& made)
{
    const QModelIndex node = m_model->indexOf(folder);
    if (!node.isValid())
        return;
    // Listed, not opened: a paste of files alone has nothing to show here. The view's
    // scrollTo opens the node once a pasted folder is in it.
    if (m_model->canFetchMore(node))
        m_model->fetchMore(node);
    controls::NewItemWatch::revealBesideTheChoice(m_view, [this, made] {
        for (const shell::ItemIdList& item : made) {
            if (const QModelIndex index = m_model->indexOf(item); index.isValid())
                return index;
        }
        return QModelIndex();
    });
}

void TShellTreeView::showMenu(const QModelIndex& index, const QPoint& globalPos)
{
    if (!index.isValid())
        return;
    // The selection may stay elsewhere: the node the menu is for is marked while it is open.
    m_view->setMarkedNode(index);
    QObject::connect(menuFor(index).popup(m_view, globalPos), &QMenu::aboutToHide, m_view,
                     [view = m_view] { view->setMarkedNode({}); });
}

QModelIndex TShellTreeView::selectedIndex() const
{
    const QModelIndexList selected = m_view->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

bool TShellTreeView::selectFolder(const shell::ItemIdList& folder)
{
    const QModelIndex index = m_model->indexOf(folder);
    if (!index.isValid())
        return false;
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index);
    return true;
}

void TShellTreeView::applyColor(const QColor& color)
{
    controls::setViewBackground(widget(), color);
}
