#include <listing/FolderCache.h>

#include <host/WorkerPool.h>
#include <shell/Folder.h>

namespace shell {

FolderCache::FolderCache(WorkerPool& pool, std::shared_ptr<ReportRelay> relay)
    : m_pool(pool), m_relay(std::move(relay))
{
}

std::shared_ptr<Folder> FolderCache::find(const ItemIdList& list) const
{
    return m_folders.value(list).lock();
}

void FolderCache::insert(const std::shared_ptr<Folder>& folder)
{
    m_folders.insert(folder->idList(), folder);
}

void FolderCache::forget(const ItemIdList& list)
{
    m_folders.remove(list);
}

QList<std::shared_ptr<Folder>> FolderCache::folders() const
{
    QList<std::shared_ptr<Folder>> alive;
    for (const std::weak_ptr<Folder>& entry : m_folders) {
        if (auto folder = entry.lock())
            alive.append(std::move(folder));
    }
    return alive;
}

void FolderCache::start(Folder* folder, ListRequest request)
{
    request.afterFirstBatch = m_firstBatchHook;
    request.maxEntries = m_entryLimit > 0 ? m_entryLimit : maxListingEntries;
    m_jobs.insert(request.job, folder);
    m_pool.run([request = std::move(request), relay = m_relay]() mutable {
        FolderLister(request, *relay).run();
    });
}

void FolderCache::finish(quint64 job)
{
    m_jobs.remove(job);
}

// Goes from the job to the folder's list and from there to the weak entry, because only that
// yields a shared pointer that keeps the folder alive for the caller.
std::shared_ptr<Folder> FolderCache::folderOf(quint64 job) const
{
    const QPointer<Folder> folder = m_jobs.value(job);
    return folder ? find(folder->idList()) : nullptr;
}

void FolderCache::cancelAll()
{
    const QList<QPointer<Folder>> running = m_jobs.values(); // cancelling edits m_jobs
    for (const QPointer<Folder>& folder : running) {
        if (folder)
            folder->cancelJob();
    }
}

} // namespace shell
