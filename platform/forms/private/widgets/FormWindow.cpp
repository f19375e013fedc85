#include <widgets/FormWindow.h>

#include <forms/Guard.h>
#include <forms/TForm.h>

#include <QCloseEvent>
#include <QResizeEvent>

namespace forms {

FormWindow::FormWindow(TForm* form) : m_form(form)
{
}

void FormWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize size = event->size();
    guarded([&] { m_form->windowResized(size); });
}

void FormWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        guarded([&] { m_form->windowClosed(); });
}

} // namespace forms
