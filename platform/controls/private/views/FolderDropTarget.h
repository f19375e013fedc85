#pragma once

#include <QPersistentModelIndex>

class QAbstractItemView;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QPoint;

namespace controls {

class ViewVerbs;

// Files dragged over a shell view: the folder under the pointer that takes them is framed in
// the highlight colour while the drag is on it. In a view of the shell list (ItemListView,
// DetailsView) a folder item on a disk takes them, and anywhere else (another item, beside
// the items) the folder the view shows; in the tree (ShellTreeWidget) every node does, and
// beside the nodes nothing. A folder is never a place for itself: a drag that holds it, or a
// folder it lies within, is refused there (ViewVerbs::dropPlace says where a place is).
// Hovering does nothing more: no folder opens, the selection stays. A drop is told through
// the view's verbs (filesDropped, on that folder or on none), the drag's source always told
// the files were copied. GUI thread only.
class FolderDropTarget {
public:
    enum class Kind { List, Tree };
    FolderDropTarget(QAbstractItemView* view, ViewVerbs* verbs, Kind kind = Kind::List)
        : m_view(view), m_verbs(verbs), m_kind(kind)
    {
    }

    // After the view's own enter: taken whenever it holds files, as the move that follows at
    // once says whether the place under it takes them (after a refused enter the view would
    // see no more of the drag, however far it moved).
    void dragEntered(QDragEnterEvent* event);
    // After the view's own move (which scrolls): whether the files can go there.
    void dragMoved(QDragMoveEvent* event);
    void dragLeft();
    // In place of the view's own drop.
    void dropped(QDropEvent* event);
    // After the view's own paint: frames the folder under the drag.
    void paint() const;
    // The folder under the drag that takes it, or an invalid index.
    QModelIndex hovered() const { return m_hovered; }

private:
    // The folder item at `at`, or an invalid index.
    QModelIndex folderAt(const QPoint& at) const;
    // Whether the files go anywhere when dropped on folder (invalid: beside the folders).
    bool takes(const QModelIndex& folder, const QList<QByteArray>& sources) const;
    void setHovered(const QModelIndex& index);

    QAbstractItemView* m_view;
    ViewVerbs* m_verbs;
    Kind m_kind;
    QPersistentModelIndex m_hovered;
};

} // namespace controls
