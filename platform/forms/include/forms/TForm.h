#pragma once

#include <forms/Control.h>
#include <forms/Event.h>

namespace forms {
class FormTable;
class FormWindow;
} // namespace forms

enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};

// A top-level window. Left, Top, Width and Height are its outer frame; the frame is taken
// as 8 pixels of width and 31 of height (the borders and caption bar the layouts were drawn
// with), so the client area, which the window manager's own frame then surrounds, is what
// the user sees at the designed size: ClientWidth = Width - 8, ClientHeight = Height - 31.
// GUI thread only.
class TForm : public forms::Control {
public:
    static constexpr int FrameWidth = 8;
    static constexpr int FrameHeight = 31;

    explicit TForm(forms::Component* owner);
    ~TForm() override;
    static const forms::ClassInfo& classInfo();

    void SetClientWidth(int width) { SetWidth(width + FrameWidth); }
    void SetClientHeight(int height) { SetHeight(height + FrameHeight); }
    QRect clientRect() const override;

    TPosition Position() const { return m_position; }
    void SetPosition(TPosition position) { m_position = position; }
    int PixelsPerInch() const { return m_pixelsPerInch; }
    void SetPixelsPerInch(int pixelsPerInch) { m_pixelsPerInch = pixelsPerInch; }
    int TextHeight() const { return m_textHeight; }
    void SetTextHeight(int textHeight) { m_textHeight = textHeight; }
    bool OldCreateOrder() const { return m_oldCreateOrder; }
    void SetOldCreateOrder(bool oldCreateOrder) { m_oldCreateOrder = oldCreateOrder; }

    // Reads the layout the table names into this form and runs the components' loaded();
    // throws LayoutError. TApplication::CreateForm calls it, then raises OnCreate.
    void readLayout(const forms::FormTable& table);

    // Places the window (centred for poScreenCenter) and shows it.
    void Show();
    void Hide();
    void Close();

    forms::NotifyEvent OnCreate;

protected:
    void applyBounds() override;
    void captionChanged() override;
    // The window's accessible name stays its title, which is what a screen reader reads.
    void nameChanged() override;

private:
    friend class forms::FormWindow;
    void windowResized(QSize clientSize);
    void windowClosed();

    TPosition m_position = poDesigned;
    int m_pixelsPerInch = 96;
    int m_textHeight = 13;
    bool m_oldCreateOrder = false;
};
