/*
 * A single-selection list view for very long lists of equally high rows: its delegate asks the
 * view for the row height, and the layout runs in batches. Icons arrive later than rows, so the
 * icon cache's signal repaints the viewport. Right clicks, the context menu key and F5 become
 * signals for the owner to answer, and an empty list can show a note in place of rows.
 */
#include "ItemListView.h"

#include "IconCache.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace controls {
namespace {

// Gives every item the list's fixed height, when it has one.
class ItemHeightDelegate : public QStyledItemDelegate {
public:
    ItemHeightDelegate(const ItemListView* view)
        : QStyledItemDelegate(const_cast<ItemListView*>(view)), m_view(view)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Zero or less leaves the height the style works out; the width is the item's own either
        // way.
        if (m_view->itemHeight() > 0)
            size.setHeight(m_view->itemHeight());
        return size;
    }

private:
    const ItemListView* m_view;
};

} // namespace

ItemListView::ItemListView(QWidget* parent) : QListView(parent)
{
    setUniformItemSizes(true);
    // A million rows are laid out in steps of the event loop, not in one go after each
    // batch merged into the list.
    setLayoutMode(QListView::Batched);
    setBatchSize(20000);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new ItemHeightDelegate(this));
    connect(&IconCache::instance(), &IconCache::iconsLoaded, viewport(),
            qOverload<>(&QWidget::update));
}

void ItemListView::setItemHeight(int height)
{
    m_itemHeight = height;
    // Sizes already laid out are stale now; the delayed layout folds several changes into one
    // pass.
    scheduleDelayedItemsLayout();
}

void ItemListView::setHideSelection(bool hide)
{
    QPalette colours = palette();
    const QPalette standard = QPalette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        // Only the inactive group changes: with hide false it takes the active brushes, so the
        // selection looks the same after focus moves away.
        colours.setBrush(QPalette::Inactive, role,
                         hide ? standard.brush(QPalette::Inactive, role)
                              : standard.brush(QPalette::Active, role));
    }
    setPalette(colours);
}

void ItemListView::setEmptyNote(const QString& note)
{
    m_emptyNote = note;
    viewport()->update();
}

void ItemListView::mousePressEvent(QMouseEvent* event)
{
    // The context menu is for the item under the mouse; the selection stays where it was.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void ItemListView::contextMenuEvent(QContextMenuEvent* event)
{
    // The keyboard points at no item, so the current one is used; either index is invalid where
    // there is no item.
    const QModelIndex index =
        event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    emit contextMenuRequested(index, event->globalPos());
    event->accept();
}

void ItemListView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        emit refreshRequested();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void ItemListView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    // Rows win over the note: it is drawn only without a model or with no rows under the root.
    if (m_emptyNote.isEmpty() || (model() && model()->rowCount(rootIndex()) > 0))
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(viewport()->rect().adjusted(4, 4, -4, -4),
                     Qt::AlignTop | Qt::AlignHCenter | Qt::TextWordWrap, m_emptyNote);
}

} // namespace controls
