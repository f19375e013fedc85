/*
 * Applies additions, removals and changes among one node's children to the tree model. Three
 * things have to agree after each step: the children vector, the byId lookup and the row stored in
 * each child, which is why every structural edit ends in renumber. updateChildren is the broadest
 * entry: it hands an unknown item to addChildren and one that no longer fits the shown types to
 * removeChildren, then signals the changed rows before placeChild moves the renamed ones.
 */
#include "ShellTreeChanges.h"

#include "ShellTreeModel.h"

#include <QSet>
#include <algorithm>

namespace controls {

namespace {

} // namespace

ShellTreeChanges::ShellTreeChanges(ShellTreeModel& model) : m_model(model)
{
}

void ShellTreeChanges::addChildren(Node* node, const shell::ChildItems& items)
{
    shell::ChildItems batch;
    for (const auto& item : items) {
        // An id the node already holds is skipped, so announcing the same child again adds no
        // second row.
        if (item.matches(m_model.m_types) && !node->byId.contains(item.id().toByteArray()))
            batch.append(item);
    }
    if (batch.isEmpty())
        return;
    const bool sorted = m_model.sortsChildren(node);
    if (sorted)
        std::sort(batch.begin(), batch.end(), Node::less);

    // Where each new child goes among the old ones, in the final numbering.
    const QList<qsizetype> places = node->placesFor(batch, sorted);
    auto& children = node->children;
    const auto adopt = [&](const shell::ChildItem& item) {
        auto child = m_model.makeNode(node, item);
        node->byId.insert(child->item.id().toByteArray(), child.get());
        return child;
    };
    const qsizetype oldCount = qsizetype(children.size());
    // The first callback inserts one run of rows; the other two append the batch and sort the
    // whole vector. Each renumbers from the first row it disturbs: the run's start, the old count,
    // or 0.
    m_model.insertSorted(
        m_model.indexOfNode(node), oldCount, places,
        [&](qsizetype row, qsizetype first, qsizetype end) {
            for (qsizetype k = first; k < end; ++k)
                children.insert(children.begin() + places[k], adopt(batch[k]));
            node->renumber(int(row));
        },
        [&] {
            for (const auto& item : std::as_const(batch))
                children.push_back(adopt(item));
            node->renumber(int(oldCount));
        },
        [&] {
            std::stable_sort(children.begin(), children.end(), [](const auto& a, const auto& b) {
                return Node::less(a->item, b->item);
            });
            node->renumber(0);
        });
}

void ShellTreeChanges::removeChildren(Node* node, const QList<QByteArray>& ids)
{
    // The set holds views into the bytes of ids, not copies, so ids must stay unchanged until the
    // removal is done.
    QSet<QByteArrayView> gone;
    gone.reserve(ids.size());
    for (const QByteArray& id : ids)
        gone.insert(id);
    auto& children = node->children;
    m_model.removeRuns(
        m_model.indexOfNode(node), qsizetype(children.size()),
        [&](qsizetype row) { return gone.contains(children[row]->item.id()); },
        [&](qsizetype first, qsizetype last) {
            // The lookup keys come from the nodes themselves, so they are removed before the erase
            // destroys those nodes.
            for (qsizetype k = first; k <= last; ++k)
                node->byId.remove(children[k]->item.id().toByteArray());
            children.erase(children.begin() + first, children.begin() + last + 1);
            node->renumber(int(first));
        });
    m_model.checkSettled(node);
}

void ShellTreeChanges::updateChildren(Node* node, const shell::ChildItems& items)
{
    int first = -1;
    int last = -1;
    bool arrowsChanged = false;
    // Nodes are kept rather than rows, because each move below can change the rows of the others.
    QList<Node*> renamed;
    for (const auto& item : items) {
        Node* child = node->byId.value(item.id().toByteArray());
        if (!child) {
            if (item.matches(m_model.m_types))
                addChildren(node, {item});
            continue;
        }
        if (!item.matches(m_model.m_types)) {
            removeChildren(node, {item.id().toByteArray()});
            continue;
        }
        const auto arrow = [](const shell::Attributes& a) {
            // Only these two flags are compared, so a change in other attributes does not cause a
            // new layout.
            return a & (shell::Attribute::HasSubfolders | shell::Attribute::SubfoldersSettled);
        };
        arrowsChanged |= arrow(child->item.attributes()) != arrow(item.attributes());
        const bool nameChanged = child->item.name() != item.name();
        child->item = item;
        if (nameChanged)
            renamed.append(child);
        first = first < 0 ? child->row : std::min(first, child->row);
        last = std::max(last, child->row);
    }
    // One signal spans the lowest to the highest changed row: changes in rows 2 and 7 announce 2
    // to 7, untouched rows included. It goes out before the moves, while those rows still hold.
    if (first >= 0)
        emit m_model.dataChanged(m_model.index(first, 0, m_model.indexOfNode(node)),
                                 m_model.index(last, 0, m_model.indexOfNode(node)));
    for (Node* child : std::as_const(renamed))
        placeChild(node, child->row);
    if (arrowsChanged)
        relayoutArrows(node);
    m_model.checkSettled(node);
}

void ShellTreeChanges::relayoutArrows(Node* node)
{
    // The tree view keeps each row's "has children" from its last layout; a layout change
    // with nothing moved makes it ask again.
    const QPersistentModelIndex parentIndex(m_model.indexOfNode(node));
    emit m_model.layoutAboutToBeChanged({parentIndex}, QAbstractItemModel::NoLayoutChangeHint);
    emit m_model.layoutChanged({parentIndex}, QAbstractItemModel::NoLayoutChangeHint);
}

void ShellTreeChanges::placeChild(Node* node, int row)
{
    if (!m_model.sortsChildren(node))
        return;
    auto& children = node->children;
    const int to = node->sortedRowOf(row);
    if (to == row)
        return;
    const QModelIndex parentIndex = m_model.indexOfNode(node);
    // Qt counts the destination before the row is taken out, whereas `to` is the final row. Moving
    // row 2 to row 5 passes 6 here, yet the insert after the erase uses 5; moving up needs no such
    // step.
    m_model.beginMoveRows(parentIndex, row, row, parentIndex, to > row ? to + 1 : to);
    auto moving = std::move(children[row]);
    children.erase(children.begin() + row);
    children.insert(children.begin() + to, std::move(moving));
    // Rows above the smaller of the two positions keep their numbers.
    node->renumber(std::min(row, to));
    m_model.endMoveRows();
}

} // namespace controls
