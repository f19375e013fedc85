#pragma once

#include <QPersistentModelIndex>
#include <QString>

class TShellFolder;

// A node of a shell tree view as its change event hands it out: a handle on the model's
// row, valid while the node exists (Text() is then empty). GUI thread only.
class TTreeNode {
public:
    explicit TTreeNode(const QPersistentModelIndex& index) : m_index(index) {}

    QString Text() const;
    // 0 for a top-level node.
    int Level() const;
    const QPersistentModelIndex& modelIndex() const { return m_index; }

private:
    QPersistentModelIndex m_index;
};
