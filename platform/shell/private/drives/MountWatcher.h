#pragma once

#include <QObject>

class QSocketNotifier;

namespace shell {

// Tells when the host's mount table changes (a mount comes or goes), by polling
// /proc/self/mountinfo for its priority event. Changes that come together between two
// turns of the event loop are told once. Media changes in a drive that nothing mounts do
// not change the table (ask hasMedium). Lives on the thread that made it (GUI thread).
class MountWatcher : public QObject {
    Q_OBJECT
public:
    // Throws ShellError when the mount table cannot be opened.
    explicit MountWatcher(QObject* parent = nullptr);
    ~MountWatcher() override;

signals:
    void mountsChanged();

private:
    int m_fd = -1;                         // /proc/self/mountinfo, open while this lives
    QSocketNotifier* m_notifier = nullptr; // owned; deleted before m_fd is closed
};

} // namespace shell
