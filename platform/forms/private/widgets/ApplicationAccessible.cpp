#include <widgets/ApplicationAccessible.h>

#include <widgets/FormWindow.h>

#include <QAccessibleWidget>
#include <QApplication>
#include <QWindow>

namespace forms {

namespace {

QList<QAccessibleInterface*> topLevelInterfaces()
{
    QList<QAccessibleInterface*> found;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || window->type() == Qt::Desktop)
            continue;
        if (QAccessibleInterface* root = window->accessibleRoot())
            found << root;
    }
    return found;
}

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    Q_UNUSED(className);
    if (object && object == QCoreApplication::instance())
        return new ApplicationAccessible(object);
    if (auto* window = dynamic_cast<FormWindow*>(object))
        return new QAccessibleWidget(window, QAccessible::Window);
    return nullptr;
}

} // namespace

void ApplicationAccessible::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
    // An interface Qt made for the application before (the accessibility bridge asks for it
    // at start) is let go, so that the next question gets this one.
    if (QCoreApplication::instance()) {
        if (QAccessibleInterface* old =
                QAccessible::queryAccessibleInterface(QCoreApplication::instance());
            old && !dynamic_cast<ApplicationAccessible*>(old))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
    }
}

ApplicationAccessible::ApplicationAccessible(QObject* application) : QAccessibleObject(application)
{
}

QAccessibleInterface* ApplicationAccessible::child(int index) const
{
    const QList<QAccessibleInterface*> children = topLevelInterfaces();
    return index >= 0 && index < children.size() ? children.at(index) : nullptr;
}

int ApplicationAccessible::childCount() const
{
    return int(topLevelInterfaces().size());
}

int ApplicationAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return int(topLevelInterfaces().indexOf(const_cast<QAccessibleInterface*>(child)));
}

QAccessibleInterface* ApplicationAccessible::focusChild() const
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return QAccessible::queryAccessibleInterface(popup);
    QWindow* focused = QGuiApplication::focusWindow();
    return focused ? focused->accessibleRoot() : nullptr;
}

QString ApplicationAccessible::text(QAccessible::Text type) const
{
    switch (type) {
    case QAccessible::Name:
        return QGuiApplication::applicationName();
    case QAccessible::Description:
        return QGuiApplication::applicationFilePath();
    default:
        return {};
    }
}

} // namespace forms
