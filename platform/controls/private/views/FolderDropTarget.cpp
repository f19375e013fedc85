/*
 * Follows a file drag over a view and keeps the row to frame in m_hovered. Each move finds the
 * folder under the pointer, checks that it can take the files and repaints the rows whose frame
 * changes. A drop repeats the check rather than relying on the last move, then emits filesDropped.
 */
#include <views/FolderDropTarget.h>

#include <models/FolderListModel.h>
#include <views/PasteOperation.h>
#include <views/ViewVerbs.h>

#include <QAbstractItemView>
#include <QDropEvent>
#include <QPainter>

namespace controls {

namespace {

// The whole row of index, over every column the view shows.
QRect rowRect(const QAbstractItemView* view, const QModelIndex& index)
{
    QRect rect;
    // Needs a valid index, as its model is read. A column not shown gives an empty rectangle,
    // which adds nothing.
    for (int column = 0; column < index.model()->columnCount(index.parent()); ++column)
        rect = rect.united(view->visualRect(index.siblingAtColumn(column)));
    return rect;
}

} // namespace

QModelIndex FolderDropTarget::folderAt(const QPoint& at) const
{
    // Column 0 stands for the whole row, so moving across its cells does not change the hovered
    // index.
    const QModelIndex index = m_view->indexAt(at).siblingAtColumn(0);
    if (m_kind == Kind::Tree)
        return index;
    return FolderListModel::isDiskFolder(index) ? index : QModelIndex();
}

bool FolderDropTarget::takes(const QModelIndex& folder, const QList<QByteArray>& sources) const
{
    if (sources.isEmpty() || (m_kind == Kind::Tree && !folder.isValid()))
        return false;
    // With no place to compare, the files are taken.
    const std::optional<QByteArray> place = m_verbs->dropPlace(folder);
    return !place || !PasteOperation::intoItself(sources, *place);
}

void FolderDropTarget::setHovered(const QModelIndex& index)
{
    if (index == m_hovered)
        return;
    // Both the row losing the frame and the one gaining it are repainted, so m_hovered is replaced
    // only afterwards.
    for (const QModelIndex& row : {QModelIndex(m_hovered), index}) {
        if (row.isValid())
            m_view->viewport()->update(rowRect(m_view, row));
    }
    m_hovered = index;
}

void FolderDropTarget::dragEntered(QDragEnterEvent* event)
{
    PasteOperation::acceptFileDrag(event);
}

void FolderDropTarget::dragMoved(QDragMoveEvent* event)
{
    const QModelIndex folder = folderAt(event->position().toPoint());
    const bool taken = takes(folder, PasteOperation::sourcesOf(event->mimeData()));
    // Over a plain file in a list the drag is taken but nothing is framed, as folder is invalid.
    setHovered(taken ? folder : QModelIndex());
    PasteOperation::acceptFileDrag(event, taken);
}

void FolderDropTarget::dragLeft()
{
    setHovered({});
}

void FolderDropTarget::dropped(QDropEvent* event)
{
    setHovered({});
    const QPoint at = event->position().toPoint();
    const QModelIndex folder = folderAt(at);
    const QList<QByteArray> sources = PasteOperation::takeFileDrop(
        event, takes(folder, PasteOperation::sourcesOf(event->mimeData())));
    // Empty when the drop was refused or held no files.
    if (sources.isEmpty())
        return;
    emit m_verbs->filesDropped(folder, sources, m_view->viewport()->mapToGlobal(at));
}

void FolderDropTarget::paint() const
{
    if (!m_hovered.isValid())
        return;
    const QRect rect = rowRect(m_view, m_hovered);
    QPainter painter(m_view->viewport());
    QColor highlight = m_view->palette().color(QPalette::Active, QPalette::Highlight);
    painter.setPen(QPen(highlight, 1));
    // Set after the pen is made, so the outline stays opaque and only the fill is faint.
    highlight.setAlpha(48);
    painter.setBrush(highlight);
    // A one-pixel pen draws one pixel beyond the width and height: 100 by 20 is passed as 99 by 19
    // to stay within the area setHovered repaints.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

} // namespace controls
