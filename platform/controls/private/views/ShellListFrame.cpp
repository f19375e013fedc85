/*
 * Holds two views of the same place in a stack and shows one of them at a time. The list exists
 * from the start, while the details view is made the first time it is asked for and then kept.
 * Focus and the accessible name move to whichever view is shown, so the frame itself stays out of
 * the way of keyboard and screen reader.
 */
#include <views/ShellListFrame.h>

#include <views/DetailsView.h>
#include <views/ItemListView.h>

#include <QAccessibleWidget>
#include <QStackedLayout>

namespace controls {
namespace {

// The frame as a screen reader sees it: a plain grouping without a name, so that the
// component's name finds the view it holds.
class FrameAccessible : public QAccessibleWidget {
public:
    explicit FrameAccessible(QWidget* frame) : QAccessibleWidget(frame, QAccessible::Grouping) {}
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? QString() : QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* frameAccessible(const QString& className, QObject* object)
{
    // Qt asks the factory about other classes too; null leaves those to the remaining factories.
    if (className == QLatin1String("controls::ShellListFrame") && object->isWidgetType())
        return new FrameAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

ShellListFrame::ShellListFrame(QWidget* parent)
    : QWidget(parent), m_layout(new QStackedLayout(this)), m_list(new ItemListView(this))
{
    // The static's initializer runs once, with the first frame, so the factory is installed a
    // single time.
    static const bool installed = (QAccessible::installFactory(frameAccessible), true);
    Q_UNUSED(installed);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_list);
    setFocusProxy(m_list);
    setFocusPolicy(m_list->focusPolicy());
}

// A new details view shares the list's verbs, and detailsMade is emitted before it is shown, so
// receivers can set it up first.
void ShellListFrame::showDetails(bool details)
{
    if (details && !m_details) {
        m_details = new DetailsView(m_list->verbs(), this);
        m_details->setObjectName(m_name);
        m_layout->addWidget(m_details);
        emit detailsMade(m_details);
    }
    QWidget* shown = details ? static_cast<QWidget*>(m_details) : m_list;
    // Must be read before the switch, which hides the old view and takes the focus from it.
    const bool focused = focusProxy() && focusProxy()->hasFocus();
    m_layout->setCurrentWidget(shown);
    setFocusProxy(shown);
    // Has to follow setCurrentWidget, since it asks the layout which view is current.
    nameShown();
    if (focused)
        shown->setFocus();
}

bool ShellListFrame::showsDetails() const
{
    return m_details && m_layout->currentWidget() == m_details;
}

// Both views get the object name; a details view made later takes it from m_name.
void ShellListFrame::setViewName(const QString& name)
{
    m_name = name;
    m_list->setObjectName(name);
    if (m_details)
        m_details->setObjectName(name);
    nameShown();
}

void ShellListFrame::nameShown()
{
    // Only the view shown answers to the name: a reader looking for it finds that one.
    const bool details = showsDetails();
    m_list->setAccessibleName(details ? QString() : m_name);
    if (m_details)
        m_details->setAccessibleName(details ? m_name : QString());
}

} // namespace controls
