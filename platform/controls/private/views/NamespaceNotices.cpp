#include <views/NamespaceNotices.h>

#include <forms/Guard.h>
#include <shell/Namespace.h>

#include <QCoreApplication>
#include <QTimer>

namespace controls {

NamespaceNotices& NamespaceNotices::instance()
{
    // Owned by the application object, and made again for a later one.
    static QPointer<NamespaceNotices> notices;
    if (!notices)
        notices = new NamespaceNotices(QCoreApplication::instance());
    return *notices;
}

void NamespaceNotices::follow()
{
    NamespaceNotices& notices = instance();
    shell::Namespace& space = shell::Namespace::instance();
    if (notices.m_followed == &space)
        return;
    notices.m_followed = &space;
    notices.m_watchNoticeShown = false; // a new namespace has watches of its own
    connect(&space, &shell::Namespace::drivesUnreadable, &notices, &NamespaceNotices::report);
    connect(&space, &shell::Namespace::userDirectoriesUnreadable, &notices,
            &NamespaceNotices::report);
    connect(&space, &shell::Namespace::describedPathsUnanswered, &notices,
            &NamespaceNotices::report);
    connect(&space, &shell::Namespace::verbFailedLate, &notices, &NamespaceNotices::report);
}

void NamespaceNotices::watchUnavailable(const QString& message)
{
    NamespaceNotices& notices = instance();
    if (notices.m_watchNoticeShown)
        return;
    notices.m_watchNoticeShown = true;
    notices.report(message);
}

NamespaceNotices::NamespaceNotices(QObject* parent) : QObject(parent)
{
}

void NamespaceNotices::report(const QString& message)
{
    // Shown from the event loop, not from inside the namespace's own signal, so that its
    // state is whole while the box waits for the user.
    QTimer::singleShot(0, this, [message] { forms::reportMessage(message); });
}

} // namespace controls
