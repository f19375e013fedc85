#include "IconPlaceDelegate.h"

#include <QAbstractItemView>

namespace controls {

IconPlaceDelegate::IconPlaceDelegate(QAbstractItemView* view, int attributesRole,
                                     std::function<bool(const QAbstractItemModel*)> showsIcons)
    : RenameDelegate(view, attributesRole), m_view(view), m_showsIcons(std::move(showsIcons))
{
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
