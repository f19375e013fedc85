/*
 * Presents a tree of shell folders as a one-column item model that lists a folder when the view
 * first asks for its children. Nodes hang below a hidden root node; fetchMore leads to
 * startListing, which obtains the node's folder and connects its signals, and those signals then
 * add, remove, rename and update rows. Each node's children vector, its byId table and the
 * children's row numbers describe the same rows and must change together, between the model's
 * begin and end calls. Indexes carry bare node pointers, so work put off to a later turn finds its
 * node again by path.
 */
#include <models/ShellTreeModel.h>

#include <models/ItemMimeData.h>
#include <views/IconCache.h>
#include <views/VisibleName.h>

#include <shell/Namespace.h>
#include <shell/ShellError.h>

#include <QGuiApplication>
#include <QPalette>
#include <QSet>
#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

namespace controls {

namespace {

// A child's id as a key of the nodes' tables, without a copy of its bytes.
QByteArray rawId(const shell::ChildItem& item)
{
    // The key borrows the item's bytes, so it may serve a lookup or a removal while the item
    // lives, but must not be stored. Inserts into byId take the last id of the node's own idList
    // instead.
    const QByteArrayView id = item.id();
    return QByteArray::fromRawData(id.data(), id.size());
}

} // namespace

// The hidden node exists from the start, so that nodeOf has something to return for an invalid
// index even before setRoot is called.
ShellTreeModel::ShellTreeModel(QObject* parent)
    : SortedRowsModel(parent), m_root(std::make_unique<Node>())
{
}

ShellTreeModel::~ShellTreeModel() = default;

void ShellTreeModel::setShowIcons(bool show)
{
    m_showIcons = show;
}

void ShellTreeModel::setRoot(const shell::ItemIdList& root)
{
    auto& space = shell::Namespace::instance();
    // The Folder attribute is added whatever is known of the root, since canFetchMore refuses a
    // node without it. If nothing is known, the root counts as a file system folder with
    // subfolders, which also means its children are sorted by name.
    const shell::ChildItem item(
        root.isDesktop() ? QByteArray() : root.last(),
        space.displayName(root, shell::DisplayNameFlag::Normal),
        space.knownAttributes(root).value_or(shell::Attribute::FileSystem |
                                             shell::Attribute::HasSubfolders) |
            shell::Attribute::Folder,
        shell::FileType::Directory);

    beginResetModel();
    m_root = std::make_unique<Node>();
    auto top = makeNode(m_root.get(), item);
    // The top node stands for the whole path, which may be several ids long, and not for one id
    // below the hidden node. indexOf and startListing both go by this path.
    top->idList = root;
    m_root->children.push_back(std::move(top));
    // The hidden node has no folder to list; as Listed it is passed over by startListing.
    m_root->fetch = Node::Fetch::Listed;
    endResetModel();
}

std::unique_ptr<ShellTreeModel::Node> ShellTreeModel::makeNode(Node* parent,
                                                               const shell::ChildItem& item)
{
    return std::make_unique<Node>(parent, item);
}

ShellTreeModel::Node* ShellTreeModel::nodeOf(const QModelIndex& index) const
{
    // An invalid index means the hidden node, as Qt uses it for the parent of the top rows.
    // indexOfNode is the reverse and turns the hidden node, or null, into an invalid index.
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : m_root.get();
}

QModelIndex ShellTreeModel::indexOfNode(const Node* node) const
{
    if (node == m_root.get() || !node)
        return {};
    return createIndex(node->row, 0, const_cast<Node*>(node));
}

shell::ItemIdList ShellTreeModel::idList(const QModelIndex& index) const
{
    return index.isValid() ? nodeOf(index)->idList : shell::ItemIdList();
}

QModelIndex ShellTreeModel::indexOf(const shell::ItemIdList& item) const
{
    if (m_root->children.empty())
        return {};
    Node* node = m_root->children.front().get();
    if (!item.startsWith(node->idList))
        return {};
    // Walks down one id at a time from the top node. With a root two ids long and an item of four,
    // it looks up the ids at 2 and 3; an item equal to the root skips the loop and gives the top
    // row. A folder on the way that has not been listed has no such child, so the result is
    // invalid.
    for (qsizetype depth = node->idList.size(); depth < item.size(); ++depth) {
        Node* next = node->byId.value(item.at(depth));
        if (!next)
            return {};
        node = next;
    }
    return indexOfNode(node);
}

bool ShellTreeModel::isListed(const QModelIndex& index) const
{
    return nodeOf(index)->fetch == Node::Fetch::Listed;
}

bool ShellTreeModel::hasFailed(const QModelIndex& index) const
{
    const Node* node = nodeOf(index);
    // A folder that fails drops its children before it says why: the rows go first.
    return node->fetch == Node::Fetch::Failed ||
           (node->folder && node->folder->state() == shell::Folder::State::Failed);
}

bool ShellTreeModel::sortsChildren(const Node* node) const
{
    // Virtual folders (the desktop, Computer, Network) keep the shell's own order.
    return node->item.attributes().testFlag(shell::Attribute::FileSystem);
}

void ShellTreeModel::startListing(Node* node)
{
    // Makes repeated calls harmless: a second one would connect the folder's signals twice. A
    // failed node passes, so it can be tried again.
    if (node->fetch == Node::Fetch::Listing || node->fetch == Node::Fetch::Listed)
        return;
    node->fetch = Node::Fetch::Listing;
    node->arrowWatch.reset(); // its own listing and watch show its children now
    node->error.clear();
    try {
        node->folder = shell::Namespace::instance().folder(node->idList);
    } catch (const shell::ShellError& error) {
        failed(node, error.message());
        return;
    }
    shell::Folder* folder = node->folder.get();
    // The delay is read from the folder in data, so a change of it needs nothing but a repaint of
    // the row.
    node->connections << connect(folder, &shell::Folder::delayChanged, this, [this, node] {
        const QModelIndex index = indexOfNode(node);
        if (index.isValid())
            emit dataChanged(index, index);
    });
    node->connections << connect(folder, &shell::Folder::watchUnavailable, this,
                                 &ShellTreeModel::watchUnavailable);
    if (m_watching)
        node->watch = folder->watch();
    // The children's arrows are hints until checked against their contents.
    folder->settleSubfolders();
    const auto state = folder->state();
    // The signals are connected before populate is called, so that nothing it reports is missed,
    // even if it reports at once.
    if (state == shell::Folder::State::NotListed || state == shell::Folder::State::Failed) {
        followChanges(node);
        folder->populate();
        return;
    }
    // Another view has listed the folder, or is listing it. What it has is taken on the next
    // turn of the loop, so that fetchMore never changes the model under its caller's feet,
    // and its changes are followed from then on: one told before (a subfolder check of a
    // child) is in what is taken, and must not reach a node that lacks the other children,
    // which would then come after it.
    QMetaObject::invokeMethod(
        this,
        [this, item = node->idList, folder = node->folder] {
            // The node may have been deleted, moved or given another folder since the call was
            // queued, so it is looked up again by path and must still hold the same folder.
            // Holding the folder in the lambda also keeps it alive until then.
            const QModelIndex index = indexOf(item);
            Node* node = index.isValid() ? nodeOf(index) : nullptr;
            if (!node || node->folder != folder)
                return;
            followChanges(node);
            // Children the node kept through a move are in byId already, and addChildren passes
            // over them.
            addChildren(node, folder->children());
            if (folder->state() == shell::Folder::State::Listed)
                listed(node);
            else if (folder->state() == shell::Folder::State::Failed)
                failed(node, folder->errorMessage());
        },
        Qt::QueuedConnection);
}

// The lambdas hold the bare node pointer, so these connections must not outlive the node. They are
// gathered in node->connections for that reason, and a new one belongs there too.
void ShellTreeModel::followChanges(Node* node)
{
    shell::Folder* folder = node->folder.get();
    node->connections << connect(
        folder, &shell::Folder::childrenAdded, this,
        [this, node](const shell::ChildItems& items) { addChildren(node, items); });
    node->connections << connect(
        folder, &shell::Folder::childrenRemoved, this,
        [this, node](const QList<QByteArray>& ids) { removeChildren(node, ids); });
    node->connections << connect(folder, &shell::Folder::childrenCleared, this, [this, node] {
        clearChildren(node);
        checkSettled(node);
    });
    node->connections << connect(
        folder, &shell::Folder::childRenamed, this,
        [this, node](const QByteArray& oldId, const shell::ChildItem& item) {
            renameChild(node, oldId, item);
        });
    node->connections << connect(
        folder, &shell::Folder::childrenUpdated, this,
        [this, node](const shell::ChildItems& items) { updateChildren(node, items); });
    node->connections << connect(folder, &shell::Folder::listed, this,
                                 [this, node] { listed(node); });
    node->connections << connect(folder, &shell::Folder::listingFailed, this,
                                 [this, node](const QString& message) { failed(node, message); });
}

void ShellTreeModel::clearChildren(Node* node)
{
    // An empty node has no valid row range to announce: the last row would be -1.
    if (node->children.empty())
        return;
    beginRemoveRows(indexOfNode(node), 0, int(node->children.size()) - 1);
    node->children.clear();
    // The table holds bare pointers to the children just destroyed, so it is emptied before
    // endRemoveRows lets views ask again.
    node->byId.clear();
    endRemoveRows();
}

// Takes the node back to its state before the first listing, so that startListing can run anew and
// subfoldersSettled can be reported once more.
void ShellTreeModel::stopListing(Node* node)
{
    clearChildren(node);
    node->disconnectFolder();
    node->fetch = Node::Fetch::NotFetched;
    node->settledReported = false;
}

void ShellTreeModel::listed(Node* node)
{
    node->fetch = Node::Fetch::Listed;
    // The flag is set by moveSubtree and used up here, so just the first completed listing after a
    // move drops children. Their ids are copied, because removeChildren destroys the nodes they
    // come from.
    if (std::exchange(node->prune, false) && node->folder) {
        // Listed again at a new place: the children it kept that are not there go.
        QList<QByteArray> gone;
        for (const auto& child : node->children) {
            if (node->folder->indexOf(child->item.id()) < 0)
                gone.append(child->item.id().toByteArray());
        }
        if (!gone.isEmpty())
            removeChildren(node, gone);
    }
    relayoutArrows(node);
    checkSettled(node);
}

void ShellTreeModel::checkSettled(Node* node)
{
    // Reports once per listing, however often it is called; stopListing and moveSubtree clear the
    // flag. It is set before the signal, so a slot that leads back here does not cause a second
    // report.
    if (node->settledReported || !node->isSettled())
        return;
    node->settledReported = true;
    emit subfoldersSettled(indexOfNode(node));
}

void ShellTreeModel::failed(Node* node, const QString& message)
{
    node->fetch = Node::Fetch::Failed;
    node->error = message;
    // The hidden node has no row to repaint and no parent whose arrows could change.
    if (node == m_root.get())
        return;
    const QModelIndex index = indexOfNode(node);
    emit dataChanged(index, index);
    relayoutArrows(node->parent);
}

void ShellTreeModel::refresh(const QModelIndex& index)
{
    Node* node = nodeOf(index);
    if (node == m_root.get())
        return;
    // A folder that works is asked to refresh itself, and its signals bring the differences, so
    // the rows stay. A node that failed or has no folder is taken down and listed from the start,
    // and the repaint then clears its error mark.
    if (node->folder && node->fetch != Node::Fetch::Failed) {
        node->folder->refresh();
        return;
    }
    stopListing(node);
    startListing(node);
    const QModelIndex changed = indexOfNode(node);
    emit dataChanged(changed, changed);
}

// True while the parent's folder is the one that can tell whether this node has subfolders: the
// node is a folder not yet fetched. The top node never qualifies, since the hidden node above it
// has no folder.
bool ShellTreeModel::arrowFromParent(const Node* node) const
{
    return node != m_root.get() && node->fetch == Node::Fetch::NotFetched && node->parent &&
           node->parent->folder && node->item.attributes().testFlag(shell::Attribute::Folder);
}

void ShellTreeModel::setNodesInSight(const QModelIndexList& indexes)
{
    if (!m_watching)
        return;
    // Works out the difference from the last call. If A and B were in sight and now B and C are, A
    // loses its watch, B keeps the one it has and C gets a new one.
    QSet<Node*> wanted;
    for (const QModelIndex& index : indexes) {
        if (index.isValid() && index.model() == this && arrowFromParent(nodeOf(index)))
            wanted.insert(nodeOf(index));
    }
    // The rows are remembered as persistent indexes, which turn invalid when a row is removed, so
    // a deleted node is not touched here.
    for (const QPersistentModelIndex& was : std::as_const(m_inSight)) {
        if (was.isValid() && !wanted.contains(nodeOf(was)))
            nodeOf(was)->arrowWatch.reset();
    }
    m_inSight.clear();
    for (Node* node : std::as_const(wanted)) {
        if (!node->arrowWatch)
            node->arrowWatch = node->parent->folder->watchSubfolders(node->item.id().toByteArray());
        m_inSight.append(indexOfNode(node));
    }
}

void ShellTreeModel::checkArrow(const QModelIndex& index)
{
    Node* node = nodeOf(index);
    if (arrowFromParent(node))
        node->parent->folder->checkSubfoldersAgain({node->item.id().toByteArray()});
}

void ShellTreeModel::lookAgain(const QModelIndex& index)
{
    Node* node = nodeOf(index);
    if (node == m_root.get() || !node->item.attributes().testFlag(shell::Attribute::Folder))
        return;
    // A folder not fetched yet gets its first listing, as if it had been expanded; one in any
    // other state is refreshed.
    if (node->fetch == Node::Fetch::NotFetched)
        startListing(node);
    else
        refresh(index);
}

void ShellTreeModel::applyRename(const QModelIndex& index, const shell::ItemIdList& renamed)
{
    Node* node = nodeOf(index);
    // Takes a new path in the same parent folder only; a move elsewhere is not a rename of this
    // row and is ignored.
    if (node == m_root.get() || renamed.isDesktop() || renamed.parent() != node->parent->idList)
        return;
    shell::ChildItem item = node->item;
    item.setId(renamed.last());
    item.setName(
        shell::Namespace::instance().displayName(renamed, shell::DisplayNameFlag::InFolder));
    // Shows the new name without waiting for the folder to report it. When that report comes,
    // renameChild no longer finds the old id but does find the new one, and treats it as an
    // update.
    renameChild(node->parent, node->item.id().toByteArray(), item);
}

void ShellTreeModel::renameChild(Node* node, const QByteArray& oldId, const shell::ChildItem& item)
{
    Node* child = node->byId.value(oldId);
    Node* other = node->byId.value(rawId(item));
    if (!child) {
        // Shown under its new name already (the rename was ours), or not shown before.
        if (other)
            updateChildren(node, {item});
        else
            addChildren(node, {item}, false);
        return;
    }
    // The new name may put the item outside the types shown, and then the row goes instead of
    // being renamed.
    if (!item.matches(m_types)) {
        removeChildren(node, {oldId});
        return;
    }
    // Two rows must not share an id. Removing the other one can shift this child, but its node
    // stays where it is in memory and its row number is brought up to date.
    if (other && other != child)
        removeChildren(node, {item.id().toByteArray()}); // renamed over another one
    // The old key goes first and the new one is entered after moveSubtree, because the key is
    // taken from the path that moveSubtree sets.
    node->byId.remove(oldId);
    child->item = item;
    moveSubtree(child, node->idList.child(item.id().toByteArray()));
    node->byId.insert(child->idList.last(), child);
    const QModelIndex index = indexOfNode(child);
    emit dataChanged(index, index);
    // The move comes after the repaint and may change the row, so the index for the signal below
    // is made afresh.
    placeChild(node, child->row);
    emit subtreeMoved(indexOfNode(child));
}

void ShellTreeModel::moveSubtree(Node* node, const shell::ItemIdList& idList)
{
    // The nodes stay (expanded, chosen, current); each listed one follows the folder at its
    // new place, and what that folder no longer holds goes once it is listed there.
    node->idList = idList;
    node->arrowWatch.reset(); // its parent's folder is another one now
    // Noted before the state is reset below, as it decides whether the node is listed again at its
    // new place. A failed node becomes unfetched and waits to be asked for.
    const bool following =
        node->fetch == Node::Fetch::Listing || node->fetch == Node::Fetch::Listed;
    if (node->folder || node->fetch != Node::Fetch::NotFetched) {
        node->disconnectFolder();
        node->fetch = Node::Fetch::NotFetched;
        node->settledReported = false;
    }
    // Each child keeps its own id and gets the new path in front of it: renaming a to x turns
    // a/b/c into x/b/c.
    for (auto& child : node->children)
        moveSubtree(child.get(), idList.child(child->item.id().toByteArray()));
    if (following) {
        node->prune = true;
        startListing(node);
    }
}

void ShellTreeModel::showName(const QModelIndex& index, const QString& name)
{
    Node* node = nodeOf(index);
    if (node == m_root.get())
        return;
    // Changes the text alone; id, path and row stay. The next update the folder sends for this
    // child replaces the whole item, and this name with it.
    node->item.setName(name);
    emit dataChanged(index, index);
}

QModelIndex ShellTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // hasIndex checks the row against rowCount, so the access to children below stays in range.
    if (!hasIndex(row, column, parent))
        return {};
    return createIndex(row, column, nodeOf(parent)->children[row].get());
}

QModelIndex ShellTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    return indexOfNode(nodeOf(child)->parent);
}

int ShellTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int ShellTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant ShellTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The header is hidden, but a screen reader reads it: its one column holds the names.
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("Name");
    return {};
}

bool ShellTreeModel::hasChildren(const QModelIndex& parent) const
{
    // Column 0 and the invalid index, whose column is -1, can have children. The node answers from
    // what it knows so far, without starting a listing.
    return parent.column() <= 0 && nodeOf(parent)->hasChildren(m_types);
}

bool ShellTreeModel::canFetchMore(const QModelIndex& parent) const
{
    const Node* node = nodeOf(parent);
    // A failed node is not in this state, so the view does not try it again and again by itself;
    // refresh is the way to retry.
    return node != m_root.get() && node->fetch == Node::Fetch::NotFetched &&
           node->item.attributes().testFlag(shell::Attribute::Folder);
}

void ShellTreeModel::fetchMore(const QModelIndex& parent)
{
    // Checked here as well, because startListing alone would accept a failed node.
    if (canFetchMore(parent))
        startListing(nodeOf(parent));
}

QVariant ShellTreeModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Node* node = nodeOf(index);
    const bool failed = node->fetch == Node::Fetch::Failed;
    // A listing under way that has been slow, or has no answer from the host.
    const shell::Folder::Delay delay = node->fetch == Node::Fetch::Listing && node->folder
                                           ? node->folder->delay()
                                           : shell::Folder::Delay::None;
    const bool notAnswering = delay == shell::Folder::Delay::NotAnswering;
    // Marked before it is chosen: its parent's check may not open it.
    const bool unreadable = !failed && node->fetch == Node::Fetch::NotFetched &&
                            node->item.attributes().testFlag(shell::Attribute::Unreadable);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return node->item.name().toString();
    case Qt::AccessibleTextRole: // what the delegate draws, not the mapping's characters
        return VisibleName::of(shell::Utf16Name(node->item.name()).view());
    case Qt::DecorationRole:
        // The error and warning icons are chosen before the setting for icons is looked at, so
        // they show even where ordinary icons are turned off.
        if (failed)
            return QIcon::fromTheme(QStringLiteral("dialog-error"));
        if (notAnswering)
            return QIcon::fromTheme(QStringLiteral("dialog-warning"));
        if (!m_showIcons)
            return unreadable ? QIcon::fromTheme(QStringLiteral("emblem-unreadable")) : QVariant();
        // The parent's folder names the icon of its child. The top node has no such folder above
        // it, so the namespace is asked by its full path.
        if (node->parent && node->parent->folder)
            return IconCache::instance().icon(node->parent->folder->iconName(node->item));
        return IconCache::instance().icon(shell::Namespace::instance().iconName(
            node->idList, node->item.attributes(), node->item.type()));
    case Qt::ToolTipRole:
        if (delay != shell::Folder::Delay::None)
            return node->folder->delayMessage();
        // No attempt to open the folder has failed yet; the message is built from EACCES to read
        // like the one such an attempt would give.
        if (unreadable)
            return shell::ShellError::fromErrno(
                       QStringLiteral("Cannot open"),
                       shell::Namespace::instance().displayName(node->idList,
                                                                shell::DisplayNameFlag::ForParsing),
                       EACCES)
                .message();
        return failed ? QVariant(node->error) : QVariant();
    case ErrorRole:
        return failed ? QVariant(node->error) : QVariant();
    case Qt::ForegroundRole:
        if (failed || notAnswering || unreadable)
            return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    case AttributesRole:
        return uint(node->item.attributes().toInt());
    default:
        return {};
    }
}

Qt::ItemFlags ShellTreeModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = SortedRowsModel::flags(index);
    if (index.isValid() && nodeOf(index)->item.attributes().testFlag(shell::Attribute::FileSystem))
        flags |= Qt::ItemIsEditable;
    if (index.isValid())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList ShellTreeModel::mimeTypes() const
{
    return itemDragTypes();
}

QMimeData* ShellTreeModel::mimeData(const QModelIndexList& indexes) const
{
    return dragMimeData(indexes, [this](const QModelIndex& index) { return idList(index); });
}

Qt::DropActions ShellTreeModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

bool ShellTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    // The model does not rename anything itself: it asks through the signal and returns false,
    // since the row still has its old name. The new one arrives through applyRename or the
    // folder's childRenamed. An unchanged name asks for nothing.
    const QString name = value.toString();
    if (name != nodeOf(index)->item.name())
        emit renameRequested(index, name);
    return false;
}

void ShellTreeModel::addChildren(Node* node, const shell::ChildItems& items, bool last)
{
    shell::ChildItems batch;
    for (const auto& item : items) {
        // What is shown already is skipped, so a folder's list can be added again over children
        // that were kept.
        if (item.matches(m_types) && !node->byId.contains(rawId(item)))
            batch.append(item);
    }
    if (batch.isEmpty())
        return;
    // Where the folder is on disk, in name order; otherwise in the folder's own order, in
    // which a child that comes through an update (it has become a folder) may not be last.
    std::function<bool(const shell::ChildItem&, const shell::ChildItem&)> before;
    if (sortsChildren(node)) {
        before = Node::less;
        std::sort(batch.begin(), batch.end(), Node::less);
    } else if (last) {
        // An order in which nothing goes before anything: the new children keep the order given
        // and go after the old ones.
        before = [](const shell::ChildItem&, const shell::ChildItem&) { return false; };
    } else {
        const shell::Folder* folder = node->folder.get();
        const auto rank = [folder](const shell::ChildItem& item) {
            // A child the folder does not hold ranks behind all it does, and the stable sort keeps
            // such children in the order they came.
            const qsizetype index = folder ? folder->indexOf(item.id()) : -1;
            return index < 0 ? std::numeric_limits<qsizetype>::max() : index;
        };
        before = [rank](const shell::ChildItem& a, const shell::ChildItem& b) {
            return rank(a) < rank(b);
        };
        std::stable_sort(batch.begin(), batch.end(), before);
    }

    // Where each new child goes among the old ones, in the final numbering.
    const QList<qsizetype> places = node->placesFor(batch, before);
    auto& children = node->children;
    // Creates the node and enters it in byId; the caller must put it into children at once, as the
    // vector is what owns it.
    const auto adopt = [&](const shell::ChildItem& item) {
        auto child = makeNode(node, item);
        node->byId.insert(child->idList.last(), child.get());
        return child;
    };
    const qsizetype oldCount = qsizetype(children.size());
    insertSorted(
        indexOfNode(node), oldCount, places,
        [&](qsizetype row, qsizetype first, qsizetype end) {
            // The places count rows as they are in the end, so they must be filled in ascending
            // order. With a, c, e shown and b, d new, the places are 1 and 3: b at 1 gives a, b,
            // c, e, and d at 3 then lands between c and e.
            for (qsizetype k = first; k < end; ++k)
                children.insert(children.begin() + places[k], adopt(batch[k]));
            node->renumber(int(row));
        },
        [&] {
            // The other way: the batch is appended whole, so the old rows keep their numbers, and
            // the callback after this one brings the rows to their places.
            children.reserve(children.size() + size_t(batch.size()));
            for (const auto& item : std::as_const(batch))
                children.push_back(adopt(item));
            node->renumber(int(oldCount));
        },
        [&] { node->moveToPlaces(oldCount, places); });
}

void ShellTreeModel::removeChildren(Node* node, const QList<QByteArray>& ids)
{
    // The set views the bytes of ids, so these must not be borrowed from the children deleted
    // below.
    QSet<QByteArrayView> gone;
    gone.reserve(ids.size());
    for (const QByteArray& id : ids)
        gone.insert(id);
    auto& children = node->children;
    removeRuns(
        indexOfNode(node), qsizetype(children.size()),
        [&](qsizetype row) { return gone.contains(children[row]->item.id()); },
        [&](qsizetype first, qsizetype last) {
            // Done before the erase, since the keys borrow the ids of the items about to be
            // destroyed. The run includes its last row, hence the + 1 below: rows 2 to 4 are
            // erased as the range from 2 up to 5.
            for (qsizetype k = first; k <= last; ++k)
                node->byId.remove(rawId(children[k]->item));
            children.erase(children.begin() + first, children.begin() + last + 1);
            node->renumber(int(first));
        });
    // The children that went may have been what kept the node from being settled.
    checkSettled(node);
}

void ShellTreeModel::updateChildren(Node* node, const shell::ChildItems& items)
{
    // Sorted out first, so that no row moves while the rows to repaint are found.
    shell::ChildItems added;
    QList<QByteArray> gone;
    // Points into items, which must stay unchanged until the loop over it below is done.
    QList<std::pair<Node*, const shell::ChildItem*>> changed;
    for (const auto& item : items) {
        Node* child = node->byId.value(rawId(item));
        if (!child) {
            if (item.matches(m_types))
                added.append(item);
        } else if (!item.matches(m_types)) {
            gone.append(item.id().toByteArray());
        } else {
            changed.append({child, &item});
        }
    }
    if (!gone.isEmpty()) {
        // The changes to the children that go are dropped with them.
        removeChildren(node, gone);
        const QSet<QByteArrayView> goneIds(gone.cbegin(), gone.cend());
        // Compared by the item's id and not through the node, because the node of such an entry
        // has been deleted.
        changed.removeIf([&](const auto& change) { return goneIds.contains(change.second->id()); });
    }
    // Arrows are asked again by the layout change below, but the view lays out only on a
    // later turn of the loop: the rows whose arrow changed are repainted now as well, so a
    // settled arrow shows at once (a window's first complete picture waits for it).
    constexpr shell::Attributes arrowBits =
        shell::Attribute::HasSubfolders | shell::Attribute::SubfoldersSettled;
    bool arrowsChanged = false;
    QList<Node*> renamed;
    QList<Node*> repainted;
    for (const auto& [child, item] : std::as_const(changed)) {
        const shell::ChildItem& was = child->item;
        arrowsChanged |= (was.attributes() & arrowBits) != (item->attributes() & arrowBits);
        const bool nameChanged = was.name() != item->name();
        const bool shownChanged =
            nameChanged || was.type() != item->type() || was.attributes() != item->attributes();
        // The old item is seen through a reference, so the comparisons above have to be finished
        // before it is overwritten.
        child->item = *item;
        if (nameChanged)
            renamed.append(child);
        if (shownChanged)
            repainted.append(child);
    }
    // The row is read anew for each child, as placing an earlier one may have shifted it.
    for (Node* child : std::as_const(renamed))
        placeChild(node, child->row);
    if (!repainted.isEmpty()) {
        // One signal covers the lowest to the highest changed row: changes in rows 3, 9 and 5
        // repaint 3 to 9. It is sent after the moves above and before the additions below, while
        // these numbers hold.
        const auto [first, last] =
            std::minmax_element(repainted.cbegin(), repainted.cend(),
                                [](const Node* a, const Node* b) { return a->row < b->row; });
        const QModelIndex parent = indexOfNode(node);
        emit dataChanged(index((*first)->row, 0, parent), index((*last)->row, 0, parent));
    }
    // Not necessarily last: in a folder that keeps its own order, the child goes where the folder
    // ranks it.
    addChildren(node, added, false);
    if (arrowsChanged)
        relayoutArrows(node);
    checkSettled(node);
}

void ShellTreeModel::relayoutArrows(Node* node)
{
    // The tree view keeps each row's "has children" from its last layout; a layout change
    // with nothing moved makes it ask again.
    const QPersistentModelIndex parentIndex(indexOfNode(node));
    emit layoutAboutToBeChanged({parentIndex}, QAbstractItemModel::NoLayoutChangeHint);
    emit layoutChanged({parentIndex}, QAbstractItemModel::NoLayoutChangeHint);
}

void ShellTreeModel::placeChild(Node* node, int row)
{
    if (!sortsChildren(node))
        return;
    auto& children = node->children;
    const int to = node->sortedRowOf(row);
    if (to == row)
        return;
    const QModelIndex parentIndex = indexOfNode(node);
    // Qt counts the target before the row is taken out, while sortedRowOf gives the final row.
    // Moving row 2 down to 5 therefore passes 6, but moving row 5 up to 2 passes 2.
    beginMoveRows(parentIndex, row, row, parentIndex, to > row ? to + 1 : to);
    auto moving = std::move(children[row]);
    children.erase(children.begin() + row);
    // The row has been taken out by now, so the final number fits without correction in both
    // directions.
    children.insert(children.begin() + to, std::move(moving));
    // Rows above the smaller of the two numbers have not moved and keep theirs.
    node->renumber(std::min(row, to));
    endMoveRows();
}

} // namespace controls
