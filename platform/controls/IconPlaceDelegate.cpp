#include "IconPlaceDelegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace controls {

IconPlaceDelegate::IconPlaceDelegate(QAbstractItemView* view, int attributesRole,
                                     std::function<bool(const QAbstractItemModel*)> showsIcons)
    : RenameDelegate(view, attributesRole), m_view(view), m_showsIcons(std::move(showsIcons))
{
}

bool IconPlaceDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid() ||
        !index.data(Qt::ToolTipRole).toString().isEmpty())
        return RenameDelegate::helpEvent(event, view, option, index);
    // The item's own size, not the one a list of uniform items gives every item.
    const bool cut = QStyledItemDelegate::sizeHint(option, index).width() > option.rect.width();
    if (!cut) {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view,
                       option.rect);
    return true;
}

void IconPlaceDelegate::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (m_showsIcons && m_showsIcons(index.model()))
        option->features |= QStyleOptionViewItem::HasDecoration;
    // The view may ask for a size with an option that names no icon size.
    if (option->features.testFlag(QStyleOptionViewItem::HasDecoration) &&
        !option->decorationSize.isValid())
        option->decorationSize = m_view->iconSize().isValid() ? m_view->iconSize() : QSize(16, 16);
}

} // namespace controls
