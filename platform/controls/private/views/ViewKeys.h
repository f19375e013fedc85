#pragma once

#include <QAbstractItemView>
#include <QKeyEvent>

namespace controls {

// The item the user has chosen: the selected one (the focus frame alone chooses nothing, so
// that every key acts on what shows as chosen), or an invalid index.
inline QModelIndex chosenIndex(const QAbstractItemView* view)
{
    const QItemSelectionModel* selection = view->selectionModel();
    if (!selection)
        return {};
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isSelected(current))
        return current;
    const QModelIndexList selected = selection->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

// The keys the shell views give a meaning of their own (the controls' README names them).
enum class ViewKey { None, Refresh, Trash, ContextMenu, Copy, Cut, Paste, Parent };

inline ViewKey viewKeyOf(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->matches(QKeySequence::Copy))
        return ViewKey::Copy;
    if (event->matches(QKeySequence::Cut))
        return ViewKey::Cut;
    if (event->matches(QKeySequence::Paste))
        return ViewKey::Paste;
    switch (event->key()) {
    case Qt::Key_F5:
        return modifiers == Qt::NoModifier ? ViewKey::Refresh : ViewKey::None;
    case Qt::Key_Delete:
        return modifiers == Qt::NoModifier ? ViewKey::Trash : ViewKey::None;
    case Qt::Key_Menu:
        return modifiers == Qt::NoModifier ? ViewKey::ContextMenu : ViewKey::None;
    case Qt::Key_F10:
        return modifiers == Qt::ShiftModifier ? ViewKey::ContextMenu : ViewKey::None;
    case Qt::Key_Backspace:
        return modifiers == Qt::NoModifier ? ViewKey::Parent : ViewKey::None;
    case Qt::Key_Up:
        return modifiers == Qt::AltModifier ? ViewKey::Parent : ViewKey::None;
    default:
        return ViewKey::None;
    }
}

// Emits the view's signal for one of the keys above and accepts the event; false for any
// other key, which the view's base class then handles. View: a shell view with the signals
// refreshRequested, trashRequested, contextMenuRequested, copyRequested, cutRequested,
// pasteRequested, parentRequested.
template <typename View> bool emitViewKey(View* view, QKeyEvent* event)
{
    switch (viewKeyOf(event)) {
    case ViewKey::None:
        return false;
    case ViewKey::Refresh:
        emit view->refreshRequested();
        break;
    case ViewKey::Trash:
        emit view->trashRequested();
        break;
    case ViewKey::ContextMenu: {
        // The menu of the chosen item opens at the item; with none chosen, the view's own
        // menu opens at its corner.
        const QModelIndex index = chosenIndex(view);
        const QRect place = index.isValid() ? view->visualRect(index) : QRect();
        emit view->contextMenuRequested(
            index, view->viewport()->mapToGlobal(place.isValid() ? place.center() : QPoint()));
        break;
    }
    case ViewKey::Copy:
        emit view->copyRequested();
        break;
    case ViewKey::Cut:
        emit view->cutRequested();
        break;
    case ViewKey::Paste:
        emit view->pasteRequested();
        break;
    case ViewKey::Parent:
        emit view->parentRequested();
        break;
    }
    event->accept();
    return true;
}

} // namespace controls
