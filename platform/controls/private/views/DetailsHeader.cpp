#include <views/DetailsHeader.h>

#include <QStyleOptionHeader>

namespace controls {

DetailsHeader::DetailsHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setHighlightSections(false);
}

QSize DetailsHeader::sectionSizeFromContents(int logicalIndex) const
{
    if (!model() || isSectionHidden(logicalIndex))
        return {};
    QStyleOptionHeader option;
    initStyleOptionForIndex(&option, logicalIndex);
    const QVariant font = model()->headerData(logicalIndex, orientation(), Qt::FontRole);
    option.fontMetrics =
        font.canConvert<QFont>() ? QFontMetrics(font.value<QFont>()) : fontMetrics();
    // Room for the sort arrow whichever section has it, so that a click never moves a label.
    if (isSortIndicatorShown() && option.sortIndicator == QStyleOptionHeader::None)
        option.sortIndicator = QStyleOptionHeader::SortDown;
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
}

} // namespace controls
