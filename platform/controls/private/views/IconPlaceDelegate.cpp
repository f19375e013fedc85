#include <views/IconPlaceDelegate.h>

#include <views/VisibleName.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QListView>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>

namespace controls {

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
    m_keepsSizes = keeps;
    m_sizes.clear();
}

QSize IconPlaceDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    if (!m_keepsSizes || !index.isValid())
        return RenameDelegate::sizeHint(option, index);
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
    if (!(context == m_sizeContext) || m_sizes.size() >= maxKeptSizes) {
        m_sizes.clear();
        m_sizeContext = context;
    }
    SizeKey key{opt.text, int(opt.features), opt.decorationSize};
    if (const auto kept = m_sizes.constFind(key); kept != m_sizes.cend())
        return *kept;
    const QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), opt.widget);
    m_sizes.insert(std::move(key), size);
    return size;
}

namespace {

// The part of an item that the view's edge leaves in sight, in the viewport's coordinates.
QRect visiblePart(const QRect& item, const QAbstractItemView* view)
{
    return item & view->viewport()->rect();
}

// The ranges of `shown` (`full` cut short with an ellipsis, at its end, start or middle) that
// hold the parts of full's ranges it kept.
QList<VisibleName::Range> keptRanges(const QList<VisibleName::Range>& ranges, const QString& full,
                                     const QString& shown)
{
    qsizetype head = 0;
    while (head < shown.size() && head < full.size() && shown[head] == full[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shown.size() - head && tail < full.size() - head &&
           shown[shown.size() - 1 - tail] == full[full.size() - 1 - tail])
        ++tail;
    QList<VisibleName::Range> kept;
    const auto keep = [&](qsizetype start, qsizetype end, qsizetype shift) {
        if (end > start)
            kept.append({start + shift, end - start});
    };
    for (const VisibleName::Range& range : ranges) {
        const qsizetype end = range.start + range.length;
        keep(range.start, std::min(end, head), 0);
        keep(std::max(range.start, full.size() - tail), end, shown.size() - full.size());
    }
    return kept;
}

} // namespace

void IconPlaceDelegate::paintWithHostBytes(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QList<VisibleName::Range>& escapes) const
{
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // The style draws all but the text (its panel, icon and focus frame, placed for the text
    // it measures), then the text is drawn here, its host bytes apart.
    QStyleOptionViewItem unlettered = option;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        unlettered.palette.setColor(group, QPalette::Text, Qt::transparent);
        unlettered.palette.setColor(group, QPalette::HighlightedText, Qt::transparent);
    }
    style->drawControl(QStyle::CE_ItemViewItem, &unlettered, painter, widget);
    const QRect textArea = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
    const int textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = textArea.adjusted(textMargin, 0, -textMargin, 0);
    const QString shown =
        QFontMetrics(option.font).elidedText(option.text, option.textElideMode, textRect.width());

    QPalette::ColorGroup group =
        option.state.testFlag(QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !option.state.testFlag(QStyle::State_Active))
        group = QPalette::Inactive;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QColor text =
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    // On the highlight, in its own text colour; elsewhere in the link colour. A faint box of
    // the same colour marks the byte's extent in both.
    const QColor escapeColour = selected ? text : option.palette.color(group, QPalette::Link);
    QColor box = escapeColour;
    box.setAlphaF(0.2f);
    QTextCharFormat escapeFormat;
    escapeFormat.setForeground(escapeColour);
    escapeFormat.setBackground(box);
    QList<QTextLayout::FormatRange> formats;
    for (const VisibleName::Range& range : keptRanges(escapes, option.text, shown))
        formats.append({int(range.start), int(range.length), escapeFormat});

    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(option.direction);
    textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
    QTextLayout layout(shown, option.font);
    layout.setTextOption(textOption);
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(textRect.width());
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    painter->save();
    painter->setClipRect(option.rect, Qt::IntersectClip);
    painter->setPen(text);
    const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, option.displayAlignment,
                                             layout.boundingRect().size().toSize(), textRect);
    layout.draw(painter, QPointF(textRect.x(), placed.top()));
    painter->restore();
}

void IconPlaceDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // A name that runs past the view's edge is drawn to that edge, cut short with an
    // ellipsis as a name too long for its place is: a name cut by the edge looks whole.
    const QRect visible = visiblePart(opt.rect, m_view);
    if (visible.isValid() && opt.direction == Qt::LeftToRight && visible.right() < opt.rect.right())
        opt.rect.setRight(visible.right());
    else if (visible.isValid() && opt.direction == Qt::RightToLeft &&
             visible.left() > opt.rect.left())
        opt.rect.setLeft(visible.left());
    if (!opt.state.testFlag(QStyle::State_Editing) &&
        !opt.features.testFlag(QStyleOptionViewItem::WrapText) &&
        !opt.text.contains(QChar::LineSeparator)) {
        if (const VisibleName name(index.data(Qt::DisplayRole).toString()); name.hasEscapes()) {
            paintWithHostBytes(painter, opt, name.escapes());
            return;
        }
    }
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // Only where the item is drawn by the common style's own steps, which are repeated here
    // in their order; anything else (a check box, wrapping, an editor open, another style or
    // a style sheet) is the style's to draw.
    const bool plain = qobject_cast<const QListView*>(m_view) &&
                       qstrcmp(style->metaObject()->className(), "QFusionStyle") == 0 &&
                       !opt.text.isEmpty() && !opt.text.contains(QChar::LineSeparator) &&
                       !opt.features.testAnyFlags(QStyleOptionViewItem::HasCheckIndicator |
                                                  QStyleOptionViewItem::WrapText) &&
                       !opt.state.testFlag(QStyle::State_Editing);
    if (!plain) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }
    const QRect textArea = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    const int textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = textArea.adjusted(textMargin, 0, -textMargin, 0);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(opt.direction);
    textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
    QTextLayout layout(opt.text, opt.font);
    layout.setTextOption(textOption);
    layout.setCacheEnabled(true); // drawn as laid out, not shaped again
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(textRect.width());
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    // A name cut short is the style's to draw.
    if (line.naturalTextWidth() > textRect.width()) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }
    painter->save();
    painter->setClipRegion(painter->hasClipping() ? (painter->clipRegion() & opt.rect)
                                                  : QRegion(opt.rect));
    const QRect iconRect = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, widget);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    QIcon::Mode mode = QIcon::Normal;
    if (!opt.state.testFlag(QStyle::State_Enabled))
        mode = QIcon::Disabled;
    else if (opt.state.testFlag(QStyle::State_Selected))
        mode = QIcon::Selected;
    opt.icon.paint(painter, iconRect, opt.decorationAlignment, mode,
                   opt.state.testFlag(QStyle::State_Open) ? QIcon::On : QIcon::Off);
    QPalette::ColorGroup group =
        opt.state.testFlag(QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !opt.state.testFlag(QStyle::State_Active))
        group = QPalette::Inactive;
    painter->setPen(opt.palette.color(group, opt.state.testFlag(QStyle::State_Selected)
                                                 ? QPalette::HighlightedText
                                                 : QPalette::Text));
    const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment,
                                             layout.boundingRect().size().toSize(), textRect);
    layout.draw(painter, QPointF(textRect.x(), placed.top()));
    if (opt.state.testFlag(QStyle::State_HasFocus)) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(opt);
        focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        const QPalette::ColorGroup focusGroup =
            opt.state.testFlag(QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        focus.backgroundColor = opt.palette.color(
            focusGroup,
            opt.state.testFlag(QStyle::State_Selected) ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}

bool IconPlaceDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid() ||
        !index.data(Qt::ToolTipRole).toString().isEmpty())
        return RenameDelegate::helpEvent(event, view, option, index);
    // The item's own size, not the one a list of uniform items gives every item, against
    // the part of its place in sight: a name cut by the view's edge is cut short too.
    const bool cut = QStyledItemDelegate::sizeHint(option, index).width() >
                     visiblePart(option.rect, view).width();
    if (!cut) {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    QToolTip::showText(event->globalPos(), VisibleName::of(index.data(Qt::DisplayRole).toString()),
                       view, option.rect);
    return true;
}

void IconPlaceDelegate::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Sizes, cuts and the style's drawing go by the name as it is shown.
    if (const VisibleName name(option->text); name.hasEscapes())
        option->text = name.text();
    if (m_showsIcons && m_showsIcons(index.model()))
        option->features |= QStyleOptionViewItem::HasDecoration;
    // The view may ask for a size with an option that names no icon size.
    if (option->features.testFlag(QStyleOptionViewItem::HasDecoration) &&
        !option->decorationSize.isValid())
        option->decorationSize = m_view->iconSize().isValid() ? m_view->iconSize() : QSize(16, 16);
}

} // namespace controls
