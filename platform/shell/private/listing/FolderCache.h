#pragma once

#include <listing/FolderLister.h>
#include <shell/ItemIdList.h>

#include <QHash>
#include <QPointer>
#include <functional>
#include <memory>

namespace shell {

class Folder;
class ReportRelay;
class WorkerPool;

// The namespace's folder objects and the listing jobs under way: one Folder per identifier
// list while any view holds it (a weak cache), and which folder each job reports to. Runs
// the jobs on the namespace's workers. Private to the shell layer. GUI thread only.
class FolderCache {
public:
    FolderCache(WorkerPool& pool, std::shared_ptr<ReportRelay> relay);
    FolderCache(const FolderCache&) = delete;
    FolderCache& operator=(const FolderCache&) = delete;

    std::shared_ptr<Folder> find(const ItemIdList& list) const;
    void insert(const std::shared_ptr<Folder>& folder);
    // A folder's entry expires with it: called as it goes.
    void forget(const ItemIdList& list);
    // Every folder that lives now.
    QList<std::shared_ptr<Folder>> folders() const;

    // A number no other job of the namespace has had (the watch's jobs draw from it too).
    quint64 newJob() { return m_nextJob++; }
    // Runs the request on a worker; its reports go to the folder until finish(request.job).
    void start(Folder* folder, ListRequest request);
    void finish(quint64 job);
    // The folder a report of a job under way is for, held while it applies it; nothing for
    // a stale report (the job was cancelled or finished).
    std::shared_ptr<Folder> folderOf(quint64 job) const;
    // Cancels every job under way.
    void cancelAll();
    // Tests only: runs on the worker right after the first batch of every listing.
    void setFirstBatchHook(std::function<void()> hook) { m_firstBatchHook = std::move(hook); }
    // Tests only: the most children a listing holds (0: maxListingEntries).
    void setEntryLimit(qsizetype limit) { m_entryLimit = limit; }

private:
    WorkerPool& m_pool;
    std::shared_ptr<ReportRelay> m_relay;
    QHash<ItemIdList, std::weak_ptr<Folder>> m_folders;
    QHash<quint64, QPointer<Folder>> m_jobs;
    quint64 m_nextJob = 1;
    std::function<void()> m_firstBatchHook;
    qsizetype m_entryLimit = 0;
};

} // namespace shell
