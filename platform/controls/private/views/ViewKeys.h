#pragma once

#include <QAbstractItemView>
#include <QKeyEvent>
#include <algorithm>
#include <functional>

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

// Whether an editor may open on index: only where allowed says the item can be renamed
// (every item without it), and by F2 only on the chosen item's row, never on one that has
// only the focus frame.
inline bool mayRenameInPlace(const QAbstractItemView* view, const QModelIndex& index,
                             QAbstractItemView::EditTrigger trigger,
                             const std::function<bool(const QModelIndex&)>& allowed)
{
    if (!index.isValid())
        return true;
    if (allowed && !allowed(index))
        return false;
    return trigger != QAbstractItemView::EditKeyPressed ||
           index.siblingAtColumn(0) == chosenIndex(view).siblingAtColumn(0);
}

// Enter (outside an editor) opens the chosen item, as the view's activated, never one that
// has only the focus frame; with none chosen it does nothing. True when the key was Enter
// and is taken.
inline bool activateChosenOnEnter(QAbstractItemView* view, QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    if (const QModelIndex chosen = chosenIndex(view); chosen.isValid())
        emit view->activated(chosen);
    event->accept();
    return true;
}

// Every item the user has chosen (selected), in the view's order, by the index of its first
// column; none, not the focus frame's item, when nothing is selected.
inline QModelIndexList chosenIndexes(const QAbstractItemView* view)
{
    const QItemSelectionModel* selection = view->selectionModel();
    if (!selection)
        return {};
    QModelIndexList chosen;
    for (const QModelIndex& index : selection->selectedIndexes()) {
        if (index.column() == 0)
            chosen << index;
    }
    std::sort(chosen.begin(), chosen.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    return chosen;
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

} // namespace controls
