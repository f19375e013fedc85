#pragma once

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

#include <views/ViewKeys.h>

namespace controls {

// What the shell's list views do alike with the mouse and when empty.

// How the view selects an item: its whole row where it selects rows.
inline QItemSelectionModel::SelectionFlags selectionUnit(const QAbstractItemView* view)
{
    return view->selectionBehavior() == QAbstractItemView::SelectRows
               ? QItemSelectionModel::Rows
               : QItemSelectionModel::NoUpdate;
}

// How the view selects one item alone.
inline QItemSelectionModel::SelectionFlags selectAlone(const QAbstractItemView* view)
{
    return QItemSelectionModel::ClearAndSelect | selectionUnit(view);
}

// Makes index the current item and the only one chosen, whatever keys are held (a view's
// own setCurrentIndex reads the keyboard's modifiers: with Ctrl still down from Ctrl+V, it
// would add the item to the selection).
inline void chooseAlone(QAbstractItemView* view, const QModelIndex& index)
{
    if (view->selectionModel())
        view->selectionModel()->setCurrentIndex(index, selectAlone(view));
}

// A right press selects the item under the mouse first, so the highlight shows what the
// menu acts on: an item outside the selection alone, while one inside it keeps the whole
// selection (the menu acts on all of it). Beside the items the menu is the folder's, and
// no item stays highlighted. True when the press was that.
inline bool selectBeforeMenu(QAbstractItemView* view, QMouseEvent* event)
{
    if (event->button() != Qt::RightButton)
        return false;
    QItemSelectionModel* selection = view->selectionModel();
    const QModelIndex index = view->indexAt(event->position().toPoint());
    event->accept();
    if (!selection)
        return true;
    if (!index.isValid()) {
        selection->clearSelection();
    } else if (selection->isSelected(index)) {
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    } else {
        chooseAlone(view, index);
    }
    return true;
}

// The item a context menu is for: under the mouse, or the chosen one from the keyboard.
inline QModelIndex menuIndexOf(const QAbstractItemView* view, const QContextMenuEvent* event)
{
    return event->reason() == QContextMenuEvent::Mouse ? view->indexAt(event->pos())
                                                       : chosenIndex(view);
}

// Tab (any focus but a click's or a window's) chooses the item with the focus frame, as the
// keys act on the chosen item only. Called after the view's own focusInEvent.
inline void chooseCurrentOnFocus(QAbstractItemView* view, const QFocusEvent* event)
{
    QItemSelectionModel* selection = view->selectionModel();
    const QModelIndex current = view->currentIndex();
    if (event->reason() != Qt::MouseFocusReason && event->reason() != Qt::PopupFocusReason &&
        event->reason() != Qt::ActiveWindowFocusReason && selection && current.isValid() &&
        !selection->hasSelection())
        selection->select(current, selectAlone(view));
}

// Qt hands the selection of a removed item to its neighbour; only the focus frame moves on,
// and nothing is selected that the user did not choose. Called before the view's own
// rowsAboutToBeRemoved.
inline void moveFrameOffRemoved(QAbstractItemView* view, const QModelIndex& parent, int start,
                                int end)
{
    const QModelIndex current = view->currentIndex();
    if (!view->model() || !current.isValid() || current.parent() != parent ||
        current.row() < start || current.row() > end)
        return;
    const int rows = view->model()->rowCount(parent);
    const int next = end + 1 < rows ? end + 1 : start - 1;
    if (next >= 0)
        view->selectionModel()->setCurrentIndex(
            view->model()->index(next, current.column(), parent), QItemSelectionModel::NoUpdate);
    else
        view->selectionModel()->clearCurrentIndex();
}

// Paints `note` in place of the items of an empty view (e.g. why the folder could not be
// read).
inline void paintEmptyNote(QAbstractItemView* view, const QString& note)
{
    if (note.isEmpty() || (view->model() && view->model()->rowCount(view->rootIndex()) > 0))
        return;
    QPainter painter(view->viewport());
    painter.setPen(view->palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(view->viewport()->rect().adjusted(4, 4, -4, -4),
                     Qt::AlignTop | Qt::AlignHCenter | Qt::TextWordWrap, note);
}

} // namespace controls
