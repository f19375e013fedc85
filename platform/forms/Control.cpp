/*
 * Ties each control in a parent-child tree to a Qt widget and pushes bounds, colours, font, cursor
 * and visibility to it. A parent keeps its children twice, in one list for layout and one for tab
 * order. A change to an aligned child goes through the parent's realignFor() to alignControls(),
 * which has Alignment compute the bounds and applies them with placeAligned(); a resized child
 * then lays out its own children. Colours and fonts flow down to children that follow their
 * parent. During loading, layout and tab chaining are held back, and loaded() does both.
 */
#include <forms/Control.h>

#include <forms/Properties.h>

#include <algorithm>

namespace forms {

namespace {

const EnumTable<TAlign>& alignNames()
{
    static const EnumTable<TAlign> names = {
        {"alNone", alNone}, {"alTop", alTop},     {"alBottom", alBottom},
        {"alLeft", alLeft}, {"alRight", alRight}, {"alClient", alClient},
    };
    return names;
}

template <class T> void erase(std::vector<T*>& list, T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

} // namespace

// The widget is used at once, so it must not be null.
Control::Control(Component* owner, QWidget* widget) : Component(owner), m_widget(widget)
{
    m_widget->setFont(m_font.toQFont());
    applyColor(toQColor(m_color, m_widget->palette()));
}

Control::~Control()
{
    // Set before anything is deleted; otherwise each dying child would make this control lay out
    // the remaining ones.
    m_destroying = true;
    destroyComponents();
    // What is left are children with a different owner. Each child's destructor takes it out of
    // m_controls, which is what ends the loop.
    while (!m_controls.empty())
        delete m_controls.back();
    if (m_parent) {
        Control* parent = m_parent;
        erase(parent->m_controls, this);
        erase(parent->m_tabList, this);
        m_parent = nullptr;
        if (!parent->m_destroying)
            parent->realign();
    }
    delete m_widget.data();
}

const ClassInfo& Control::classInfo()
{
    // The null factory makes TControl a base only: ClassInfo::create() throws for it.
    static const ClassInfo info(
        QStringLiteral("TControl"), &Component::classInfo(), nullptr,
        {
            intProperty(QStringLiteral("Left"), &Control::SetLeft),
            intProperty(QStringLiteral("Top"), &Control::SetTop),
            intProperty(QStringLiteral("Width"), &Control::SetWidth),
            intProperty(QStringLiteral("Height"), &Control::SetHeight),
            enumProperty(QStringLiteral("Align"), &Control::SetAlign, alignNames()),
            boolProperty(QStringLiteral("Visible"), &Control::SetVisible),
            boolProperty(QStringLiteral("Enabled"), &Control::SetEnabled),
            stringProperty(QStringLiteral("Caption"), &Control::SetCaption),
            colorProperty(QStringLiteral("Color"), &Control::SetColor),
            boolProperty(QStringLiteral("ParentColor"), &Control::SetParentColor),
            enumProperty(QStringLiteral("Font.Charset"), &Control::SetFontCharset, charsetNames()),
            colorProperty(QStringLiteral("Font.Color"), &Control::SetFontColor),
            intProperty(QStringLiteral("Font.Height"), &Control::SetFontHeight),
            stringProperty(QStringLiteral("Font.Name"), &Control::SetFontName),
            setProperty(QStringLiteral("Font.Style"), &Control::SetFontStyle, fontStyleNames()),
            boolProperty(QStringLiteral("ParentFont"), &Control::SetParentFont),
            enumProperty(QStringLiteral("Cursor"), &Control::SetCursor, cursorNames()),
            intProperty(QStringLiteral("TabOrder"), &Control::SetTabOrder),
        });
    return info;
}

void Control::setParent(Control* parent)
{
    if (parent == m_parent)
        return;
    // Meeting this control on the way up would mean a cycle, in which topLevel() would never end.
    // The check comes before any change, so a throw leaves the tree as it was.
    for (Control* p = parent; p; p = p->m_parent) {
        if (p == this)
            throw LayoutError(QStringLiteral("'%1' cannot be placed inside itself").arg(Name()));
    }
    // The old parent lays out its remaining children once this control has left both of its lists.
    if (Control* old = m_parent) {
        erase(old->m_controls, this);
        erase(old->m_tabList, this);
        m_parent = nullptr;
        old->realign();
    }
    m_parent = parent;
    m_widget->setParent(parent ? parent->m_widget.data() : nullptr);
    if (parent) {
        parent->m_controls.push_back(this);
        parent->m_tabList.push_back(this);
        applyBounds();
        // Reparenting hides a widget; a visible control shows with its parent.
        m_widget->setVisible(m_visible);
        // A followed colour or font can be taken over only now that m_parent is set; both calls
        // also pass it on to the children.
        updateColor();
        updateFont();
        parent->realignFor(this);
        updateTabChain();
    }
}

void Control::setBounds(int left, int top, int width, int height)
{
    if (left == m_left && top == m_top && width == m_width && height == m_height)
        return;
    const bool resized = width != m_width || height != m_height;
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    applyBounds();
    // The parent has the last word on an aligned control. As the only child, alTop in a parent 200
    // wide, setBounds(5, 0, 50, 20) ends as 0, 0, 200, 20: only the height counts.
    if (m_parent && m_align != alNone)
        m_parent->realignFor(this);
    // The children's layout depends on the size alone, as clientRect() starts at 0, 0 wherever the
    // control is; a mere move needs none.
    if (resized)
        realign();
}

// The parent's layout places children through this rather than setBounds(), because it does not
// call back to the parent: layout travels only downwards.
void Control::placeAligned(int left, int top, int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (left == m_left && top == m_top && width == m_width && height == m_height)
        return;
    const bool resized = width != m_width || height != m_height;
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    applyBounds();
    if (resized)
        realign();
}

void Control::applyBounds()
{
    // A negative size given to setBounds() stays stored, but the widget gets zero.
    m_widget->setGeometry(m_left, m_top, std::max(m_width, 0), std::max(m_height, 0));
}

void Control::SetAlign(TAlign align)
{
    if (align == m_align)
        return;
    m_align = align;
    alignChanged();
    if (m_parent)
        m_parent->realignFor(this);
}

void Control::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    // Without a parent only the flag is stored, since showing a parentless widget would open it as
    // a window of its own. setParent() applies the flag later.
    if (m_parent) {
        m_widget->setVisible(visible);
        m_parent->realignFor(this);
    }
}

void Control::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    m_widget->setEnabled(enabled);
}

void Control::SetCaption(const QString& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    captionChanged();
}

void Control::SetColor(TColor color)
{
    m_color = color;
    // Ends the link to the parent, or updateColor() would overwrite the new colour at once.
    m_parentColor = false;
    updateColor();
}

void Control::SetParentColor(bool parentColor)
{
    m_parentColor = parentColor;
    updateColor();
}

void Control::updateColor()
{
    // Copies the TColor, not the resolved QColor, so each widget resolves it with its own palette.
    // Without a parent the last colour stays.
    if (m_parentColor && m_parent)
        m_color = m_parent->m_color;
    applyColor(toQColor(m_color, m_widget->palette()));
    // The descent stops at a child with its own colour, so the controls below that child are not
    // visited either.
    for (Control* child : m_controls) {
        if (child->m_parentColor)
            child->updateColor();
    }
}

void Control::applyColor(const QColor& color)
{
    QPalette palette = m_widget->palette();
    palette.setColor(QPalette::Window, color);
    m_widget->setPalette(palette);
    // Qt does not fill a child widget's background by default, so the Window colour would not show
    // without this.
    m_widget->setAutoFillBackground(true);
}

void Control::SetFont(const TFont& font)
{
    m_font = font;
    m_parentFont = false;
    updateFont();
}

void Control::SetParentFont(bool parentFont)
{
    m_parentFont = parentFont;
    updateFont();
}

void Control::SetFontCharset(TFontCharset charset)
{
    changeFont(&TFont::Charset, charset);
}

void Control::SetFontColor(TColor color)
{
    changeFont(&TFont::Color, color);
}

void Control::SetFontHeight(int height)
{
    changeFont(&TFont::Height, height);
}

void Control::SetFontName(const QString& name)
{
    changeFont(&TFont::Name, name);
}

void Control::SetFontStyle(TFontStyles style)
{
    changeFont(&TFont::Style, style);
}

void Control::updateFont()
{
    if (m_parentFont && m_parent)
        m_font = m_parent->m_font;
    m_widget->setFont(m_font.toQFont());
    // A QFont carries no colour, so the text colour has to go through the palette.
    QPalette palette = m_widget->palette();
    const QColor text = toQColor(m_font.Color, palette);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    m_widget->setPalette(palette);
    for (Control* child : m_controls) {
        if (child->m_parentFont)
            child->updateFont();
    }
}

void Control::SetCursor(TCursor cursor)
{
    m_cursor = cursor;
    // An unset cursor lets the parent widget's cursor show through, while an explicit arrow would
    // hide it.
    if (cursor == crDefault)
        m_widget->unsetCursor();
    else
        m_widget->setCursor(toCursorShape(cursor));
}

// The order is not stored but is the position in the parent's tab list, or -1 without a parent.
int Control::TabOrder() const
{
    if (!m_parent)
        return -1;
    const auto& list = m_parent->m_tabList;
    return int(std::find(list.begin(), list.end(), this) - list.begin());
}

void Control::SetTabOrder(int tabOrder)
{
    if (!m_parent)
        return;
    auto& list = m_parent->m_tabList;
    erase(list, const_cast<Control*>(this));
    // This control is already out of the list, so the upper limit means last place: among three
    // controls, 9 becomes 2. A negative value becomes 0.
    const auto index = std::clamp<std::ptrdiff_t>(tabOrder, 0, std::ptrdiff_t(list.size()));
    list.insert(list.begin() + index, this);
    updateTabChain();
}

Control* Control::topLevel()
{
    Control* control = this;
    while (control->m_parent)
        control = control->m_parent;
    return control;
}

void Control::collectTabChain(std::vector<QWidget*>& chain) const
{
    // Depth first: a child's widget comes before those of its own children. A control that takes
    // no tab focus is left out, but its children are still visited.
    for (const Control* child : m_tabList) {
        if (child->m_widget->focusPolicy() & Qt::TabFocus)
            chain.push_back(child->m_widget);
        child->collectTabChain(chain);
    }
}

void Control::updateTabChain()
{
    Control* root = topLevel();
    // While the root is loading, the chain is left to loaded().
    if (root->isLoading())
        return;
    std::vector<QWidget*> chain;
    root->collectTabChain(chain);
    // Links neighbours in pairs: a chain of three widgets takes two calls, and one of fewer than
    // two takes none.
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

QRect Control::clientRect() const
{
    return QRect(0, 0, std::max(m_width, 0), std::max(m_height, 0));
}

void Control::disableAlign()
{
    ++m_alignDisabled;
}

// Calls nest: only the one that brings the count back to zero lays out the children, and a surplus
// call does nothing.
void Control::enableAlign()
{
    if (m_alignDisabled > 0 && --m_alignDisabled == 0)
        realign();
}

void Control::realign()
{
    realignFor(nullptr);
}

void Control::realignFor(Control* changed)
{
    // A request refused here is not queued; enableAlign() and loaded() run a full layout instead.
    // m_aligning blocks re-entry while children are being placed.
    if (m_alignDisabled > 0 || isLoading() || m_aligning || m_destroying)
        return;
    m_aligning = true;
    alignControls(changed);
    m_aligning = false;
}

void Control::alignControls(const Control* changed)
{
    // Both lists are filled in step, so bounds[i] belongs to aligned[i] even though hidden and
    // alNone children are skipped.
    std::vector<Control*> aligned;
    std::vector<Alignment::Item> items;
    int changedIndex = -1;
    for (Control* child : m_controls) {
        if (!child->m_visible || child->m_align == alNone)
            continue;
        // The index counts in items, not in m_controls, and stays -1 when the changed control
        // takes no part in the layout.
        if (child == changed)
            changedIndex = int(items.size());
        aligned.push_back(child);
        items.push_back({child->m_align, child->boundsRect()});
    }
    const std::vector<QRect> bounds = Alignment::arrange(items, clientRect(), changedIndex);
    for (std::size_t i = 0; i < aligned.size(); ++i)
        aligned[i]->placeAligned(bounds[i].x(), bounds[i].y(), bounds[i].width(),
                                 bounds[i].height());
}

void Control::loaded()
{
    realign();
    updateTabChain();
}

void Control::nameChanged()
{
    m_widget->setObjectName(Name());
    m_widget->setAccessibleName(Name());
}

} // namespace forms
