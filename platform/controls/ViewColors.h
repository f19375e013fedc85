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

} // namespace controls
