#pragma once

#include <QObject>
#include <QPointer>

namespace shell {
class Namespace;
}

namespace controls {

// Tells the user what the namespace finds out in the background, when no view asked for it:
// that the host's drives could not be read again after a change of the mount table. Each
// message goes once to the application's report. GUI thread only.
class NamespaceNotices : public QObject {
    Q_OBJECT
public:
    // Listens to the process's namespace, following it when it has been replaced since the
    // last call. The shell tree view calls it each time it is built.
    static void follow();

private:
    explicit NamespaceNotices(QObject* parent);
    void report(const QString& message);

    QPointer<shell::Namespace> m_followed; // GUI thread only
};

} // namespace controls
