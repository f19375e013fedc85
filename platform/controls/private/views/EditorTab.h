#pragma once

#include <QAbstractItemDelegate>
#include <QWidget>

namespace controls {

// Tab in an in-place editor ends the edit (the name is committed as with Enter) and moves the
// focus on as Tab does anywhere else, rather than opening the editor on the next item and so
// walking the selection through the view. `closeEditor` is the view's own; `moveFocus` is
// QWidget's tab-chain step, which the view's own override would turn into item moves.
template <typename CloseEditor, typename MoveFocus>
void closeEditorWithoutWalking(QAbstractItemDelegate::EndEditHint hint, CloseEditor closeEditor,
                               MoveFocus moveFocus)
{
    const bool forward = hint == QAbstractItemDelegate::EditNextItem;
    const bool backward = hint == QAbstractItemDelegate::EditPreviousItem;
    if (!forward && !backward) {
        closeEditor(hint);
        return;
    }
    closeEditor(QAbstractItemDelegate::NoHint);
    moveFocus(forward);
}

} // namespace controls
