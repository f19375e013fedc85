#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>

class QWidget;

namespace forms {

// Centres a top-level window on the screen by its frame, as the user sees it. Before the
// window is first shown nobody knows the frame a window manager will give it, so it is
// placed with the frame the last framed window had (none at first, and none without a
// window manager), and placed again once it has been framed. GUI thread only.
class WindowCentring : public QObject {
public:
    enum class Area { Screen, Desktop }; // the screen's available area, or all screens

    // Places window (created, not yet shown) so that its frame is centred in area; once it
    // is first exposed, places it again by the frame it has got.
    static void centre(QWidget* window, Area area = Area::Screen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowCentring(QWidget* window, Area area);
    // Moves the window so that a frame with these margins is centred.
    void place(const QMargins& frame) const;

    QWidget* m_window; // the window this object is a child of
    Area m_area;
};

} // namespace forms
