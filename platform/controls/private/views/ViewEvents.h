#pragma once

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

namespace controls {

// What the shell's list views do alike with the mouse and when empty.

// A right press selects the item under the mouse first, so the highlight shows what the
// menu acts on (beside the items the selection stays); true when the press was that.
inline bool selectBeforeMenu(QAbstractItemView* view, QMouseEvent* event)
{
    if (event->button() != Qt::RightButton)
        return false;
    const QModelIndex index = view->indexAt(event->position().toPoint());
    if (index.isValid())
        view->setCurrentIndex(index);
    event->accept();
    return true;
}

// The item a context menu is for: under the mouse, or the current one from the keyboard.
inline QModelIndex menuIndexOf(const QAbstractItemView* view, const QContextMenuEvent* event)
{
    return event->reason() == QContextMenuEvent::Mouse ? view->indexAt(event->pos())
                                                       : view->currentIndex();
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
