/*
 * Sets up a table as a folder list and routes each input event either to the shared view helpers
 * or to QTableView. Keys and presses reach the table only when no helper takes them, while drags
 * go to the table first and then to the drop target, whose answer stands. Painting also drives
 * loading: each repaint asks the model for the details of the rows in sight, so scrolling or
 * resizing needs no hook of its own.
 */
#include <views/DetailsView.h>

#include <models/FolderListModel.h>
#include <views/DetailsHeader.h>
#include <views/EditorTab.h>
#include <views/IconCache.h>
#include <views/IconPlaceDelegate.h>
#include <views/ViewColors.h>
#include <views/ViewEvents.h>
#include <views/ViewKeys.h>
#include <views/ViewVerbs.h>

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

namespace controls {

DetailsView::DetailsView(ViewVerbs* verbs, QWidget* parent)
    : QTableView(parent), m_verbs(verbs), m_drop(this, verbs)
{
    setShowGrid(false);
    setWordWrap(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setDragEnabled(true);
    setTabKeyNavigation(false);
    // Installed before the header is configured below, as those settings belong to the header
    // object and would be lost with a replaced one.
    setHorizontalHeader(new DetailsHeader(this));
    // Rows of one height: the vertical header only counts them, and is not shown.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A font 16 pixels high gives rows of 22.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* header = horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setItemDelegateForColumn(
        FolderListModel::NameColumn,
        new IconPlaceDelegate(this, FolderListModel::AttributesRole,
                              [](const QAbstractItemModel* model) {
                                  // Null for a model of another type, which then gets no icon
                                  // place.
                                  const auto* folder = qobject_cast<const FolderListModel*>(model);
                                  return folder && folder->showsIcons();
                              }));
    setSelectionWithoutFocus(this, false);
    // An icon still loading is painted as null, so the rows are painted again once icons arrive.
    connect(&IconCache::instance(), &IconCache::iconsLoaded, viewport(),
            qOverload<>(&QWidget::update));
}

void DetailsView::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    // The header's click sorts (the model's sort, on workers); first by name, ascending
    // (a header's own first indicator is descending).
    horizontalHeader()->setSortIndicator(FolderListModel::NameColumn, Qt::AscendingOrder);
    // Enabling sorting sorts at once by the header's indicator, so the indicator has to be set
    // before this.
    setSortingEnabled(true);
    QHeaderView* header = horizontalHeader();
    // A null model leaves the header without sections to resize.
    if (header->count() == FolderListModel::DetailsColumns) {
        header->resizeSection(FolderListModel::NameColumn, 220);
        header->resizeSection(FolderListModel::SizeColumn, 80);
        header->resizeSection(FolderListModel::TypeColumn, 140);
        header->resizeSection(FolderListModel::DateColumn, 140);
    }
}

void DetailsView::setHideSelection(bool hide)
{
    setSelectionWithoutFocus(this, hide);
}

void DetailsView::setEmptyNote(const QString& note)
{
    m_emptyNote = note;
    viewport()->update();
}

void DetailsView::mousePressEvent(QMouseEvent* event)
{
    if (!selectBeforeMenu(this, event))
        QTableView::mousePressEvent(event);
}

void DetailsView::contextMenuEvent(QContextMenuEvent* event)
{
    // The verbs get the row's name cell whichever column was clicked; an invalid index stays
    // invalid.
    emit m_verbs->contextMenuRequested(
        menuIndexOf(this, event).siblingAtColumn(FolderListModel::NameColumn), event->globalPos());
    event->accept();
}

void DetailsView::keyPressEvent(QKeyEvent* event)
{
    // The verbs come first, then Enter on the chosen item, then the table's own keys. While an
    // editor is open, Enter activates nothing.
    if (!m_verbs->emitKey(this, event) &&
        (state() == EditingState || !activateChosenOnEnter(this, event)))
        QTableView::keyPressEvent(event);
}

void DetailsView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    chooseCurrentOnFocus(this, event);
}

void DetailsView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    // Must precede the base class, which in single selection selects a neighbour when the current
    // row is removed.
    moveFrameOffRemoved(this, parent, start, end);
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

void DetailsView::dragEnterEvent(QDragEnterEvent* event)
{
    QTableView::dragEnterEvent(event);
    m_drop.dragEntered(event);
}

void DetailsView::dragMoveEvent(QDragMoveEvent* event)
{
    // The base class scrolls and gives its own answer on the event; the drop target then overrides
    // that answer.
    QTableView::dragMoveEvent(event);
    m_drop.dragMoved(event);
}

void DetailsView::dragLeaveEvent(QDragLeaveEvent* event)
{
    QTableView::dragLeaveEvent(event);
    m_drop.dragLeft();
}

void DetailsView::dropEvent(QDropEvent* event)
{
    // The base class's drop is not called, so the dragging state its enter and move handlers set
    // is cleared here.
    setState(NoState);
    m_drop.dropped(event);
}

void DetailsView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // EditPreviousItem, for example, closes the editor with NoHint and then calls
    // focusNextPrevChild(false); a hint that walks nowhere is passed on unchanged.
    closeEditorWithoutWalking(
        hint, [&](QAbstractItemDelegate::EndEditHint how) { QTableView::closeEditor(editor, how); },
        [this](bool forward) { QWidget::focusNextPrevChild(forward); });
}

bool DetailsView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // A rename is always of the name, whichever cell was clicked or is current.
    const QModelIndex name = index.siblingAtColumn(FolderListModel::NameColumn);
    return mayRenameInPlace(this, name, trigger, m_renameAllowed) &&
           QTableView::edit(name, trigger, event);
}

void DetailsView::paintEvent(QPaintEvent* event)
{
    // The rows are painted first, so that the drop frame and the note lie over them.
    QTableView::paintEvent(event);
    m_drop.paint();
    readShownDetails();
    paintEmptyNote(this, m_emptyNote);
}

void DetailsView::readShownDetails()
{
    auto* folder = qobject_cast<FolderListModel*>(model());
    if (!folder || folder->rowCount() == 0)
        return;
    const int first = std::max(0, rowAt(0));
    // rowAt gives -1 below the last row: five rows of 22 pixels end at 110, so in a viewport 300
    // high last becomes 4.
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = folder->rowCount() - 1;
    folder->readDetails(first, last);
}

} // namespace controls
