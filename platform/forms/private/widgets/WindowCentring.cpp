#include <widgets/WindowCentring.h>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace forms {

namespace {

// The frame a window manager gave the last window it framed in this process: the best
// guess for the next one (GUI thread only).
QMargins& lastFrame()
{
    static QMargins frame;
    return frame;
}

QMargins frameOf(const QWidget* window)
{
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

} // namespace

WindowCentring::WindowCentring(QWidget* window, Area area)
    : QObject(window), m_window(window), m_area(area)
{
}

void WindowCentring::centre(QWidget* window, Area area)
{
    auto* centring = new WindowCentring(window, area);
    centring->place(lastFrame());
    window->winId(); // the native window exists from here on, so its handle can be watched
    if (QWindow* handle = window->windowHandle())
        handle->installEventFilter(centring);
    else
        delete centring;
}

void WindowCentring::place(const QMargins& frame) const
{
    QScreen* screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area =
        m_area == Area::Screen ? screen->availableGeometry() : screen->virtualGeometry();
    const QSize size = m_window->size();
    const QSize outer = size.grownBy(frame);
    const QPoint frameTopLeft(area.x() + (area.width() - outer.width()) / 2,
                              area.y() + (area.height() - outer.height()) / 2);
    // The client area's place: a window's geometry never includes the frame.
    m_window->setGeometry(QRect(frameTopLeft + QPoint(frame.left(), frame.top()), size));
}

bool WindowCentring::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && m_window->windowHandle() == watched &&
        m_window->windowHandle()->isExposed()) {
        // Mapped: the window manager, if any, has framed the window by now.
        const QMargins frame = frameOf(m_window);
        lastFrame() = frame;
        place(frame);
        watched->removeEventFilter(this);
        deleteLater();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace forms
