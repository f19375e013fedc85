#pragma once

#include <forms/Alignment.h>
#include <forms/Component.h>
#include <forms/Graphics.h>
#include <forms/TFont.h>

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <vector>

namespace forms {

// A component with a Qt widget, a place in its parent and the common visual properties.
// The control owns its widget; a child control's widget is parented to its parent's widget.
// The widget carries the component's Name as object name and accessible name.
// Left and Top are relative to the parent's widget. GUI thread only.
class Control : public Component {
public:
    // Takes ownership of widget.
    Control(Component* owner, QWidget* widget);
    ~Control() override;

    static const ClassInfo& classInfo();

    QWidget* widget() const { return m_widget; }

    Control* parent() const { return m_parent; }
    void setParent(Control* parent);
    const std::vector<Control*>& controls() const { return m_controls; } // insertion order

    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    QRect boundsRect() const { return QRect(m_left, m_top, m_width, m_height); }
    void SetLeft(int left) { setBounds(left, m_top, m_width, m_height); }
    void SetTop(int top) { setBounds(m_left, top, m_width, m_height); }
    void SetWidth(int width) { setBounds(m_left, m_top, width, m_height); }
    void SetHeight(int height) { setBounds(m_left, m_top, m_width, height); }
    void setBounds(int left, int top, int width, int height);

    TAlign Align() const { return m_align; }
    void SetAlign(TAlign align);

    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);

    // Setting a colour or a font clears ParentColor or ParentFont, as the user asked for it.
    TColor Color() const { return m_color; }
    void SetColor(TColor color);
    bool ParentColor() const { return m_parentColor; }
    void SetParentColor(bool parentColor);

    const TFont& Font() const { return m_font; }
    void SetFont(const TFont& font);
    bool ParentFont() const { return m_parentFont; }
    void SetParentFont(bool parentFont);
    void SetFontCharset(TFontCharset charset);
    void SetFontColor(TColor color);
    void SetFontHeight(int height);
    void SetFontName(const QString& name);
    void SetFontStyle(TFontStyles style);

    TCursor Cursor() const { return m_cursor; }
    void SetCursor(TCursor cursor);

    // The position among the parent's controls when Tab moves the focus.
    int TabOrder() const;
    void SetTabOrder(int tabOrder);

    // The area the children are aligned in, in the widget's coordinates.
    virtual QRect clientRect() const;
    int ClientWidth() const { return clientRect().width(); }
    int ClientHeight() const { return clientRect().height(); }

    // Hands the client area out to the visible aligned children by the Alignment rule, in
    // creation order for ties (a child just changed, shown or moved goes first among
    // equals). Deferred while the control is loading or alignment is disabled.
    void realign();
    void disableAlign();
    void enableAlign(); // realigns when the last disable ends

    void loaded() override;

protected:
    // Puts the stored bounds on the widget; the form places its outer frame instead.
    virtual void applyBounds();
    // Puts the effective colour on the widget: its Window role, filled.
    virtual void applyColor(const QColor& color);
    virtual void captionChanged() {}
    virtual void alignChanged() {}
    void nameChanged() override;

private:
    void placeAligned(int left, int top, int width, int height);
    // changed, when given, is the child whose change asked for the alignment: it goes
    // before the others of its kind at the same position.
    void realignFor(Control* changed);
    void alignControls(const Control* changed);
    void updateColor();
    void updateFont();
    template <class T> void changeFont(T TFont::*member, const T& value)
    {
        TFont font = m_font;
        font.*member = value;
        SetFont(font);
    }
    void updateTabChain();
    Control* topLevel();
    void collectTabChain(std::vector<QWidget*>& chain) const;

    QPointer<QWidget> m_widget;
    Control* m_parent = nullptr;
    std::vector<Control*> m_controls; // children, insertion order
    std::vector<Control*> m_tabList;  // children, tab order
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    TAlign m_align = alNone;
    bool m_visible = true;
    bool m_enabled = true;
    QString m_caption;
    TColor m_color = clBtnFace;
    bool m_parentColor = true;
    TFont m_font;
    bool m_parentFont = true;
    TCursor m_cursor = crDefault;
    int m_alignDisabled = 0;
    bool m_aligning = false;
    bool m_destroying = false;
};

} // namespace forms
