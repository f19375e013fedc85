#pragma once

#include <QTimer>
#include <QTreeView>
#include <functional>

#include <views/FolderDropTarget.h>
#include <views/ViewVerbs.h>

namespace controls {

// The tree view of the shell tree: a right click opens the context menu for the node under
// the mouse, optionally leaving the selection where it was (the node the menu is for is then
// marked with a frame while the menu is open), and F5 asks for a refresh of the selected
// folder. GUI thread only.
class ShellTreeWidget : public QTreeView {
    Q_OBJECT
public:
    explicit ShellTreeWidget(QWidget* parent = nullptr);
    static constexpr int autoExpandMs = 700;

    // When set, a right click leaves the selection where it is; otherwise it selects.
    void setRightClickKeepsSelection(bool keep) { m_rightClickKeepsSelection = keep; }

    // Framed in the highlight colour, as a drop target is; an invalid index marks none.
    void setMarkedNode(const QModelIndex& index);
    QModelIndex markedNode() const { return m_marked; }

    using QTreeView::edit;
    // Whether an item may be renamed in place; without it, every editable one may.
    void setRenameAllowed(std::function<bool(const QModelIndex&)> allowed)
    {
        m_renameAllowed = std::move(allowed);
    }

    // What the tree asks its component for: its menu, keys and drops.
    ViewVerbs* verbs() const { return m_verbs; }

signals:
    // Enter on the chosen folder: open it (select and expand).
    void openRequested(const QModelIndex& index);
    // Right on a folder that shows no subfolders: see whether it has some now.
    void lookAgainRequested(const QModelIndex& index);
    // The nodes in sight changed (scrolled, expanded, laid out): those now in sight, top down.
    void nodesInSight(const QModelIndexList& indexes);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    // Focus alone makes no node current: until the user chooses, nothing is selected.
    void focusInEvent(QFocusEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    ViewVerbs* m_verbs;
    std::function<bool(const QModelIndex&)> m_renameAllowed;
    bool m_rightClickKeepsSelection = false;
    QPersistentModelIndex m_marked;
    FolderDropTarget m_drop;
    QTimer m_expandTimer;
    QTimer m_sightTimer; // gathers the changes of what is in sight
};

} // namespace controls
