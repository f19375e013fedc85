#pragma once

#include <QTableView>
#include <functional>

#include <views/FolderDropTarget.h>

namespace controls {

class ViewVerbs;

// The shell list's details view: a table of the folder's items in the columns of
// FolderListModel (Name, Size, Type, Date Modified), one row each, whose header sorts by a
// column when clicked (again to reverse) and whose columns can be resized and moved. It
// behaves as ItemListView does (the same verbs, keys, right click, rename in place,
// note when empty, selection without focus) and asks the model for the details of the rows
// it shows. GUI thread only.
class DetailsView : public QTableView {
    Q_OBJECT
public:
    // Its menu, keys and drops ask through `verbs`, the list's own: the two views of the
    // shell list act alike.
    DetailsView(ViewVerbs* verbs, QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    void setHideSelection(bool hide);
    void setEmptyNote(const QString& note);
    using QTableView::edit;
    void setRenameAllowed(std::function<bool(const QModelIndex&)> allowed)
    {
        m_renameAllowed = std::move(allowed);
    }

    ViewVerbs* verbs() const { return m_verbs; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // As in ItemListView: Tab in chooses the item with the focus frame, and a removed item
    // hands its selection to nobody.
    void focusInEvent(QFocusEvent* event) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    // Files dropped on a folder's row go into it, anywhere else into the folder shown
    // (FolderDropTarget).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The details of the rows in sight, asked of the model (read on a worker).
    void readShownDetails();

    ViewVerbs* m_verbs;
    FolderDropTarget m_drop;
    std::function<bool(const QModelIndex&)> m_renameAllowed;
    QString m_emptyNote;
};

} // namespace controls
