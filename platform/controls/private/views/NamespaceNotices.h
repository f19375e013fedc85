#pragma once

#include <QObject>
#include <QPointer>

namespace shell {
class Namespace;
}

namespace controls {

// Tells the user what the namespace finds out in the background, when no view asked for it:
// that the host's drives could not be read again after a change of the mount table, that
// the home or desktop directory or a described path did not answer at start-up, or
// that a shown folder cannot be watched. Each goes to the application's report. GUI
// thread only.
class NamespaceNotices : public QObject {
    Q_OBJECT
public:
    // Listens to the process's namespace, following it when it has been replaced since the
    // last call. Every shell component calls it each time it is built, so a program with
    // any of them hears these notices.
    static void follow();

    // A folder a view shows cannot be watched (the host's watch limit is reached, say). Said
    // once per namespace followed: past the limit every further folder would say the same,
    // and a box for each folder the user opens would stand in the way.
    static void watchUnavailable(const QString& message);

private:
    explicit NamespaceNotices(QObject* parent);
    static NamespaceNotices& instance();
    void report(const QString& message);

    QPointer<shell::Namespace> m_followed; // GUI thread only
    bool m_watchNoticeShown = false;       // GUI thread only
};

} // namespace controls
