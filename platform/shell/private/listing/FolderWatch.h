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
// it when another watch goes; they are named together in one notice.
// A child watch (Folder::watchSubfolders) watches a child folder's directory for its
// parent's sake: names that come into it or go are told to the parent, which checks the
// child for subfolders again. Those are few (what a view shows) and come second: at most
// maxChildWatches, never past the limit, and one the host refuses is quietly not placed.
// GUI thread only.
class FolderWatch : public QObject {
    Q_OBJECT
public:
    FolderWatch(WorkerPool& pool, std::shared_ptr<ReportRelay> relay, QObject* parent = nullptr);
    ~FolderWatch() override;

    // At most this many folders watched at once; -1 for the host's own limit. Child
    // watches take only what room the folders leave.
    void setLimit(int limit) { m_limit = limit; }

    // Watches root/segments for the folder. A directory missing by the time the watch is
    // placed refreshes the folder, as its going would have.
    void add(Folder* folder, quint64 job, const QByteArray& root,
             const QList<QByteArray>& segments);
    // Removes the folder's watch and its child watches.
    void remove(Folder* folder);
    static constexpr int maxChildWatches = 512;
    // Watches root/segments, the directory of the parent's child childId, for the parent.
    void addChildWatch(Folder* parent, const QByteArray& childId, quint64 job,
                       const QByteArray& root, const QList<QByteArray>& segments);
    void removeChildWatch(Folder* parent, const QByteArray& childId);
    // Handles a report of a job that add() started; false when it is not one.
    bool handle(const JobReport& report);

private:
    struct Descriptor;
    // Adds a watch of root/segments on a worker; its report comes to handle() with job.
    void startAdd(quint64 job, const QByteArray& root, const QList<QByteArray>& segments);
    void readEvents();
    // Tells a child watch's parent about an event in the child's directory.
    void tellParents(const inotify_event& event);
    // Forgets the child watches on a descriptor that the host has dropped.
    void childWatchesGone(int wd);
    bool isUsed(int wd) const;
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
    struct ChildWatch {
        QPointer<Folder> parent;       // null once no longer wanted
        const Folder* owner = nullptr; // the parent, to compare while it is being destroyed
        QByteArray id;
    };
    using ChildKey = std::pair<const Folder*, QByteArray>;
    QHash<quint64, ChildWatch> m_childPending;    // child watch add jobs under way
    QHash<int, QList<ChildWatch>> m_childWatches; // watch descriptor -> child watches on it
    QHash<ChildKey, int> m_childDescriptors;      // parent and child id -> watch descriptor
    QList<QPointer<Folder>> m_waiting;            // past the limit, in the order they asked
    QTimer m_notice;                              // gathers the folders one notice names
    bool m_overLimitSaid = false;                 // since the last time none was waiting
    bool m_noWatchesSaid = false;                 // the host gave no inotify instance: said once
    struct MoveFrom {
        int wd = -1;
        uint32_t cookie = 0;
        QByteArray name;
    };
    MoveFrom m_moveFrom; // the last event, when it was the first half of a move
};

} // namespace shell
