#include "ShellTreeChanges.h"

#include "ShellTreeModel.h"

#include <QSet>
#include <algorithm>

namespace controls {

namespace {

// Inserts in a few places are told to the views as they are; past this many runs the new
// rows are appended and then put in place by one layout change.
constexpr qsizetype MaxInsertRuns = 16;

} // namespace

ShellTreeChanges::ShellTreeChanges(ShellTreeModel& model) : m_model(model)
{
}

void ShellTreeChanges::addChildren(Node* node, const shell::ChildItems& items)
{
    shell::ChildItems batch;
    for (const auto& item : items) {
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
    qsizetype runs = 1;
    for (qsizetype i = 1; i < places.size(); ++i)
        runs += places[i] != places[i - 1] + 1 ? 1 : 0;

    const QModelIndex parentIndex = m_model.indexOfNode(node);
    const qsizetype oldCount = qsizetype(children.size());
    if (runs <= MaxInsertRuns || places.first() == oldCount) {
        for (qsizetype i = 0; i < batch.size();) {
            qsizetype end = i + 1;
            while (end < batch.size() && places[end] == places[end - 1] + 1)
                ++end;
            m_model.beginInsertRows(parentIndex, int(places[i]), int(places[i] + (end - i) - 1));
            for (qsizetype k = i; k < end; ++k) {
                auto child = m_model.makeNode(node, batch[k]);
                node->byId.insert(child->item.id().toByteArray(), child.get());
                children.insert(children.begin() + places[k], std::move(child));
            }
            node->renumber(int(places[i]));
            m_model.endInsertRows();
            i = end;
        }
        return;
    }

    // Many places: append, then put everything in order with one layout change.
    m_model.beginInsertRows(parentIndex, int(oldCount), int(oldCount + batch.size() - 1));
    for (const auto& item : std::as_const(batch)) {
        auto child = m_model.makeNode(node, item);
        node->byId.insert(child->item.id().toByteArray(), child.get());
        children.push_back(std::move(child));
    }
    node->renumber(int(oldCount));
    m_model.endInsertRows();

    emit m_model.layoutAboutToBeChanged({QPersistentModelIndex(parentIndex)},
                                        QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = m_model.persistentIndexList();
    std::stable_sort(children.begin(), children.end(),
                     [](const auto& a, const auto& b) { return Node::less(a->item, b->item); });
    node->renumber(0);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        const Node* moved = m_model.nodeOf(index);
        after.append(m_model.createIndex(moved->row, index.column(), const_cast<Node*>(moved)));
    }
    m_model.changePersistentIndexList(before, after);
    emit m_model.layoutChanged({QPersistentModelIndex(parentIndex)},
                               QAbstractItemModel::VerticalSortHint);
}

void ShellTreeChanges::removeChildren(Node* node, const QList<QByteArray>& ids)
{
    QSet<QByteArrayView> gone;
    gone.reserve(ids.size());
    for (const QByteArray& id : ids)
        gone.insert(id);
    auto& children = node->children;
    const QModelIndex parentIndex = m_model.indexOfNode(node);
    int row = int(children.size()) - 1;
    while (row >= 0) {
        if (!gone.contains(children[row]->item.id())) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && gone.contains(children[first - 1]->item.id()))
            --first;
        m_model.beginRemoveRows(parentIndex, first, row);
        for (int k = first; k <= row; ++k)
            node->byId.remove(children[k]->item.id().toByteArray());
        children.erase(children.begin() + first, children.begin() + row + 1);
        node->renumber(first);
        m_model.endRemoveRows();
        row = first - 1;
    }
    m_model.checkSettled(node);
}

void ShellTreeChanges::updateChildren(Node* node, const shell::ChildItems& items)
{
    int first = -1;
    int last = -1;
    bool arrowsChanged = false;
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
    m_model.beginMoveRows(parentIndex, row, row, parentIndex, to > row ? to + 1 : to);
    auto moving = std::move(children[row]);
    children.erase(children.begin() + row);
    children.insert(children.begin() + to, std::move(moving));
    node->renumber(std::min(row, to));
    m_model.endMoveRows();
}

} // namespace controls
