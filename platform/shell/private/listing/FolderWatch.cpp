#include <listing/FolderWatch.h>

#include <host/HostDirectory.h>
#include <host/WorkerPool.h>
#include <shell/Folder.h>
#include <shell/ShellError.h>

#include <QSocketNotifier>
#include <cerrno>
#include <sys/inotify.h>

namespace shell {

namespace {

constexpr uint32_t watchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                               IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

// The inotify descriptor, closed when the namespace and every add job are done with it.
struct FolderWatch::Descriptor {
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

FolderWatch::FolderWatch(WorkerPool& pool, std::shared_ptr<ReportRelay> relay, QObject* parent)
    : QObject(parent), m_pool(pool), m_relay(std::move(relay)),
      m_descriptor(std::make_shared<Descriptor>())
{
    if (m_descriptor->fd >= 0) {
        m_notifier = new QSocketNotifier(m_descriptor->fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatch::readEvents);
    }
    // The folders a view shows come in a burst (a tree node's children): one notice for all.
    m_notice.setSingleShot(true);
    m_notice.setInterval(250);
    connect(&m_notice, &QTimer::timeout, this, &FolderWatch::sayOverLimit);
}

FolderWatch::~FolderWatch()
{
    delete m_notifier;
}

void FolderWatch::unavailable(Folder* folder, const QString& reason)
{
    if (folder->m_watchUnavailableSaid)
        return;
    // The notice is for a folder that is shown but not kept up to date: one that cannot be
    // listed either (access denied to both) says so through its listing alone.
    if (folder->state() == Folder::State::Failed) {
        folder->m_rewatchAfterFailure = true;
        return;
    }
    folder->m_watchNotice =
        QStringLiteral("\"%1\" is not refreshed automatically: %2. Refresh it by hand.")
            .arg(folder->parsingName(), reason);
    if (folder->state() == Folder::State::Listed)
        folder->sayWatchNotice();
}

void FolderWatch::overLimit(Folder* folder)
{
    if (!m_waiting.contains(folder))
        m_waiting.append(folder);
    if (!m_overLimitSaid && !m_notice.isActive())
        m_notice.start();
}

void FolderWatch::sayOverLimit()
{
    QStringList names;
    Folder* teller = nullptr;
    for (const QPointer<Folder>& folder : std::as_const(m_waiting)) {
        if (!folder || !folder->isWatched())
            continue;
        if (!teller)
            teller = folder;
        folder->m_watchUnavailableSaid = true;
        names << u'"' + folder->parsingName() + u'"';
    }
    if (!teller)
        return;
    m_overLimitSaid = true;
    const qsizetype count = names.size();
    QString message;
    if (count == 1) {
        message = QStringLiteral("%1 is not refreshed automatically: no more folders can be "
                                 "watched at once. Refresh it by hand for now; it is watched "
                                 "again once other folders are closed.")
                      .arg(names.first());
    } else {
        constexpr qsizetype named = 5;
        const bool all = count <= named;
        if (!all)
            names.resize(named);
        const QString last = names.takeLast();
        message = QStringLiteral("%1 folders are not refreshed automatically, %2 %3 and %4: no "
                                 "more folders can be watched at once. Refresh them by hand for "
                                 "now; they are watched again once other folders are closed.")
                      .arg(count)
                      .arg(all ? QStringLiteral("namely") : QStringLiteral("among them"),
                           names.join(QStringLiteral(", ")), last);
    }
    emit teller->watchUnavailable(message);
}

void FolderWatch::watchWaiting()
{
    while (!m_waiting.isEmpty()) {
        if (m_limit >= 0 && m_descriptors.size() + m_pending.size() >= m_limit)
            return;
        const QPointer<Folder> folder = m_waiting.takeFirst();
        if (folder && folder->isWatched() && !m_descriptors.contains(folder)) {
            folder->startWatch();
            // The host's limit is known only by asking: one at a time, each watch that goes.
            if (m_limit < 0)
                break;
        }
    }
    if (m_waiting.isEmpty())
        m_overLimitSaid = false;
}

void FolderWatch::add(Folder* folder, quint64 job, const QByteArray& root,
                      const QList<QByteArray>& segments)
{
    if (m_descriptor->fd < 0) {
        // Nothing at all is watched: one notice, about the system rather than a folder.
        if (m_noWatchesSaid || folder->m_watchUnavailableSaid)
            return;
        m_noWatchesSaid = true;
        const QString why = m_descriptor->error == EMFILE || m_descriptor->error == ENFILE
                                ? QStringLiteral("the system allows this program no more file "
                                                 "watches (its inotify instances, or the open "
                                                 "files they need, are used up)")
                                : QStringLiteral("the system gives this program no file "
                                                 "watches: ") +
                                      ShellError::reasonOf(m_descriptor->error);
        folder->m_watchNotice = QStringLiteral("No folder is refreshed automatically: %1. "
                                               "Refresh folders by hand to see changes.")
                                    .arg(why);
        if (folder->state() == Folder::State::Listed)
            folder->sayWatchNotice();
        return;
    }
    if (m_limit >= 0 && m_descriptors.size() + m_pending.size() >= m_limit) {
        overLimit(folder);
        return;
    }
    m_pending.insert(job, folder);
    startAdd(job, root, segments);
}

void FolderWatch::addChildWatch(Folder* parent, const QByteArray& childId, quint64 job,
                                const QByteArray& root, const QList<QByteArray>& segments)
{
    if (m_descriptor->fd < 0)
        return;
    const qsizetype children = m_childDescriptors.size() + m_childPending.size();
    if (children >= maxChildWatches ||
        (m_limit >= 0 && m_descriptors.size() + m_pending.size() + children >= m_limit))
        return;
    m_childPending.insert(job, {parent, parent, childId});
    startAdd(job, root, segments);
}

void FolderWatch::removeChildWatch(Folder* parent, const QByteArray& childId)
{
    for (ChildWatch& pending : m_childPending) {
        if (pending.owner == parent && pending.id == childId)
            pending.parent = nullptr;
    }
    const auto found = m_childDescriptors.find({parent, childId});
    if (found == m_childDescriptors.end())
        return;
    const int wd = *found;
    m_childDescriptors.erase(found);
    QList<ChildWatch>& watches = m_childWatches[wd];
    watches.removeIf(
        [&](const ChildWatch& watch) { return watch.owner == parent && watch.id == childId; });
    if (watches.isEmpty()) {
        m_childWatches.remove(wd);
        if (!isUsed(wd)) {
            m_unused.insert(wd);
            dropUnused();
            watchWaiting();
        }
    }
}

bool FolderWatch::isUsed(int wd) const
{
    return m_folders.contains(wd) || m_childWatches.contains(wd);
}

void FolderWatch::startAdd(quint64 job, const QByteArray& root, const QList<QByteArray>& segments)
{
    m_pool.run([job, root, segments, descriptor = m_descriptor, relay = m_relay] {
        JobReport report;
        report.job = job;
        const HostDirectory directory = HostDirectory::open(root, segments);
        int wd = -1;
        if (directory.isOpen()) {
            const QByteArray path = "/proc/self/fd/" + QByteArray::number(directory.fd());
            wd = inotify_add_watch(descriptor->fd, path.constData(), watchMask);
        }
        report.kind = wd >= 0 ? JobReport::Kind::Watched : JobReport::Kind::WatchFailed;
        report.value = wd >= 0 ? wd : (directory.isOpen() ? errno : directory.error());
        emit relay->report(report);
    });
}

bool FolderWatch::handle(const JobReport& report)
{
    if (const auto child = m_childPending.find(report.job); child != m_childPending.end()) {
        const ChildWatch watch = *child;
        m_childPending.erase(child);
        const ChildKey key{watch.owner, watch.id};
        if (report.kind == JobReport::Kind::Watched) {
            if (watch.parent && !m_childDescriptors.contains(key)) {
                m_childWatches[report.value].append(watch);
                m_childDescriptors.insert(key, report.value);
                // What came between the last check and the watch would be missed otherwise.
                watch.parent->checkWhenWatched(watch.id);
            } else if (!isUsed(report.value)) {
                m_unused.insert(report.value);
            }
        }
        // A child watch refused (no more watches, access denied, the folder gone) is quietly
        // not placed: the child is checked again when the user goes to it.
        dropUnused();
        return true;
    }
    const auto pending = m_pending.find(report.job);
    if (pending == m_pending.end())
        return false;
    Folder* folder = pending->data();
    m_pending.erase(pending);
    const bool wanted = folder && folder->isWatched() && !m_descriptors.contains(folder);
    if (report.kind == JobReport::Kind::Watched) {
        if (wanted) {
            m_folders[report.value].append(folder);
            m_descriptors.insert(folder, report.value);
            // What changed between the listing and the watch would be missed otherwise.
            if (folder->state() == Folder::State::Listed)
                folder->scheduleRefresh();
        } else if (!isUsed(report.value)) {
            m_unused.insert(report.value);
        }
    } else if (wanted && report.value == ENOSPC) {
        overLimit(folder);
    } else if (wanted && (report.value == ENOENT || report.value == ENOTDIR)) {
        // The directory went before its watch could be placed: the folder learns it as it
        // would have through the watch, by listing again. A folder fails then; the desktop
        // finds its directory missing and watches the one it would be made in.
        folder->scheduleRefresh();
    } else if (wanted && (report.value == EACCES || report.value == EPERM) &&
               folder->state() == Folder::State::Listed && !folder->m_watchRetried) {
        // Refused while the folder could not be read, answered once it has been listed
        // (its modes changed meanwhile): it may be watched now.
        folder->m_watchRetried = true;
        folder->rewatch();
    } else if (wanted) {
        unavailable(folder, ShellError::reasonOf(report.value));
    }
    dropUnused();
    return true;
}

void FolderWatch::dropUnused()
{
    if (!m_pending.isEmpty() || !m_childPending.isEmpty())
        return;
    for (const int wd : std::as_const(m_unused)) {
        if (!isUsed(wd))
            inotify_rm_watch(m_descriptor->fd, wd);
    }
    m_unused.clear();
}

void FolderWatch::remove(Folder* folder)
{
    QList<QByteArray> children;
    for (auto it = m_childDescriptors.cbegin(); it != m_childDescriptors.cend(); ++it) {
        if (it.key().first == folder)
            children.append(it.key().second);
    }
    for (const QByteArray& id : std::as_const(children))
        removeChildWatch(folder, id);
    for (ChildWatch& pending : m_childPending) {
        if (pending.owner == folder)
            pending.parent = nullptr;
    }
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (*it == folder)
            *it = nullptr;
    }
    if (m_waiting.removeAll(folder) > 0 && m_waiting.isEmpty())
        m_overLimitSaid = false;
    const auto found = m_descriptors.find(folder);
    if (found == m_descriptors.end())
        return;
    const int wd = *found;
    m_descriptors.erase(found);
    QList<Folder*>& folders = m_folders[wd];
    folders.removeAll(folder);
    if (folders.isEmpty()) {
        m_folders.remove(wd);
        if (!isUsed(wd))
            m_unused.insert(wd);
        dropUnused();
        watchWaiting();
    }
}

void FolderWatch::refreshAll()
{
    for (auto it = m_descriptors.cbegin(); it != m_descriptors.cend(); ++it)
        it.key()->scheduleRefresh();
    for (const QList<ChildWatch>& watches : std::as_const(m_childWatches)) {
        for (const ChildWatch& watch : watches) {
            if (watch.parent)
                watch.parent->checkSubfoldersAgain({watch.id});
        }
    }
}

void FolderWatch::tellParents(const inotify_event& event)
{
    const auto found = m_childWatches.constFind(event.wd);
    if (found == m_childWatches.cend() || event.len == 0)
        return;
    const bool arrived = event.mask & (IN_CREATE | IN_MOVED_TO);
    if (!arrived && !(event.mask & (IN_DELETE | IN_MOVED_FROM)))
        return;
    const QByteArray name(event.name);
    const QList<ChildWatch> watches = *found; // a parent told may drop its watch
    for (const ChildWatch& watch : watches) {
        if (watch.parent)
            watch.parent->childContentsChanged(watch.id, name, arrived, event.mask & IN_ISDIR);
    }
}

void FolderWatch::childWatchesGone(int wd)
{
    for (const ChildWatch& watch : m_childWatches.take(wd))
        m_childDescriptors.remove({watch.owner, watch.id});
}

void FolderWatch::noteMove(const inotify_event& event, const QList<Folder*>& folders)
{
    // The host tells a rename within one directory as a pair of events with one cookie, one
    // after the other among that directory's events.
    const QByteArray name = event.len > 0 ? QByteArray(event.name) : QByteArray();
    if (event.mask & IN_MOVED_FROM) {
        m_moveFrom = {event.wd, event.cookie, name};
        return;
    }
    if (event.wd != m_moveFrom.wd)
        return;
    if ((event.mask & IN_MOVED_TO) && m_moveFrom.cookie == event.cookie &&
        !m_moveFrom.name.isEmpty() && !name.isEmpty()) {
        for (Folder* folder : folders)
            folder->noteMove(m_moveFrom.name, name);
    }
    m_moveFrom = {};
}

void FolderWatch::readEvents()
{
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(m_descriptor->fd, buffer, sizeof buffer);
        if (n <= 0)
            return;
        for (ssize_t offset = 0; offset < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                refreshAll();
                continue;
            }
            const QList<Folder*> folders = m_folders.value(event->wd);
            noteMove(*event, folders);
            tellParents(*event);
            // A child folder's modes changed: whether the user may open it is checked again.
            const bool childModes =
                (event->mask & (IN_ATTRIB | IN_ISDIR)) == (IN_ATTRIB | IN_ISDIR) && event->len > 0;
            for (Folder* folder : folders) {
                if (childModes)
                    folder->childModesChanged(QByteArray(event->name));
                // A directory moved within a watched folder: that folder's refresh tells the
                // views the rename (or the removal), and they follow it to its new place; a
                // listing of the old path would only fail and drop what they show meanwhile.
                if ((event->mask & IN_MOVE_SELF) && folder->parentIsWatched())
                    continue;
                folder->scheduleRefresh();
            }
            if (event->mask & IN_IGNORED) {
                // The directory is gone (or unmounted): the watch is over.
                m_folders.remove(event->wd);
                m_unused.remove(event->wd);
                for (Folder* folder : folders)
                    m_descriptors.remove(folder);
                childWatchesGone(event->wd);
                watchWaiting();
            }
        }
    }
}

} // namespace shell
