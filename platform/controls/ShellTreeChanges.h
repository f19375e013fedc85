#pragma once

#include "ShellTreeNode.h"

#include <ChildItem.h>

#include <QByteArray>
#include <QList>

namespace controls {

class ShellTreeModel;

// Applies what a node's shell folder reports (children added, removed, updated) to the
// node's children in the shell tree model, in name order where the folder is on disk, and
// tells the views as Qt's model rules ask: inserts in a few places as they are, many as one
// layout change. Part of ShellTreeModel, which it may change. GUI thread only.
class ShellTreeChanges {
public:
    using Node = ShellTreeNode;

    explicit ShellTreeChanges(ShellTreeModel& model);

    void addChildren(Node* node, const shell::ChildItems& items);
    void removeChildren(Node* node, const QList<QByteArray>& ids);
    void updateChildren(Node* node, const shell::ChildItems& items);
    // Moves a renamed child to its place among its siblings.
    void placeChild(Node* node, int row);
    // Makes the tree view ask again whether the node's children have children.
    void relayoutArrows(Node* node);

private:
    ShellTreeModel& m_model;
};

} // namespace controls
