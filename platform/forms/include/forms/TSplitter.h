#pragma once

#include <forms/Control.h>
#include <forms/Event.h>

#include <QPoint>

// A bar the user drags to resize the control it sits against on its aligned edge: for a
// left-aligned splitter, the left-aligned sibling whose right edge touches it. The control
// never becomes smaller than MinSize, and the other aligned siblings keep at least MinSize
// of room for the client-aligned one. Resizes live while dragging. GUI thread only.
class TSplitter : public forms::Control {
public:
    explicit TSplitter(forms::Component* owner);
    static const forms::ClassInfo& classInfo();

    int MinSize() const { return m_minSize; }
    void SetMinSize(int minSize);

    // The sibling this splitter resizes, or nullptr.
    forms::Control* resizedControl() const;

    // The drag, in global coordinates; the splitter's widget drives these from the mouse.
    void beginDrag(QPoint globalPos);
    void dragTo(QPoint globalPos);
    void endDrag();

    forms::NotifyEvent OnMoved;

protected:
    // Turns the cursor to the drag direction of the new edge.
    void alignChanged() override;

private:
    bool horizontal() const { return Align() == alLeft || Align() == alRight; }
    int maxSizeOf(const forms::Control& control) const;

    int m_minSize = 30;
    forms::Control* m_dragged = nullptr;
    int m_dragStartSize = 0;
    QPoint m_dragStart;
};
