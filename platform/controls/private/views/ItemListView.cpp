#include <views/ItemListView.h>

#include <models/FolderListModel.h>
#include <views/EditorTab.h>
#include <views/IconCache.h>
#include <views/IconPlaceDelegate.h>
#include <views/ViewColors.h>
#include <views/ViewEvents.h>
#include <views/ViewKeys.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <algorithm>

namespace controls {
namespace {

// Gives every item the list's fixed height, when it has one. The list's items all have the
// size the view asks of one of them (its last), so that size is made wide enough for the
// longest names of the folder; the icon's place is kept while the icon loads.
// No cap on an item's width narrows it below this.
constexpr int maxCellFrom = 120;

class ItemHeightDelegate : public IconPlaceDelegate {
public:
    ItemHeightDelegate(ItemListView* view)
        : IconPlaceDelegate(view, FolderListModel::AttributesRole,
                            [](const QAbstractItemModel* model) {
                                const auto* folder = qobject_cast<const FolderListModel*>(model);
                                return folder && folder->showsIcons();
                            }),
          m_view(view)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), widget);
        const auto* model = qobject_cast<const FolderListModel*>(index.model());
        if (model && m_view->uniformItemSizes()) {
            for (const QString& name : model->longestNames()) {
                item.text = name;
                size = size.expandedTo(
                    style->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), widget));
            }
        }
        // One long name would make every column (or every row's cell) as wide as itself, a
        // page of mostly empty columns: a wrapped list's items are at most half the list
        // wide, and a longer name ends in an ellipsis with its tool tip.
        if (m_view->isWrapping())
            size.setWidth(
                std::min(size.width(), std::max(maxCellFrom, m_view->viewport()->width() / 2)));
        if (m_view->itemHeight() > 0)
            size.setHeight(m_view->itemHeight());
        return size;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        IconPlaceDelegate::paint(painter, option, index);
        m_view->notePainted(index.row());
    }

private:
    ItemListView* m_view;
};

} // namespace

ItemListView::ItemListView(QWidget* parent)
    : QListView(parent), m_verbs(new ViewVerbs(this)), m_drop(this, m_verbs)
{
    setUniformItemSizes(true);
    // A million rows are laid out in steps of the event loop, not in one go after each
    // batch merged into the list. A step of uniform rows costs some 20 ns a row: 100,000 of
    // them hold the loop about 2 ms, and a list of that size is laid out and painted once.
    setLayoutMode(QListView::Batched);
    setBatchSize(100000);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Columns of a wrapping list can be wider than the list: scrolled by columns, the last
    // step would scroll a lone wide column out of sight and show an empty page.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegate(new ItemHeightDelegate(this));
    setListMode(viewMode());
    setSelectionWithoutFocus(this, false);
    connect(&IconCache::instance(), &IconCache::iconsLoaded, viewport(),
            qOverload<>(&QWidget::update));
}

void ItemListView::setListMode(ViewMode mode)
{
    setMovement(QListView::Static);
    setViewMode(mode);
    setDragEnabled(true);
    // A static movement makes Qt refuse drops on the viewport, where they arrive.
    setAcceptDrops(m_fileDrops);
    viewport()->setAcceptDrops(m_fileDrops);
}

void ItemListView::setAcceptsFileDrops(bool accept)
{
    m_fileDrops = accept;
    setListMode(viewMode());
}

void ItemListView::setItemHeight(int height)
{
    m_itemHeight = height;
    scheduleDelayedItemsLayout();
}

void ItemListView::setHideSelection(bool hide)
{
    setSelectionWithoutFocus(this, hide);
}

void ItemListView::setEmptyNote(const QString& note)
{
    m_emptyNote = note;
    viewport()->update();
}

void ItemListView::mousePressEvent(QMouseEvent* event)
{
    if (!selectBeforeMenu(this, event))
        QListView::mousePressEvent(event);
}

void ItemListView::contextMenuEvent(QContextMenuEvent* event)
{
    emit m_verbs->contextMenuRequested(menuIndexOf(this, event), event->globalPos());
    event->accept();
}

void ItemListView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    closeEditorWithoutWalking(
        hint, [&](QAbstractItemDelegate::EndEditHint how) { QListView::closeEditor(editor, how); },
        [this](bool forward) { QWidget::focusNextPrevChild(forward); });
}

bool ItemListView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    return mayRenameInPlace(this, index, trigger, m_renameAllowed) &&
           QListView::edit(index, trigger, event);
}

void ItemListView::keyPressEvent(QKeyEvent* event)
{
    if (!m_verbs->emitKey(this, event) &&
        (state() == EditingState || !activateChosenOnEnter(this, event)))
        QListView::keyPressEvent(event);
}

void ItemListView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    chooseCurrentOnFocus(this, event);
}

void ItemListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    moveFrameOffRemoved(this, parent, start, end);
    QListView::rowsAboutToBeRemoved(parent, start, end);
}

void ItemListView::notePainted(int row)
{
    m_paintedFirst = m_paintedFirst < 0 ? row : std::min(m_paintedFirst, row);
    m_paintedLast = std::max(m_paintedLast, row);
}

void ItemListView::paintEvent(QPaintEvent* event)
{
    m_paintedFirst = m_paintedLast = -1;
    QListView::paintEvent(event);
    m_drop.paint();
    paintEmptyNote(this, m_emptyNote);
    // The items drawn lie in one run of rows (the list's cells follow its rows): their
    // details give an executable its icon, read on a worker and told by dataChanged.
    if (auto* folder = qobject_cast<FolderListModel*>(model()); folder && m_paintedFirst >= 0)
        folder->readDetails(m_paintedFirst, m_paintedLast);
}

void ItemListView::doItemsLayout()
{
    // Qt's list layout keeps the room of the most rows it ever placed (a million-file folder
    // leaves megabytes behind once the view shows a small one); only a new layout of the same
    // mode lets it go. The properties set on the view carry over to it.
    constexpr int releaseFrom = 65536;
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    if (m_placedRows >= releaseFrom && rows < m_placedRows / 4) {
        const ViewMode mode = viewMode();
        setListMode(mode == ListMode ? IconMode : ListMode);
        setListMode(mode);
        m_placedRows = 0;
    }
    m_placedRows = std::max(m_placedRows, rows);
    QListView::doItemsLayout();
}

void ItemListView::dragEnterEvent(QDragEnterEvent* event)
{
    QListView::dragEnterEvent(event);
    m_drop.dragEntered(event);
}

void ItemListView::dragMoveEvent(QDragMoveEvent* event)
{
    QListView::dragMoveEvent(event);
    m_drop.dragMoved(event);
}

void ItemListView::dragLeaveEvent(QDragLeaveEvent* event)
{
    QListView::dragLeaveEvent(event);
    m_drop.dragLeft();
}

void ItemListView::dropEvent(QDropEvent* event)
{
    setState(NoState);
    m_drop.dropped(event);
}

} // namespace controls
