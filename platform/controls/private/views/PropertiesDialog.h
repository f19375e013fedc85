#pragma once

#include <shell/ItemIdList.h>

#include <QDialog>
#include <QTimer>
#include <memory>

class QLabel;

namespace controls {

// The read-only properties of one item on a disk: name, type, location, size, the times of
// its last change and access, owner and permissions. What the host knows is read on a
// worker; a folder's size is counted there too and shown as it grows, every 200 ms, until
// the count is done or the dialog closes (which stops it). Never waits on the host. GUI
// thread only; the workers share only the count's plain state.
class PropertiesDialog : public QDialog {
    Q_OBJECT
public:
    // Opens the dialog for the item (not modal; it deletes itself when closed). Throws
    // shell::ShellError for an item with no host path.
    static PropertiesDialog* showFor(const shell::ItemIdList& item, QWidget* parent);
    ~PropertiesDialog() override;

    struct Count;

private:
    PropertiesDialog(const shell::ItemIdList& item, const QByteArray& hostPath, QWidget* parent);
    QLabel* addRow(const QString& label, const QString& objectName);
    void showCount();

    std::shared_ptr<Count> m_count; // shared with the counting worker
    QLabel* m_size;
    QLabel* m_type;
    QLabel* m_modified;
    QLabel* m_accessed;
    QLabel* m_owner;
    QLabel* m_permissions;
    QTimer m_timer;
};

} // namespace controls
