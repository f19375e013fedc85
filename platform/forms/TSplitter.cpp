/*
 * Lets the user resize the control next to a splitter by dragging. beginDrag picks that neighbour
 * and notes its size and the pointer position, dragTo derives a new size from these and limits it
 * by MinSize and the room maxSizeOf finds, and endDrag fires OnMoved. All three share m_dragged;
 * while it is null, dragTo and endDrag do nothing.
 */
#include <forms/TSplitter.h>

#include <forms/Properties.h>
#include <widgets/SplitterWidget.h>

#include <algorithm>

TSplitter::TSplitter(forms::Component* owner) : Control(owner, new forms::SplitterWidget(this))
{
    setBounds(0, 0, 3, 100);
    SetAlign(alLeft);
    SetCursor(crHSplit);
}

const forms::ClassInfo& TSplitter::classInfo()
{
    static const forms::ClassInfo info(
        QStringLiteral("TSplitter"), &Control::classInfo(), forms::ClassInfo::factory<TSplitter>(),
        {
            forms::intProperty(QStringLiteral("MinSize"), &TSplitter::SetMinSize),
            forms::eventProperty(QStringLiteral("OnMoved"), &TSplitter::OnMoved),
        });
    return info;
}

void TSplitter::SetMinSize(int minSize)
{
    m_minSize = std::max(minSize, 1);
}

void TSplitter::alignChanged()
{
    // Only the two split cursors are swapped for each other, so a different cursor set on the
    // splitter stays.
    const bool vertical = Align() == alTop || Align() == alBottom;
    if (vertical && Cursor() == crHSplit)
        SetCursor(crVSplit);
    else if (!vertical && Cursor() == crVSplit)
        SetCursor(crHSplit);
}

forms::Control* TSplitter::resizedControl() const
{
    if (!parent() || Align() == alNone || Align() == alClient)
        return nullptr;
    for (forms::Control* sibling : parent()->controls()) {
        if (sibling == this || !sibling->Visible() || sibling->Align() != Align())
            continue;
        const QRect r = sibling->boundsRect();
        // Sums are used because QRect::right() is x + width - 1. A left-aligned sibling at 0 with
        // width 120 touches a splitter whose Left is 120.
        const bool touches = (Align() == alLeft && r.x() + r.width() == Left()) ||
                             (Align() == alRight && r.x() == Left() + Width()) ||
                             (Align() == alTop && r.y() + r.height() == Top()) ||
                             (Align() == alBottom && r.y() == Top() + Height());
        if (touches)
            return sibling;
    }
    return nullptr;
}

int TSplitter::maxSizeOf(const forms::Control& control) const
{
    // What the parent's client area leaves once every other control aligned on this axis
    // (this splitter included) has its size and the client-aligned one keeps MinSize.
    const bool across = horizontal();
    // With a client width of 500, this splitter 3 wide, another left-aligned control of 100 and
    // MinSize 30, the result is 367.
    int room = across ? parent()->ClientWidth() : parent()->ClientHeight();
    for (const forms::Control* sibling : parent()->controls()) {
        if (sibling == &control || !sibling->Visible())
            continue;
        const TAlign a = sibling->Align();
        if (across && (a == alLeft || a == alRight))
            room -= sibling->Width();
        else if (!across && (a == alTop || a == alBottom))
            room -= sibling->Height();
    }
    return room - m_minSize;
}

void TSplitter::beginDrag(QPoint globalPos)
{
    m_dragged = resizedControl();
    if (!m_dragged)
        return;
    m_dragStart = globalPos;
    m_dragStartSize = horizontal() ? m_dragged->Width() : m_dragged->Height();
}

void TSplitter::dragTo(QPoint globalPos)
{
    // The control may have been freed or moved elsewhere since the drag began.
    if (m_dragged && (!parent() || std::ranges::find(parent()->controls(), m_dragged) ==
                                       parent()->controls().end()))
        m_dragged = nullptr;
    if (!m_dragged)
        return;
    const QPoint delta = globalPos - m_dragStart;
    // Counted from the start of the drag, so clamped steps do not add up. From 120, moving 15 to
    // the right gives 135 for alLeft and 105 for alRight.
    int size = m_dragStartSize;
    switch (Align()) {
    case alLeft:
        size += delta.x();
        break;
    case alRight:
        size -= delta.x();
        break;
    case alTop:
        size += delta.y();
        break;
    default:
        size -= delta.y();
        break;
    }
    // MinSize is applied last, so it wins when the room is smaller.
    size = std::max(std::min(size, maxSizeOf(*m_dragged)), m_minSize);
    if (horizontal())
        m_dragged->SetWidth(size);
    else
        m_dragged->SetHeight(size);
}

void TSplitter::endDrag()
{
    if (!m_dragged)
        return;
    // Cleared before the event, so the drag is over even if the handler throws.
    m_dragged = nullptr;
    OnMoved.callUnguarded(this);
}
