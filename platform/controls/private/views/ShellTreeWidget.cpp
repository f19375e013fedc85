#include <views/ShellTreeWidget.h>

#include <views/EditorTab.h>
#include <views/IconCache.h>
#include <views/ViewColors.h>
#include <views/ViewKeys.h>

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

namespace controls {

ShellTreeWidget::ShellTreeWidget(QWidget* parent)
    : QTreeView(parent), m_verbs(new ViewVerbs(this)),
      m_drop(this, m_verbs, FolderDropTarget::Kind::Tree)
{
    setHeaderHidden(true);
    // The column is as wide as the names shown: a deep or long name scrolls the tree sideways
    // instead of being cut short.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setSelectionWithoutFocus(this, false);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    // A collapsed folder opens while files are held over it (Qt's own opening asks where the
    // pointer is of the window system, and only for drops its model takes).
    m_expandTimer.setSingleShot(true);
    m_expandTimer.setInterval(autoExpandMs);
    connect(&m_expandTimer, &QTimer::timeout, this, [this] {
        if (m_drop.hovered().isValid())
            expand(m_drop.hovered());
    });
    connect(&IconCache::instance(), &IconCache::iconsLoaded, viewport(),
            qOverload<>(&QWidget::update));
    // Scrolling or laying out many times in a row tells what is in sight once.
    m_sightTimer.setSingleShot(true);
    m_sightTimer.setInterval(100);
    connect(&m_sightTimer, &QTimer::timeout, this, [this] {
        QModelIndexList shown;
        const int bottom = viewport()->height();
        for (QModelIndex index = indexAt(QPoint(0, 0));
             index.isValid() && visualRect(index).top() < bottom; index = indexBelow(index))
            shown.append(index);
        emit nodesInSight(shown);
    });
}

void ShellTreeWidget::updateGeometries()
{
    QTreeView::updateGeometries();
    if (!m_sightTimer.isActive())
        m_sightTimer.start();
}

void ShellTreeWidget::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    if (dy != 0 && !m_sightTimer.isActive())
        m_sightTimer.start();
}

void ShellTreeWidget::setMarkedNode(const QModelIndex& index)
{
    m_marked = index;
    viewport()->update();
}

void ShellTreeWidget::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    QTreeView::drawRow(painter, option, index);
    if (!m_marked.isValid() || index != m_marked)
        return;
    painter->save();
    painter->setPen(QPen(palette().color(QPalette::Highlight), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(visualRect(index).adjusted(0, 0, -1, -1));
    painter->restore();
}

void ShellTreeWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && m_rightClickKeepsSelection) {
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

QItemSelectionModel::SelectionFlags ShellTreeWidget::selectionCommand(const QModelIndex& index,
                                                                      const QEvent* event) const
{
    // A click beside the nodes keeps the chosen folder: the caption, the lists and the keys go
    // on acting on it, as the window shows.
    if (!index.isValid() && event &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
         event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::MouseMove))
        return QItemSelectionModel::NoUpdate;
    return QTreeView::selectionCommand(index, event);
}

void ShellTreeWidget::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index =
        event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : chosenIndex(this);
    emit m_verbs->contextMenuRequested(index, event->globalPos());
    event->accept();
}

void ShellTreeWidget::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    closeEditorWithoutWalking(
        hint, [&](QAbstractItemDelegate::EndEditHint how) { QTreeView::closeEditor(editor, how); },
        [this](bool forward) { QWidget::focusNextPrevChild(forward); });
}

bool ShellTreeWidget::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (m_renameAllowed && index.isValid() && !m_renameAllowed(index))
        return false;
    return QTreeView::edit(index, trigger, event);
}

void ShellTreeWidget::keyPressEvent(QKeyEvent* event)
{
    if (m_verbs->emitKey(this, event))
        return;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const QModelIndex chosen = chosenIndex(this);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (state() == EditingState || modifiers != Qt::NoModifier)
            break;
        // Enter opens the chosen folder, as the menu's Open does.
        if (chosen.isValid())
            emit openRequested(chosen);
        event->accept();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Alt+Left and Alt+Right are no plain Left and Right (they mean back and forward
        // where a view keeps a history; this one keeps none).
        if (modifiers.testFlag(Qt::AltModifier)) {
            event->accept();
            return;
        }
        // Right on a folder without subfolders has nowhere to go: it neither scrolls the
        // names sideways nor moves on. It has another look at the folder's contents.
        if (event->key() == Qt::Key_Right && modifiers == Qt::NoModifier &&
            currentIndex().isValid() && !model()->hasChildren(currentIndex())) {
            emit lookAgainRequested(currentIndex());
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTreeView::keyPressEvent(event);
}

void ShellTreeWidget::focusInEvent(QFocusEvent* event)
{
    const bool hadCurrent = currentIndex().isValid();
    QTreeView::focusInEvent(event);
    if (!hadCurrent && selectionModel() && !selectionModel()->hasSelection())
        selectionModel()->clearCurrentIndex();
}

void ShellTreeWidget::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    m_drop.paint();
}

void ShellTreeWidget::dragEnterEvent(QDragEnterEvent* event)
{
    QTreeView::dragEnterEvent(event);
    m_drop.dragEntered(event);
}

void ShellTreeWidget::dragMoveEvent(QDragMoveEvent* event)
{
    // Qt's own move scrolls; whether the files can go there is ours to say.
    QTreeView::dragMoveEvent(event);
    const QModelIndex before = m_drop.hovered();
    m_drop.dragMoved(event);
    const QModelIndex hovered = m_drop.hovered();
    if (hovered != before) {
        if (hovered.isValid() && !isExpanded(hovered))
            m_expandTimer.start();
        else
            m_expandTimer.stop();
    }
}

void ShellTreeWidget::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_drop.dragLeft();
    m_expandTimer.stop();
    QTreeView::dragLeaveEvent(event);
}

void ShellTreeWidget::dropEvent(QDropEvent* event)
{
    m_expandTimer.stop();
    setState(NoState);
    viewport()->update();
    m_drop.dropped(event);
}

} // namespace controls
