#include <widgets/SplitterWidget.h>

#include <forms/Guard.h>
#include <forms/TSplitter.h>

#include <QMouseEvent>

namespace forms {

SplitterWidget::SplitterWidget(TSplitter* splitter) : m_splitter(splitter)
{
}

void SplitterWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    const QPoint pos = event->globalPosition().toPoint();
    guarded([&] { m_splitter->beginDrag(pos); });
}

void SplitterWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return QWidget::mouseMoveEvent(event);
    const QPoint pos = event->globalPosition().toPoint();
    guarded([&] { m_splitter->dragTo(pos); });
}

void SplitterWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    const QPoint pos = event->globalPosition().toPoint();
    guarded([&] {
        m_splitter->dragTo(pos);
        m_splitter->endDrag();
    });
}

} // namespace forms
