#include <widgets/PanelWidget.h>

#include <forms/TPanel.h>

#include <QPainter>
#include <qdrawutil.h>

namespace forms {

PanelWidget::PanelWidget(TPanel* panel) : m_panel(panel)
{
}

void PanelWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect rect = this->rect();
    const int width = m_panel->BevelWidth();
    for (TBevelCut bevel : {m_panel->BevelOuter(), m_panel->BevelInner()}) {
        if (bevel == bvNone)
            continue;
        qDrawShadePanel(&painter, rect, palette(), bevel == bvLowered, width);
        rect.adjust(width, width, -width, -width);
    }
    if (!m_panel->Caption().isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect, Qt::AlignCenter, m_panel->Caption());
    }
}

} // namespace forms
