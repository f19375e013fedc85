/*
 * Reads a node's text and depth live from the model.
 */
#include <controls/TTreeNode.h>

QString TTreeNode::Text() const
{
    return m_index.data(Qt::DisplayRole).toString();
}

int TTreeNode::Level() const
{
    int level = 0;
    for (QModelIndex parent = m_index.parent(); parent.isValid(); parent = parent.parent())
        ++level;
    // A removed row would otherwise pass for top-level, 0.
    return m_index.isValid() ? level : -1;
}
