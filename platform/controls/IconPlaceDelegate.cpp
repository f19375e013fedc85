#include "IconPlaceDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

namespace controls {

// The view is asked for its type and icon size on later calls, so it must still exist then. An
// empty showsIcons is allowed and adds no icon places.
IconPlaceDelegate::IconPlaceDelegate(QAbstractItemView* view, int attributesRole,
                                     std::function<bool(const QAbstractItemModel*)> showsIcons)
    : RenameDelegate(view, attributesRole), m_view(view), m_showsIcons(std::move(showsIcons))
{
}

namespace {

// Past this many kept sizes they are dropped and measured again as asked: a view measures
// at most about a thousand rows per layout.
constexpr qsizetype maxKeptSizes = 8192;

} // namespace

void IconPlaceDelegate::setKeepsSizes(bool keeps)
{
    // Cleared on either change: switching off frees the sizes, and switching on starts with none.
    m_keepsSizes = keeps;
    m_sizes.clear();
}

QSize IconPlaceDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    if (!m_keepsSizes || !index.isValid())
        return RenameDelegate::sizeHint(option, index);
    // A size given by the model wins and is not kept, since the key could not tell it from a
    // measured one.
    if (const QVariant given = index.data(Qt::SizeHintRole); given.isValid())
        return given.toSize();
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    // A wrapped text's size depends on the width it is given, which is not kept.
    if (opt.features.testFlag(QStyleOptionViewItem::WrapText))
        return style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), opt.widget);
    const SizeContext context{opt.font,
                              style,
                              opt.displayAlignment,
                              opt.textElideMode,
                              opt.decorationAlignment,
                              int(opt.decorationPosition)};
    // Tested before the lookup, so a full hash is dropped even when it holds the answer: with 8192
    // sizes kept, the next request empties it and measures afresh.
    if (!(context == m_sizeContext) || m_sizes.size() >= maxKeptSizes) {
        m_sizes.clear();
        m_sizeContext = context;
    }
    // The features are part of the key because they include the icon place: one name with and
    // without an icon has two sizes.
    SizeKey key{opt.text, int(opt.features), opt.decorationSize};
    if (const auto kept = m_sizes.constFind(key); kept != m_sizes.cend())
        return *kept;
    const QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), opt.widget);
    m_sizes.insert(std::move(key), size);
    return size;
}

bool IconPlaceDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid() ||
        !index.data(Qt::ToolTipRole).toString().isEmpty())
        return RenameDelegate::helpEvent(event, view, option, index);
    // The item's own size, not the one a list of uniform items gives every item.
    const bool cut = QStyledItemDelegate::sizeHint(option, index).width() > option.rect.width();
    // A tip left from another item is taken down. A name that just fits, say 120 wide in 120,
    // counts as whole.
    if (!cut) {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    // With the item's rectangle given, the tip goes away once the mouse leaves the item.
    QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view,
                       option.rect);
    return true;
}

void IconPlaceDelegate::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const
{
    // The base goes first: it fills the features from the model's data, and the icon place is then
    // added even if the icon is null.
    QStyledItemDelegate::initStyleOption(option, index);
    if (m_showsIcons && m_showsIcons(index.model()))
        option->features |= QStyleOptionViewItem::HasDecoration;
    // The view may ask for a size with an option that names no icon size.
    if (option->features.testFlag(QStyleOptionViewItem::HasDecoration) &&
        !option->decorationSize.isValid())
        option->decorationSize = m_view->iconSize().isValid() ? m_view->iconSize() : QSize(16, 16);
}

} // namespace controls
