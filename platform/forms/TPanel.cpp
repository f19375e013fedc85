/*
 * Provides a container whose bevels take space from its children. The bevel setters meet in
 * bevelChanged, which repaints the panel and realigns the children within the area that clientRect
 * leaves.
 */
#include <forms/TPanel.h>

#include <forms/Properties.h>
#include <widgets/PanelWidget.h>

namespace {

const forms::EnumTable<TBevelCut>& bevelNames()
{
    static const forms::EnumTable<TBevelCut> names = {
        {"bvNone", bvNone}, {"bvLowered", bvLowered}, {"bvRaised", bvRaised}};
    return names;
}

} // namespace

TPanel::TPanel(forms::Component* owner) : Control(owner, new forms::PanelWidget(this))
{
    setBounds(0, 0, 185, 41);
}

const forms::ClassInfo& TPanel::classInfo()
{
    static const forms::ClassInfo info(
        QStringLiteral("TPanel"), &Control::classInfo(), forms::ClassInfo::factory<TPanel>(),
        {
            forms::enumProperty(QStringLiteral("BevelOuter"), &TPanel::SetBevelOuter, bevelNames()),
            forms::enumProperty(QStringLiteral("BevelInner"), &TPanel::SetBevelInner, bevelNames()),
            forms::intProperty(QStringLiteral("BevelWidth"), &TPanel::SetBevelWidth),
        });
    return info;
}

void TPanel::SetBevelOuter(TBevelCut bevel)
{
    m_bevelOuter = bevel;
    bevelChanged();
}

void TPanel::SetBevelInner(TBevelCut bevel)
{
    m_bevelInner = bevel;
    bevelChanged();
}

void TPanel::SetBevelWidth(int width)
{
    // Zero and negative widths become 1.
    m_bevelWidth = std::max(width, 1);
    bevelChanged();
}

QRect TPanel::clientRect() const
{
    QRect rect = Control::clientRect();
    const int bevels = (m_bevelOuter != bvNone ? 1 : 0) + (m_bevelInner != bvNone ? 1 : 0);
    // Two bevels of width 2 give an inset of 4, so an area of 185 by 41 shrinks to 177 by 33.
    const int inset = bevels * m_bevelWidth;
    rect.adjust(inset, inset, -inset, -inset);
    // When the insets exceed the area, the size is zero rather than negative.
    return rect.isValid() ? rect : QRect(rect.topLeft(), QSize(0, 0));
}

void TPanel::captionChanged()
{
    // A repaint is enough, as the client area does not depend on the caption.
    widget()->update();
}

void TPanel::bevelChanged()
{
    widget()->update();
    realign();
}
