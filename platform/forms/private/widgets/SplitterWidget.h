#pragma once

#include <QWidget>

class TSplitter;

namespace forms {

// The widget of a TSplitter: turns mouse presses and moves into the splitter's drag.
// GUI thread only.
class SplitterWidget : public QWidget {
public:
    explicit SplitterWidget(TSplitter* splitter);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TSplitter* m_splitter;
    bool m_dragging = false;
};

} // namespace forms
