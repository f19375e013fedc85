#pragma once

#include <QListView>
#include <functional>

#include <views/FolderDropTarget.h>
#include <views/ViewVerbs.h>

namespace controls {

// The list view of the shell list and of the file list box: uniform item sizes (so a
// hundred thousand items lay out in no time), an optional fixed item height, the selection
// drawn in the inactive highlight without focus (or not at all, with HideSelection), a right
// click that selects the item under the mouse (beside the items: nothing) and opens its
// context menu, the shell views' keys, all acting on the selected item only, and a note
// painted in place of the items when the folder could not be read. GUI thread only.
class ItemListView : public QListView {
    Q_OBJECT
public:
    explicit ItemListView(QWidget* parent = nullptr);

    // 0: the style's height.
    void setItemHeight(int height);
    int itemHeight() const { return m_itemHeight; }
    void setHideSelection(bool hide);
    // Painted when the list is empty (e.g. why the folder could not be read).
    void setEmptyNote(const QString& note);
    QString emptyNote() const { return m_emptyNote; }

    // QListView::setViewMode, keeping the drags out of the list: Qt's own lets an icon view
    // move its items about (the shell's list keeps its order) and a list none drag.
    void setListMode(ViewMode mode);
    // Whether files may be dropped on the list (FolderDropTarget); kept across setListMode.
    void setAcceptsFileDrops(bool accept);

    // For its delegate: an item of this row is being drawn.
    void notePainted(int row);

    using QListView::edit;
    // Whether an item may be renamed in place; without it, every editable one may.
    void setRenameAllowed(std::function<bool(const QModelIndex&)> allowed)
    {
        m_renameAllowed = std::move(allowed);
    }

    // What the list asks its component for: its menu, keys and drops.
    ViewVerbs* verbs() const { return m_verbs; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Tab (any focus but a click's) chooses the item with the focus frame, as the keys act on
    // the chosen item only.
    void focusInEvent(QFocusEvent* event) override;
    // Qt hands the selection of a removed item to its neighbour; here only the focus frame
    // moves on, and nothing is selected that the user did not choose.
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void doItemsLayout() override;

private:
    ViewVerbs* m_verbs;
    FolderDropTarget m_drop;
    bool m_fileDrops = false;
    std::function<bool(const QModelIndex&)> m_renameAllowed;
    int m_itemHeight = 0;
    QString m_emptyNote;
    int m_placedRows = 0;    // the most rows laid out since the layout's memory was last let go
    int m_paintedFirst = -1; // the rows drawn by the paint under way
    int m_paintedLast = -1;
};

} // namespace controls
