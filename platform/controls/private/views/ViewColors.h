#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace controls {

// A view shows its items on the palette's Base colour, not on Window as a plain control
// does: the control's Color goes there.
inline void setViewBackground(QWidget* view, const QColor& color)
{
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, color);
    view->setPalette(palette);
}

// The selection's colours while the view does not have the focus: with `hide`, none (the
// items are drawn as if unselected); without, a highlight that stays visible but differs from
// the focused one (the palette's inactive highlight, or, where the style makes it the same as
// the active one, the highlight halfway to the background), so the user sees which view the
// keys go to.
inline void setSelectionWithoutFocus(QWidget* view, bool hide)
{
    QPalette colours = view->palette();
    const QPalette standard;
    QColor highlight = standard.color(QPalette::Inactive, QPalette::Highlight);
    QColor text = standard.color(QPalette::Inactive, QPalette::HighlightedText);
    const QColor active = standard.color(QPalette::Active, QPalette::Highlight);
    if (hide) {
        highlight = Qt::transparent;
        text = standard.color(QPalette::Inactive, QPalette::Text);
    } else if (highlight == active) {
        const QColor base = standard.color(QPalette::Active, QPalette::Base);
        highlight = QColor::fromRgbF((active.redF() + base.redF()) / 2,
                                     (active.greenF() + base.greenF()) / 2,
                                     (active.blueF() + base.blueF()) / 2);
        text = standard.color(QPalette::Active, QPalette::Text);
    }
    colours.setColor(QPalette::Inactive, QPalette::Highlight, highlight);
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText, text);
    view->setPalette(colours);
}

} // namespace controls
