#pragma once

#include <host/JobReport.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <memory>

class QSocketNotifier;
struct inotify_event;

namespace shell {

class Folder;
class WorkerPool;

// Watches the folders that views watch, with one inotify instance. Adding a watch walks
// to the folder on a worker (the path may be deep or on a hung mount) and adds it through
// /proc/self/fd; events are read on the GUI thread, which never blocks (the descriptor is
// non-blocking), and each folder is told to refresh, which it coalesces. Folders on one
// inode share one watch descriptor. Past the limit of watches, folders wait for one and get
// it when another watch goes; they are named together in one notice. GUI thread only.
class FolderWatch : public QObject {
    Q_OBJECT
public:
    FolderWatch(WorkerPool& pool, std::shared_ptr<ReportRelay> relay, QObject* parent = nullptr);
    ~FolderWatch() override;

    // At most this many watch descriptors at once; -1 for the host's own limit.
    void setLimit(int limit) { m_limit = limit; }

    // Watches root/segments for the folder. A directory missing by the time the watch is
    // placed refreshes the folder, as its going would have.
    void add(Folder* folder, quint64 job, const QByteArray& root,
             const QList<QByteArray>& segments);
    void remove(Folder* folder);
    // Handles a report of a job that add() started; false when it is not one.
    bool handle(const JobReport& report);

private:
    struct Descriptor;
    void readEvents();
    // Hands a rename within a watched directory to its folders (Folder::noteMove).
    void noteMove(const inotify_event& event, const QList<Folder*>& folders);
    void refreshAll();
    void unavailable(Folder* folder, const QString& reason);
    // Past the limit: the folder waits for a watch, and is named in the next notice.
    void overLimit(Folder* folder);
    void sayOverLimit();
    // A watch has gone: the first folders waiting get one, as far as the limit allows.
    void watchWaiting();
    // Removes the unused watch descriptors once no add job is under way.
    void dropUnused();

    WorkerPool& m_pool;
    std::shared_ptr<ReportRelay> m_relay;
    std::shared_ptr<Descriptor> m_descriptor; // co-owned by the add jobs
    QSocketNotifier* m_notifier = nullptr;
    int m_limit = -1;
    QHash<quint64, QPointer<Folder>> m_pending; // add jobs under way
    QHash<int, QList<Folder*>> m_folders;       // watch descriptor -> folders on it
    QHash<Folder*, int> m_descriptors;          // folder -> its watch descriptor
    // Descriptors no folder uses. An add job under way may have been handed one of them
    // (the host gives one descriptor per directory), so they stay until none is under way.
    QSet<int> m_unused;
    QList<QPointer<Folder>> m_waiting; // past the limit, in the order they asked
    QTimer m_notice;                   // gathers the folders one notice names
    bool m_overLimitSaid = false;      // since the last time none was waiting
    bool m_noWatchesSaid = false;      // the host gave no inotify instance: said once
    struct MoveFrom {
        int wd = -1;
        uint32_t cookie = 0;
        QByteArray name;
    };
    MoveFrom m_moveFrom; // the last event, when it was the first half of a move
};

} // namespace shell
