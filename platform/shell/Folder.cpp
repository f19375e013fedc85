#include <shell/Folder.h>

#include <listing/FolderCache.h>
#include <listing/FolderLister.h>
#include <listing/FolderWatch.h>
#include <names/NamespaceMap.h>
#include <shell/Namespace.h>
#include <shell/PoolWork.h>

#include <QSet>
#include <QThreadPool>

namespace shell {

namespace {

// The icon names kept: a few screens of the largest view.
constexpr qsizetype iconNamesKept = 4096;
// A storm of host changes yields at most one re-list per folder per interval.
constexpr auto coalescingInterval = std::chrono::milliseconds(200);
// A check of subfolders running this long when a refresh cancels it is taken to hang on
// one of them, and is not restarted by the refresh.
constexpr auto settleStallAfter = std::chrono::milliseconds(1000);
// A listing that takes longer is shown as being read.
constexpr auto slowAfter = std::chrono::milliseconds(500);

} // namespace

Folder::Folder(Namespace& space, ItemIdList idList)
    : m_namespace(&space), m_idList(std::move(idList)), m_iconNames(iconNamesKept)
{
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(coalescingInterval);
    connect(&m_refreshTimer, &QTimer::timeout, this, &Folder::refresh);
    m_delayTimer.setInterval(slowAfter);
    connect(&m_delayTimer, &QTimer::timeout, this, &Folder::checkDelay);
    m_recheckTimer.setSingleShot(true);
    m_recheckTimer.setInterval(coalescingInterval);
    connect(&m_recheckTimer, &QTimer::timeout, this, &Folder::recheckSubfolders);
}

Folder::~Folder()
{
    blockSignals(true); // whoever listened may be going too
    cancelJob();
    releaseIndexes();
    releaseChildren(std::move(m_children));
    if (!m_namespace)
        return;
    if (m_watchCount > 0 || !m_childWatchCount.isEmpty())
        m_namespace->folderWatch().remove(this);
    // The cache's entry for this list has expired with this object.
    m_namespace->folderCache().forget(m_idList);
}

QString Folder::parsingName() const
{
    if (!m_namespace)
        return {};
    return m_namespace->displayName(m_idList, DisplayNameFlag::ForParsing);
}

// Builds the table in one pass at the first lookup after a change, so a listing that arrives in
// many batches costs no hashing until somebody asks for an index.
qsizetype Folder::indexOf(QByteArrayView childId) const
{
    if (!m_indexesValid) {
        m_indexes.clear();
        m_indexes.reserve(m_children.size());
        for (qsizetype i = 0; i < m_children.size(); ++i)
            m_indexes.insert(m_children.at(i).id(), i);
        m_indexesValid = true;
    }
    return m_indexes.value(childId, -1);
}

void Folder::populate()
{
    if (m_state == State::NotListed || m_state == State::Failed)
        startJob(Job::List);
}

void Folder::refresh()
{
    if (m_state == State::NotListed)
        return populate();
    // Cut short after 1200 ms, the check counts as stalled and finishJob() leaves it alone after
    // the refresh; after 300 ms it does not, and finishJob() starts it again for the folders still
    // unsettled.
    if (m_job == Job::Settle) {
        // Checking subfolders can hang on one of them (a dead mount); the refresh must
        // not wait for it. It is not restarted by itself, only by settleSubfolders().
        m_settleStalled = m_settleClock.elapsed() > settleStallAfter.count();
        cancelJob();
    }
    // The running job may have read past the entry that changed, so one more refresh follows it.
    // However many requests come meanwhile, they fold into this one flag, which finishJob() takes
    // up.
    if (m_job != Job::None) {
        m_refreshPending = true;
        return;
    }
    // A failed folder has no children to compare with, so it is listed from the start.
    startJob(m_state == State::Failed ? Job::List : Job::Refresh);
}

// The wish is kept for the folder's lifetime. A listing still under way reads the shared flag when
// it has all children and goes on to the check in the same job; after a refresh finishJob() starts
// the check.
void Folder::settleSubfolders()
{
    m_settleWanted = true;
    m_settleStalled = false;
    if (m_settleFlag)
        *m_settleFlag = true;
    if (m_state == State::Listed && m_job == Job::None && needsSettling())
        startJob(Job::Settle);
}

void Folder::checkSubfoldersAgain(const QList<QByteArray>& childIds)
{
    if (childIds.isEmpty())
        return;
    for (const QByteArray& id : childIds)
        m_recheck.insert(id);
    m_recheckRestarts = true;
    if (!m_recheckTimer.isActive())
        m_recheckTimer.start();
}

void Folder::checkWhenWatched(const QByteArray& childId)
{
    m_recheck.insert(childId);
    if (!m_recheckTimer.isActive())
        m_recheckTimer.start();
}

void Folder::childModesChanged(const QByteArray& childId)
{
    if (m_settleWanted)
        checkSubfoldersAgain({childId});
}

void Folder::recheckSubfolders()
{
    if (m_recheck.isEmpty())
        return;
    m_settleWanted = true;
    m_settleStalled = false;
    if (m_settleFlag)
        *m_settleFlag = true;
    // A listing or refresh under way is let finish; the check follows it (finishJob).
    if (m_state != State::Listed)
        return;
    // A check under way may have looked into a child before it changed: it starts again,
    // with the children it has not settled yet. A child only newly watched waits for it.
    if (m_job == Job::Settle && std::exchange(m_recheckRestarts, false))
        cancelJob();
    if (m_job != Job::None)
        return;
    unsettleRechecks();
    if (needsSettling())
        startJob(Job::Settle);
}

void Folder::unsettleRechecks()
{
    m_recheckRestarts = false;
    for (const QByteArray& id : std::exchange(m_recheck, {})) {
        const qsizetype index = indexOf(id);
        if (index < 0)
            continue;
        ChildItem item = m_children.at(index);
        const Attributes attributes = item.attributes();
        if (!attributes.testFlag(Attribute::Folder) ||
            !attributes.testFlag(Attribute::SubfoldersSettled))
            continue;
        item.setAttribute(Attribute::SubfoldersSettled, false);
        replaceChild(index, item);
    }
}

void Folder::childContentsChanged(const QByteArray& childId, const QByteArray& name, bool arrived,
                                  bool isDirectory)
{
    // A hidden folder earns its parent no expand arrow.
    if (name.startsWith('.'))
        return;
    if (!isDirectory) {
        // A symbolic link to a folder counts as a subfolder, and the host does not say whether
        // a name that is no directory is such a link: it can only give an arrow that is
        // missing, or take one that is shown.
        const qsizetype index = indexOf(childId);
        if (index < 0 ||
            arrived == m_children.at(index).attributes().testFlag(Attribute::HasSubfolders))
            return;
    }
    checkSubfoldersAgain({childId});
}

Folder::WatchToken Folder::watchSubfolders(const QByteArray& childId)
{
    if (++m_childWatchCount[childId] == 1)
        startChildWatch(childId);
    QPointer<Folder> self(this);
    return WatchToken(static_cast<void*>(this), [self, childId](void*) {
        if (self)
            self->unwatchSubfolders(childId);
    });
}

void Folder::startChildWatch(const QByteArray& childId)
{
    if (!m_namespace)
        return;
    const NamespaceMap& map = m_namespace->map();
    const auto location = map.locate(m_idList.child(childId));
    const auto root = location ? map.rootDirectory(*location) : std::nullopt;
    if (root && !root->isEmpty())
        m_namespace->folderWatch().addChildWatch(this, childId, m_namespace->folderCache().newJob(),
                                                 *root, location->segments);
}

void Folder::unwatchSubfolders(const QByteArray& childId)
{
    const auto count = m_childWatchCount.find(childId);
    if (count == m_childWatchCount.end() || --*count > 0)
        return;
    m_childWatchCount.erase(count);
    if (m_namespace)
        m_namespace->folderWatch().removeChildWatch(this, childId);
}

// Also ends the chain in finishJob(), which runs again after every check: the lister sets
// SubfoldersSettled even on a folder it could not open, so that one is not checked forever.
bool Folder::needsSettling() const
{
    for (const ChildItem& child : m_children) {
        if (child.attributes().testFlag(Attribute::Folder) &&
            !child.attributes().testFlag(Attribute::SubfoldersSettled))
            return true;
    }
    return false;
}

Folder::WatchToken Folder::watch()
{
    if (++m_watchCount == 1)
        startWatch();
    // The token owns nothing: its pointer is never dereferenced, and the deleter runs when the
    // last copy goes. Two watch() calls with one token released leave the count at 1 and the host
    // watch in place.
    QPointer<Folder> self(this);
    return WatchToken(static_cast<void*>(this), [self](void*) {
        if (self)
            self->unwatch();
    });
}

void Folder::startWatch()
{
    if (!m_namespace)
        return;
    const NamespaceMap& map = m_namespace->map();
    const auto location = map.locate(m_idList);
    auto root = location ? map.rootDirectory(*location) : std::nullopt;
    // The desktop's directory may not exist on a host. Until it does, the directory it
    // would be made in is watched instead, so that the listing finds it when it comes.
    const bool optional =
        location && location->root == ItemLocation::Root::Desktop && location->segments.isEmpty();
    if (optional && root && !map.desktopFound()) {
        // "/a/b" gives "/a". For "/b" the slash is at 0 and the result is empty, so nothing is
        // watched rather than the whole root directory.
        const qsizetype slash = root->lastIndexOf('/');
        root = slash > 0 ? root->left(slash) : QByteArray();
    }
    if (root && !root->isEmpty())
        m_namespace->folderWatch().add(this, m_namespace->folderCache().newJob(), *root,
                                       location->segments);
}

void Folder::rewatch()
{
    if (m_watchCount > 0 && m_namespace) {
        m_namespace->folderWatch().remove(this);
        startWatch();
    }
}

void Folder::rootChanged()
{
    rewatch();
    if (m_namespace) {
        for (auto it = m_childWatchCount.cbegin(); it != m_childWatchCount.cend(); ++it) {
            m_namespace->folderWatch().removeChildWatch(this, it.key());
            startChildWatch(it.key());
        }
    }
    // A job under way reads the old directory: its results are dropped with it.
    const bool wasListing = m_state == State::Listing;
    cancelJob();
    m_refreshPending = false;
    if (wasListing) {
        removeChildren(); // the batches the old directory had sent
        populate();
    } else if (m_state != State::NotListed)
        startJob(m_state == State::Failed ? Job::List : Job::Refresh);
}

void Folder::unwatch()
{
    if (--m_watchCount == 0) {
        m_refreshTimer.stop();
        if (m_namespace)
            m_namespace->folderWatch().remove(this);
    }
}

bool Folder::isWatched() const
{
    return m_watchCount > 0;
}

// Later changes do not restart the timer: changes at 0, 50 and 150 ms give one refresh at 200 ms.
// Restarting would put the refresh off for as long as changes kept coming.
void Folder::scheduleRefresh()
{
    if (!m_refreshTimer.isActive())
        m_refreshTimer.start();
}

bool Folder::parentIsWatched() const
{
    if (!m_namespace || m_idList.isDesktop())
        return false;
    const auto parent = m_namespace->folderCache().find(m_idList.parent());
    return parent && parent->isWatched();
}

void Folder::noteMove(const QByteArray& from, const QByteArray& to)
{
    if (from == to)
        return;
    // A chain of moves (a to b, then b to c) is one rename from where the views saw it.
    for (auto it = m_moves.begin(); it != m_moves.end(); ++it) {
        if (it.value() == from)
            it.value() = to;
    }
    m_moves.insert(from, to);
    m_moves.removeIf([](const auto& move) { return move.key() == move.value(); });
}

QList<std::pair<QByteArray, ChildItem>> Folder::takeRenames(QList<QByteArray>& removed,
                                                            ChildItems& added)
{
    QList<std::pair<QByteArray, ChildItem>> renames;
    if (m_moves.isEmpty())
        return renames;
    if (!removed.isEmpty() && !added.isEmpty()) {
        QHash<QByteArrayView, qsizetype> addedAt;
        for (qsizetype i = 0; i < added.size(); ++i)
            addedAt.insert(added[i].id(), i);
        QSet<qsizetype> taken;
        for (const QByteArray& id : std::as_const(removed)) {
            const auto move = m_moves.constFind(id);
            if (move == m_moves.cend())
                continue;
            const qsizetype at = addedAt.value(*move, -1);
            if (at >= 0 && !taken.contains(at)) {
                taken.insert(at);
                renames.append({id, added[at]});
            }
        }
        if (!renames.isEmpty()) {
            QSet<QByteArray> renamedFrom;
            for (const auto& rename : std::as_const(renames))
                renamedFrom.insert(rename.first);
            removed.removeIf([&](const QByteArray& id) { return renamedFrom.contains(id); });
            ChildItems rest;
            for (qsizetype i = 0; i < added.size(); ++i) {
                if (!taken.contains(i))
                    rest.append(added[i]);
            }
            added = std::move(rest);
        }
    }
    // A move seen after this listing read the folder (its old name is still listed) waits
    // for the refresh the watch has asked for; every other one is done with.
    QSet<QByteArrayView> listed;
    for (const ChildItem& child : std::as_const(m_children))
        listed.insert(child.id());
    for (const QByteArray& id : std::as_const(removed))
        listed.remove(id);
    for (const auto& rename : std::as_const(renames))
        listed.remove(rename.first);
    m_moves.removeIf([&](const auto& move) { return !listed.contains(move.key()); });
    return renames;
}

QString Folder::iconName(const ChildItem& child) const
{
    if (!m_namespace)
        return {};
    const QByteArrayView id = child.id();
    // Kept for an item below a root, whose icon follows the id (the name on the host) and
    // the attributes only; a root's (a drive's) follows its description, which changes.
    const bool executable = child.isExecutable();
    if (const IconEntry* kept = m_iconNames.object(QByteArray::fromRawData(id.data(), id.size()));
        kept && kept->attributes == child.attributes() && kept->type == child.type() &&
        kept->executable == executable)
        return kept->name;
    const NamespaceMap& map = m_namespace->map();
    const auto location = map.locate(m_idList.child(id.toByteArray()));
    QString name = location ? map.iconName(*location, child.attributes(), child.type(), executable)
                            : QString();
    if (location && !location->segments.isEmpty())
        m_iconNames.insert(id.toByteArray(),
                           new IconEntry{child.attributes(), child.type(), executable, name});
    return name;
}

// Reads all it needs from the map now, so that the worker never touches the namespace. No job may
// be running, as the members describing it are overwritten. A failure known already travels in the
// request and returns as a Failed report, so callers see one path for all failures.
void Folder::startJob(Job job)
{
    if (!m_namespace)
        return;
    const NamespaceMap& map = m_namespace->map();
    FolderCache& cache = m_namespace->folderCache();
    ListRequest request;
    request.job = cache.newJob();
    request.mode = job == Job::List      ? ListRequest::Mode::List
                   : job == Job::Refresh ? ListRequest::Mode::Refresh
                                         : ListRequest::Mode::Settle;
    const auto location = map.locate(m_idList);
    if (!location) {
        request.failure = QStringLiteral("Cannot open the folder: it no longer exists");
    } else {
        request.pathName = map.displayName(*location, DisplayNameFlag::ForParsing);
        request.virtualItems = map.virtualChildren(*location);
        request.virtualPaths = map.virtualChildDirectories(*location);
        const auto root = map.rootDirectory(*location);
        request.hasDirectory = root && !root->isEmpty();
        if (request.hasDirectory) {
            request.root = *root;
            request.segments = location->segments;
        }
        request.directoryOptional =
            location->root == ItemLocation::Root::Desktop && location->segments.isEmpty();
        const DriveDescription* drive = map.drive(*location);
        if (drive && drive->hostPath.isEmpty())
            request.failure = QStringLiteral("Cannot open \"%1\": there is no medium in the drive")
                                  .arg(request.pathName);
    }
    // Positions in a refresh's or a check's reports count in this snapshot. A listing's count from
    // its own first child.
    if (job != Job::List)
        request.snapshot = m_children;
    request.cancelled = std::make_shared<std::atomic<bool>>(false);
    // Starts at the present, not at zero, so that a host which has had no time to answer is not
    // taken for a hung one.
    request.answered = std::make_shared<std::atomic<qint64>>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    // Null for the other jobs, which makes checkDelay() pass them over: they leave the children on
    // show.
    m_answered = job == Job::List ? request.answered : nullptr;
    request.settle = std::make_shared<std::atomic<bool>>(m_settleWanted);
    m_cancelled = request.cancelled;
    m_settleFlag = request.settle;
    m_job = job;
    m_jobId = request.job;
    // Runs for every job but is read only while m_job is Settle. A listing starts it again at
    // Listed, so its reading time does not count as checking time.
    m_settleClock.start();
    if (job == Job::List) {
        m_state = State::Listing;
        m_errorMessage.clear();
        m_delayTimer.start();
        m_listingClock.start();
    }
    cache.start(this, std::move(request));
}

// Also the common end of jobs that finished or failed. It does not wait for the worker: the flag
// stops further reports, and removing the number makes queued ones stale.
void Folder::cancelJob()
{
    if (m_job == Job::None)
        return;
    *m_cancelled = true;
    if (m_namespace)
        m_namespace->folderCache().finish(m_jobId);
    m_job = Job::None;
    m_jobId = 0;
    m_cancelled.reset();
    m_settleFlag.reset();
    m_answered.reset();
    m_delayTimer.stop();
    setDelay(Delay::None);
    // Batches already received stay in m_children; rootChanged() drops them before it lists anew,
    // or they would be added twice.
    if (m_state == State::Listing)
        m_state = State::NotListed;
}

void Folder::checkDelay()
{
    if (!m_answered)
        return;
    const auto last = std::chrono::steady_clock::time_point(
        std::chrono::steady_clock::duration(m_answered->load(std::memory_order_relaxed)));
    if (std::chrono::steady_clock::now() - last >= notAnsweringAfter) {
        const qint64 seconds = m_listingClock.elapsed() / 1000;
        const bool longer = m_delay == Delay::NotAnswering && seconds != m_delaySeconds;
        m_delaySeconds = seconds;
        setDelay(Delay::NotAnswering);
        if (longer)
            emit delayChanged();
    } else if (m_listingClock.hasExpired(slowAfter.count())) {
        setDelay(Delay::Slow);
    }
}

void Folder::setDelay(Delay delay)
{
    if (delay == m_delay)
        return;
    m_delay = delay;
    emit delayChanged();
}

QString Folder::delayMessage() const
{
    if (m_delay == Delay::None || !m_namespace)
        return {};
    const auto location = m_namespace->map().locate(m_idList);
    const QString name =
        location ? m_namespace->map().displayName(*location, DisplayNameFlag::ForParsing)
                 : QString();
    return readingMessage(name, m_delay == Delay::Slow ? std::chrono::seconds()
                                                       : std::chrono::seconds(m_delaySeconds));
}

QString Folder::readingMessage(const QString& pathName, std::chrono::seconds waited)
{
    if (waited.count() <= 0)
        return QStringLiteral("Reading \"%1\"...").arg(pathName);
    return QStringLiteral("Reading \"%1\": the drive is slow to answer (waiting for %2 s); what "
                          "it holds is shown when it answers")
        .arg(pathName)
        .arg(waited.count());
}

void Folder::applyUpdates(const ChildItems& items, const QList<qsizetype>& indexes,
                          bool trustIndexes)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        const ChildItem& item = items.at(i);
        qsizetype index = trustIndexes ? indexes.at(i) : -1;
        if (index < 0 || index >= m_children.size() || m_children.at(index).id() != item.id())
            index = indexOf(item.id());
        if (index >= 0)
            replaceChild(index, item);
    }
}

void Folder::replaceChild(qsizetype index, const ChildItem& item)
{
    // The index table's key points into the old child's block: it moves to the new one.
    const bool keyed = m_indexesValid;
    if (keyed)
        m_indexes.remove(m_children.at(index).id());
    m_children[index] = item;
    if (keyed)
        m_indexes.insert(m_children.at(index).id(), index);
}

void Folder::apply(const JobReport& report)
{
    switch (report.kind) {
    case JobReport::Kind::Added:
        if (m_answered) { // a batch is an answer, whatever the worker noted last
            m_answered->store(std::chrono::steady_clock::now().time_since_epoch().count(),
                              std::memory_order_relaxed);
            checkDelay();
        }
        if (m_children.isEmpty())
            m_children = report.items;
        else
            m_children += report.items;
        m_indexesValid = false;
        emit childrenAdded(report.items);
        break;
    case JobReport::Kind::Updated:
        applyUpdates(report.items, report.indexes, true);
        emit childrenUpdated(report.items);
        break;
    case JobReport::Kind::Diff: {
        QList<QByteArray> removedIds = report.removed;
        ChildItems addedItems = report.items;
        const auto renames = takeRenames(removedIds, addedItems);
        if (!report.removed.isEmpty()) {
            QSet<QByteArrayView> removed;
            removed.reserve(report.removed.size());
            for (const QByteArray& id : report.removed)
                removed.insert(id);
            m_children.removeIf(
                [&](const ChildItem& child) { return removed.contains(child.id()); });
            m_indexesValid = false;
        }
        applyUpdates(report.updated, report.indexes, report.removed.isEmpty());
        m_children += report.items;
        m_indexesValid = false;
        for (const auto& [oldId, item] : renames)
            emit childRenamed(oldId, item);
        if (!removedIds.isEmpty())
            emit childrenRemoved(removedIds);
        if (!report.updated.isEmpty())
            emit childrenUpdated(report.updated);
        if (!addedItems.isEmpty())
            emit childrenAdded(addedItems);
        break;
    }
    case JobReport::Kind::Listed:
        m_directory = report.directory;
        // The job goes on checking subfolders; it counts as that from now on.
        m_answered.reset();
        m_delayTimer.stop();
        setDelay(Delay::None);
        m_job = Job::Settle;
        m_settleClock.start();
        m_state = State::Listed;
        emit listed();
        sayWatchNotice();
        break;
    case JobReport::Kind::Finished:
        if (report.directory) // a refresh's
            m_directory = report.directory;
        finishJob();
        break;
    case JobReport::Kind::Failed:
        fail(report.message);
        break;
    case JobReport::Kind::Presence:
        m_namespace->setDesktopFound(report.value != 0);
        break;
    default:
        break;
    }
}

void Folder::finishJob()
{
    const Job finished = m_job;
    cancelJob();
    if (finished == Job::List) {
        m_state = State::Listed;
        emit listed();
        sayWatchNotice();
    }
    if (m_state != State::Listed)
        return;
    if (m_refreshPending) {
        m_refreshPending = false;
        startJob(Job::Refresh);
        return;
    }
    if (!m_settleWanted || m_settleStalled)
        return;
    unsettleRechecks();
    if (needsSettling())
        startJob(Job::Settle);
}

void Folder::fail(const QString& message)
{
    cancelJob();
    m_state = State::Failed;
    m_directory.reset();
    m_errorMessage = message;
    m_refreshPending = false;
    m_recheck.clear();
    // A watch refused while the folder cannot be listed is tried again once it can be.
    if (!m_watchNotice.isEmpty()) {
        m_watchNotice.clear();
        m_rewatchAfterFailure = true;
    }
    removeChildren();
    emit listingFailed(message);
}

void Folder::sayWatchNotice()
{
    if (std::exchange(m_rewatchAfterFailure, false)) {
        rewatch();
        return;
    }
    if (m_watchNotice.isEmpty() || m_watchUnavailableSaid)
        return;
    m_watchUnavailableSaid = true;
    emit watchUnavailable(std::exchange(m_watchNotice, {}));
}

void Folder::removeChildren()
{
    if (m_children.isEmpty())
        return;
    releaseIndexes();
    releaseChildren(std::move(m_children));
    emit childrenCleared();
}

void Folder::releaseIndexes()
{
    // Its keys point into the children; they are only let go of with it, never read.
    m_indexesValid = false;
    if (m_indexes.size() < 16384) {
        m_indexes.clear();
        return;
    }
    PoolWork::pool()->start([indexes = std::move(m_indexes)]() mutable { indexes = {}; });
    m_indexes = {};
}

} // namespace shell
