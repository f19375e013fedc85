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
    for (int column = 0; column < index.model()->columnCount(index.parent()); ++column)
        rect = rect.united(view->visualRect(index.siblingAtColumn(column)));
    return rect;
}

} // namespace

QModelIndex FolderDropTarget::folderAt(const QPoint& at) const
{
    const QModelIndex index = m_view->indexAt(at).siblingAtColumn(FolderListModel::NameColumn);
    return FolderListModel::isDiskFolder(index) ? index : QModelIndex();
}

void FolderDropTarget::setHovered(const QModelIndex& index)
{
    if (index == m_hovered)
        return;
    for (const QModelIndex& row : {QModelIndex(m_hovered), index}) {
        if (row.isValid())
            m_view->viewport()->update(rowRect(m_view, row));
    }
    m_hovered = index;
}

void FolderDropTarget::dragMoved(QDragMoveEvent* event)
{
    const bool files = PasteOperation::canPaste(event->mimeData());
    setHovered(files ? folderAt(event->position().toPoint()) : QModelIndex());
    PasteOperation::acceptFileDrag(event, files);
}

void FolderDropTarget::dragLeft()
{
    setHovered({});
}

void FolderDropTarget::dropped(QDropEvent* event)
{
    setHovered({});
    const QList<QByteArray> sources = PasteOperation::takeFileDrop(event);
    if (sources.isEmpty())
        return;
    const QPoint at = event->position().toPoint();
    emit m_verbs->filesDropped(folderAt(at), sources, m_view->viewport()->mapToGlobal(at));
}

void FolderDropTarget::paint() const
{
    if (!m_hovered.isValid())
        return;
    const QRect rect = rowRect(m_view, m_hovered);
    QPainter painter(m_view->viewport());
    QColor highlight = m_view->palette().color(QPalette::Active, QPalette::Highlight);
    painter.setPen(QPen(highlight, 1));
    highlight.setAlpha(48);
    painter.setBrush(highlight);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

} // namespace controls
