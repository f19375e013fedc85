#pragma once

#include <QObject>

class QSocketNotifier;

namespace shell {

// Tells when the host's mount table changes (a mount comes or goes), by polling
// /proc/self/mountinfo for its priority event. GUI thread only.
class MountWatcher : public QObject {
    Q_OBJECT
public:
    explicit MountWatcher(QObject* parent = nullptr);
    ~MountWatcher() override;

signals:
    void mountsChanged();

private:
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace shell
