#include <views/ViewVerbs.h>

#include <views/ViewKeys.h>

#include <QAbstractItemView>
#include <QKeyEvent>

namespace controls {

bool ViewVerbs::emitKey(QAbstractItemView* view, QKeyEvent* event)
{
    switch (viewKeyOf(event)) {
    case ViewKey::None:
        return false;
    case ViewKey::Refresh:
        emit refreshRequested();
        break;
    case ViewKey::Trash:
        emit trashRequested();
        break;
    case ViewKey::ContextMenu: {
        // The menu of the chosen item opens at the item; with none chosen, the view's own
        // menu opens at its corner.
        const QModelIndex index = chosenIndex(view);
        const QRect place = index.isValid() ? view->visualRect(index) : QRect();
        emit contextMenuRequested(
            index, view->viewport()->mapToGlobal(place.isValid() ? place.center() : QPoint()));
        break;
    }
    case ViewKey::Copy:
        emit copyRequested();
        break;
    case ViewKey::Cut:
        emit cutRequested();
        break;
    case ViewKey::Paste:
        emit pasteRequested();
        break;
    case ViewKey::Parent:
        emit parentRequested();
        break;
    }
    event->accept();
    return true;
}

} // namespace controls
