#pragma once

#include <forms/Control.h>

enum TBevelCut { bvNone, bvLowered, bvRaised };

// A container with a bevelled edge and a caption drawn in its centre (hidden wherever its
// children cover it). Children are aligned inside the bevels. GUI thread only.
class TPanel : public forms::Control {
public:
    explicit TPanel(forms::Component* owner);
    static const forms::ClassInfo& classInfo();

    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TBevelCut bevel);
    TBevelCut BevelInner() const { return m_bevelInner; }
    void SetBevelInner(TBevelCut bevel);
    int BevelWidth() const { return m_bevelWidth; }
    void SetBevelWidth(int width);

    QRect clientRect() const override;

protected:
    void captionChanged() override;

private:
    void bevelChanged();

    TBevelCut m_bevelOuter = bvRaised;
    TBevelCut m_bevelInner = bvNone;
    int m_bevelWidth = 1;
};
