/*
 * Keeps a tree node's children in row order and works out whether its expand arrow shows. A sorted
 * batch goes in by steps: placesFor computes the rows while only the old children are present, the
 * new nodes are appended, then moveToPlaces orders them all and renumbers. Nothing here touches
 * byId, so whoever changes the children must keep it in step.
 */
#include <models/ShellTreeNode.h>

#include <models/NameOrder.h>

#include <QObject>

namespace controls {

ShellTreeNode::ShellTreeNode(ShellTreeNode* parent, const shell::ChildItem& item)
    : parent(parent), item(item), idList(parent->idList.child(item.id().toByteArray()))
{
}

ShellTreeNode::~ShellTreeNode()
{
    disconnectFolder();
}

void ShellTreeNode::disconnectFolder()
{
    for (const auto& connection : std::as_const(connections))
        QObject::disconnect(connection);
    connections.clear();
    // The watch is let go while the folder it came from is still held.
    watch.reset();
    folder.reset();
}

bool ShellTreeNode::less(const shell::ChildItem& a, const shell::ChildItem& b)
{
    return nameLess(a.name(), b.name());
}

void ShellTreeNode::renumber(int from)
{
    for (int i = from; i < int(children.size()); ++i)
        children[i]->row = i;
}

QList<qsizetype> ShellTreeNode::placesFor(
    const shell::ChildItems& batch,
    const std::function<bool(const shell::ChildItem&, const shell::ChildItem&)>& before) const
{
    QList<qsizetype> places;
    places.reserve(batch.size());
    qsizetype old = 0;
    // Old children b, d and batch a, c, e give 0, 2, 4. An item that ties with an old child goes
    // after it.
    for (qsizetype i = 0; i < batch.size(); ++i) {
        while (old < qsizetype(children.size()) && !before(batch[i], children[old]->item))
            ++old;
        places.append(old + i);
    }
    return places;
}

void ShellTreeNode::moveToPlaces(qsizetype oldCount, const QList<qsizetype>& places)
{
    std::vector<std::unique_ptr<ShellTreeNode>> placed(children.size());
    for (qsizetype k = 0; k < places.size(); ++k)
        placed[size_t(places[k])] = std::move(children[size_t(oldCount + k)]);
    qsizetype old = 0;
    // The slots still empty take the old children in their former order.
    for (auto& slot : placed) {
        if (!slot)
            slot = std::move(children[size_t(old++)]);
    }
    children = std::move(placed);
    renumber(0);
}

int ShellTreeNode::sortedRowOf(int row) const
{
    int to = 0;
    // Counts instead of searching by halves, since the child at row may itself be out of order.
    for (int i = 0; i < int(children.size()); ++i) {
        if (i != row && less(children[i]->item, children[row]->item))
            ++to;
    }
    return to;
}

bool ShellTreeNode::hasChildren(shell::ObjectTypes types) const
{
    switch (fetch) {
    case Fetch::Listed:
        return !children.empty();
    case Fetch::Failed:
        return false;
    case Fetch::Listing:
    case Fetch::NotFetched:
        // While listing, the children so far prove the arrow; with none yet, the item's attributes
        // decide.
        if (!children.empty())
            return true;
        break;
    }
    if (!item.attributes().testFlag(shell::Attribute::Folder))
        return false;
    return types.testFlag(shell::ObjectType::NonFolders) ||
           item.attributes().testFlag(shell::Attribute::HasSubfolders);
}

bool ShellTreeNode::isSettled() const
{
    if (fetch != Fetch::Listed)
        return false;
    // A listed node without child folders is settled at once.
    for (const auto& child : children) {
        if (child->item.attributes().testFlag(shell::Attribute::Folder) &&
            !child->item.attributes().testFlag(shell::Attribute::SubfoldersSettled))
            return false;
    }
    return true;
}

} // namespace controls
