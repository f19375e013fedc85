#pragma once

#include <QPersistentModelIndex>

class QAbstractItemView;
class QDragMoveEvent;
class QDropEvent;
class QPoint;

namespace controls {

class ViewVerbs;

// Files dragged over a view of the shell list (ItemListView, DetailsView): a folder item
// on a disk under the pointer is where they go, framed in the highlight colour while the
// drag is on it; anywhere else (another item, beside the items) they go into the folder the
// view shows. Hovering does nothing more: no folder opens, the selection stays. A drop is
// told through the view's verbs (filesDropped, on that folder item or on none), the drag's
// source always told the files were copied. GUI thread only.
class FolderDropTarget {
public:
    FolderDropTarget(QAbstractItemView* view, ViewVerbs* verbs) : m_view(view), m_verbs(verbs) {}

    // After the view's own enter and move (which scroll): whether the files can go there.
    void dragMoved(QDragMoveEvent* event);
    void dragLeft();
    // In place of the view's own drop.
    void dropped(QDropEvent* event);
    // After the view's own paint: frames the folder under the drag.
    void paint() const;
    // The folder item under the drag, or an invalid index.
    QModelIndex hovered() const { return m_hovered; }

private:
    QModelIndex folderAt(const QPoint& at) const;
    void setHovered(const QModelIndex& index);

    QAbstractItemView* m_view;
    ViewVerbs* m_verbs;
    QPersistentModelIndex m_hovered;
};

} // namespace controls
