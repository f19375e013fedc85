#include <listing/FolderLister.h>

#include <listing/DirectoryReader.h>
#include <listing/SubfolderLook.h>
#include <names/HostNames.h>
#include <names/PlacedNames.h>
#include <shell/ShellError.h>

#include <QSet>
#include <chrono>
#include <cstring>
#include <limits>
#include <optional>
#include <unistd.h>
#include <vector>

namespace shell {

namespace {

using Clock = std::chrono::steady_clock;
constexpr qsizetype firstBatchSize = 100;
// Bounds the batch that is in flight beside the folder's own copy of the children.
constexpr qsizetype maxBatchSize = 8192;
constexpr auto batchInterval = std::chrono::milliseconds(100);
// What a check of a folder's subfolders found, kept across refreshes of its parent.
constexpr Attributes settledBits =
    Attribute::HasSubfolders | Attribute::SubfoldersSettled | Attribute::Unreadable;
// From this many child folders to look into, they are looked into on several threads.
constexpr qsizetype lookTogetherFrom = 64;
// While listing, folders found are handed to the look this many at a time: each hand-over
// wakes its helpers.
constexpr qsizetype lookHandOver = 512;

// Fills a child in place from a directory entry: the child's block in the listing's arena
// is its one lasting allocation. A plain name is its id's bytes; only another is converted,
// in a passing string.
void fillItem(ChildArena& arena, ChildItem& item, const char* name, size_t length, EntryKind kind)
{
    Attributes attributes = Attribute::FileSystem;
    if (kind.isFolder)
        attributes |= Attribute::Folder | Attribute::HasSubfolders;
    if (kind.type == FileType::Symlink)
        attributes |= Attribute::Link;
    if (name[0] == '.')
        attributes |= Attribute::Hidden;
    const QByteArrayView id(name, qsizetype(length));
    if (isPlainHostName(id)) {
        item = ChildItem(arena, id, QLatin1StringView(id), attributes, kind.type);
        return;
    }
    item = ChildItem(arena, id, nameFromHost(id), attributes, kind.type);
}

bool needsSettling(const ChildItem& item)
{
    return item.attributes().testFlag(Attribute::Folder) &&
           !item.attributes().testFlag(Attribute::SubfoldersSettled);
}

} // namespace

FolderLister::FolderLister(ListRequest& request, ReportRelay& relay)
    : m_request(request), m_relay(relay)
{
}

void FolderLister::run()
{
    // Nothing thrown here may end the process: a listing that cannot get memory (a chunk of
    // the arena, a batch, a thread's stack) fails like one the host refused.
    try {
        runJob();
    } catch (const std::bad_alloc&) {
        failForMemory();
    } catch (const ShellError& error) {
        fail(error.message(), 0);
    }
}

bool FolderLister::holdsTooMuch(qsizetype entries) const
{
    static const size_t memoryBound = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        return pages > 0 && pageSize > 0 ? size_t(pages) * size_t(pageSize) / listingMemoryShare
                                         : std::numeric_limits<size_t>::max();
    }();
    const qsizetype maxEntries =
        m_request.maxEntries > 0 ? m_request.maxEntries : maxListingEntries;
    // Each child is also a pointer in the folder's list and in each view's.
    return entries > maxEntries ||
           m_arena.mappedBytes() + size_t(entries) * 2 * sizeof(ChildItem) > memoryBound;
}

void FolderLister::failForMemory()
{
    fail(ShellError::noMemoryToList(m_request.pathName).message(), 0);
}

void FolderLister::runJob()
{
    if (!m_request.failure.isEmpty()) {
        fail(m_request.failure, 0);
        return;
    }
    switch (m_request.mode) {
    case ListRequest::Mode::List:
        runList();
        break;
    case ListRequest::Mode::Refresh:
        runRefresh();
        break;
    case ListRequest::Mode::Settle:
        runSettle();
        break;
    }
}

void FolderLister::send(JobReport report)
{
    report.job = m_request.job;
    if (!cancelled())
        emit m_relay.report(report);
}

void FolderLister::fail(const QString& what, int error)
{
    JobReport report;
    report.kind = JobReport::Kind::Failed;
    report.message =
        error ? ShellError::fromErrno(what, m_request.pathName, error).message() : what;
    send(std::move(report));
}

void FolderLister::noteAnswer() const
{
    if (m_request.answered)
        m_request.answered->store(Clock::now().time_since_epoch().count(),
                                  std::memory_order_relaxed);
}

bool FolderLister::openDirectory()
{
    if (!m_request.hasDirectory)
        return true;
    m_directory = HostDirectory::open(m_request.root, m_request.segments);
    noteAnswer();
    const bool missing = m_directory.error() == ENOENT;
    if (m_request.directoryOptional && (m_directory.isOpen() || missing)) {
        JobReport presence;
        presence.kind = JobReport::Kind::Presence;
        presence.value = missing ? 0 : 1;
        send(std::move(presence));
    }
    if (m_directory.isOpen())
        return true;
    if (m_request.directoryOptional && missing)
        return true;
    fail(QStringLiteral("Cannot open"), m_directory.error());
    return false;
}

// What the steps of one collect() share: where children go, and the batch being filled.
struct FolderLister::Collection {
    bool batches = false;
    ChildItems* folders = nullptr;
    QList<qsizetype>* folderIndexes = nullptr;
    QList<qsizetype>* unanswered = nullptr;
    ChildItems batch;
    qsizetype count = 0; // children placed
    bool firstSent = false;
    Clock::time_point lastSend = Clock::now();
    // A listing can return a name twice (a FUSE file system, an entry renamed while the
    // directory is read): each name is listed once, as the first time it came.
    PlacedNames seen;
    quint32 hash = 0;        // of the name being placed
    qsizetype held = 0;      // children made, in either mode
    bool tooMany = false;    // past the bound: the listing stops
    QList<QByteArray> links; // not followed while reading: a link into a hung mount blocks
    QSet<QByteArray> linkNames;
};

bool FolderLister::collect(bool batches, ChildItems* folders, QList<qsizetype>* folderIndexes,
                           QList<qsizetype>* unanswered)
{
    if (!openDirectory())
        return false;
    Collection collection;
    collection.batches = batches;
    collection.folders = folders;
    collection.folderIndexes = folderIndexes;
    collection.unanswered = unanswered;
    if (batches)
        collection.batch.reserve(firstBatchSize);
    // A virtual child's id starts with a NUL byte, which no host name holds: the host
    // cannot list one of them again, and they are not in the table.
    for (const ChildItem& item : m_request.virtualItems) {
        ChildItem& child = place(collection);
        child = item;
        placed(collection, child, false);
    }
    if (m_directory.isOpen() && !(readDirectory(collection) && placeLinks(collection)))
        return false;
    if (batches)
        flush(collection);
    return !cancelled();
}

void FolderLister::flush(Collection& collection)
{
    if (collection.batch.isEmpty())
        return;
    JobReport report;
    report.kind = JobReport::Kind::Added;
    report.items = std::move(collection.batch);
    collection.batch = ChildItems();
    collection.batch.reserve(maxBatchSize);
    send(std::move(report));
    collection.lastSend = Clock::now();
    if (!collection.firstSent) {
        collection.firstSent = true;
        if (m_request.afterFirstBatch)
            m_request.afterFirstBatch();
    }
}

ChildItem& FolderLister::place(Collection& collection)
{
    // Children are made where they stay: in the batch, or without batches in folders.
    return collection.batches ? collection.batch.emplaceBack() : collection.folders->emplaceBack();
}

void FolderLister::placed(Collection& collection, const ChildItem& item, bool fromHost)
{
    if (fromHost)
        collection.seen.insert(item, collection.hash);
    if ((++collection.held & 1023) == 0 && holdsTooMuch(collection.held + collection.links.size()))
        collection.tooMany = true;
    if (!collection.batches)
        return;
    if (item.attributes().testFlag(Attribute::Folder)) {
        collection.folders->append(item);
        collection.folderIndexes->append(collection.count);
        lookEarly(item);
    }
    ++collection.count;
    const bool due =
        (collection.count & 15) == 0 && Clock::now() - collection.lastSend >= batchInterval;
    if (due || collection.batch.size() >= (collection.firstSent ? maxBatchSize : firstBatchSize))
        flush(collection);
}

bool FolderLister::readDirectory(Collection& collection)
{
    const int fd = m_directory.fd();
    const auto visit = [&](const char* name, size_t length, unsigned char d) {
        if (cancelled() || collection.tooMany)
            return false;
        const QByteArrayView id(name, qsizetype(length));
        collection.hash = PlacedNames::hashOf(id);
        if (collection.seen.contains(id, collection.hash))
            return true;
        const EntryKind kind = classifyEntry(fd, name, d);
        if (kind.type == FileType::Symlink) {
            QByteArray link = id.toByteArray();
            if (!collection.linkNames.contains(link)) {
                collection.linkNames.insert(link);
                collection.links.append(std::move(link));
                if ((collection.links.size() & 1023) == 0 &&
                    holdsTooMuch(collection.held + collection.links.size()))
                    collection.tooMany = true;
            }
            return true;
        }
        ChildItem& item = place(collection);
        fillItem(m_arena, item, name, length, kind);
        placed(collection, item);
        return true;
    };
    // Each buffer read is an answer of the host: the reader notes it.
    DirectoryReader reader(m_directory, m_request.cancelled, m_request.answered);
    // What was placed goes on while the host keeps the next entries: a slow drive shows
    // what it has answered.
    if (collection.batches)
        reader.setBeforeWait([&] {
            if (Clock::now() - collection.lastSend >= batchInterval)
                flush(collection);
        });
    for (auto entries = reader.next(); !entries.empty(); entries = reader.next()) {
        if (!visitEntries(entries.data(), long(entries.size()), visit))
            break;
    }
    const int error = reader.error();
    if (cancelled())
        return false;
    if (collection.tooMany) {
        fail(QStringLiteral("Cannot read \"%1\": the drive lists more than can be held (%2 "
                            "items so far); the listing was stopped")
                 .arg(m_request.pathName)
                 .arg(collection.held + collection.links.size()),
             0);
        return false;
    }
    // A directory removed under the reader reads as empty, or fails with ENOENT.
    if ((!error || error == ENOENT) && m_directory.isDeleted()) {
        fail(QStringLiteral("Cannot read \"%1\": the folder was deleted while it was being "
                            "read")
                 .arg(m_request.pathName),
             0);
        return false;
    }
    if (error == ENOMEM) {
        failForMemory();
        return false;
    }
    if (error) {
        fail(QStringLiteral("Cannot read"), error);
        return false;
    }
    return true;
}

bool FolderLister::placeLinks(Collection& collection)
{
    const QList<QByteArray>& links = collection.links;
    if (links.isEmpty())
        return true;
    QList<LinkResolver::Answer> answers;
    const int failed = m_links.ask(m_directory, LinkResolver::Question::LeadsToDirectory, links,
                                   m_request.cancelled.get(), &answers);
    if (cancelled())
        return false;
    noteAnswer(); // the links' own bound has passed, or they answered
    if (failed) {
        fail(QStringLiteral("Cannot read"), failed);
        return false;
    }
    for (qsizetype i = 0; i < links.size(); ++i) {
        const QByteArray& name = links.at(i);
        collection.hash = PlacedNames::hashOf(name);
        ChildItem& item = place(collection);
        fillItem(m_arena, item, name.constData(), size_t(name.size()),
                 {FileType::Symlink, answers.at(i) == LinkResolver::Answer::Yes});
        if (answers.at(i) == LinkResolver::Answer::Missing)
            item.setAttribute(Attribute::Dangling);
        if (collection.unanswered && answers.at(i) == LinkResolver::Answer::Unanswered)
            collection.unanswered->append(collection.folders->size() - 1);
        placed(collection, item);
    }
    return true;
}

bool FolderLister::looksTogether(const ChildItem& item) const
{
    return m_directory.isOpen() && needsSettling(item) &&
           !item.attributes().testFlag(Attribute::Link) &&
           !m_request.virtualPaths.contains(item.id().toByteArray());
}

void FolderLister::lookEarly(const ChildItem& item)
{
    if (!m_lookEarly || !looksTogether(item))
        return;
    m_lookNames.append(item.id().toByteArray());
    if (!m_look) {
        if (m_lookNames.size() < lookTogetherFrom)
            return;
        m_look = std::make_unique<SubfolderLook>(m_directory, m_request.cancelled);
    }
    if (m_lookNames.size() >= lookHandOver)
        m_look->add(std::exchange(m_lookNames, {}));
}

SubfolderLook::Answer FolderLister::settleOne(const ChildItem& item)
{
    using Answer = SubfolderLook::Answer;
    HostDirectory directory;
    const auto path = m_request.virtualPaths.constFind(item.id().toByteArray());
    if (path != m_request.virtualPaths.cend()) {
        directory = HostDirectory::open(*path, {});
    } else if (!m_directory.isOpen()) {
        return Answer::None;
    } else {
        // Listed as a directory; if it has become a link since, it is not followed here.
        directory = HostDirectory::openChild(m_directory.fd(), item.id().constData(), false);
    }
    if (!directory.isOpen())
        return directory.isRefused() ? Answer::Unreadable : Answer::None;
    QList<QByteArray> links;
    return holdsDirectory(directory.fd(), &links) ||
                   (!links.isEmpty() && anyLeadsToDirectory(directory, links))
               ? Answer::Found
               : Answer::None;
}

bool FolderLister::anyLeadsToDirectory(const HostDirectory& directory,
                                       const QList<QByteArray>& links)
{
    QList<LinkResolver::Answer> answers;
    m_links.ask(directory, LinkResolver::Question::LeadsToDirectory, links,
                m_request.cancelled.get(), &answers);
    return answers.contains(LinkResolver::Answer::Yes);
}

// What the steps of one settle() share: the children and the batch of updates being filled.
struct FolderLister::Settling {
    ChildItems* items = nullptr;
    const QList<qsizetype>* indexes = nullptr; // each item's index in the folder's listing
    JobReport batch;
    Clock::time_point lastSend = Clock::now();
    // Child folders that are links, and what was answered about them.
    QList<qsizetype> linkIndexes; // in items, ascending
    QList<LinkResolver::Answer> linkAnswers;
    // The other child folders on the host, when they are looked into together.
    std::unique_ptr<SubfolderLook> look;
    QList<qsizetype> plainItems; // the look's place -> the item's
};

void FolderLister::settle(ChildItems* items, const QList<qsizetype>& indexes)
{
    Settling settling;
    settling.items = items;
    settling.indexes = &indexes;
    settling.batch.kind = JobReport::Kind::Updated;
    askAboutLinks(settling);
    startLook(settling);
    settleInOrder(settling);
    takeLookAnswers(settling);
    flush(settling);
}

void FolderLister::flush(Settling& settling)
{
    if (settling.batch.items.isEmpty())
        return;
    send(std::move(settling.batch));
    settling.batch = JobReport();
    settling.batch.kind = JobReport::Kind::Updated;
    settling.lastSend = Clock::now();
}

void FolderLister::askAboutLinks(Settling& settling)
{
    // Child folders that are links are opened through the link: all of them are checked in
    // one question, off this thread.
    const ChildItems& items = *settling.items;
    QList<QByteArray> links;
    for (qsizetype i = 0; i < items.size() && m_directory.isOpen(); ++i) {
        const ChildItem& item = items.at(i);
        if (needsSettling(item) && item.attributes().testFlag(Attribute::Link) &&
            !m_request.virtualPaths.contains(item.id().toByteArray())) {
            links.append(item.id().toByteArray());
            settling.linkIndexes.append(i);
        }
    }
    if (!links.isEmpty())
        m_links.ask(m_directory, LinkResolver::Question::HoldsSubfolder, links,
                    m_request.cancelled.get(), &settling.linkAnswers);
}

void FolderLister::startLook(Settling& settling)
{
    // The other child folders on the host are looked into on several threads at once when
    // there are many (the look started while listing holds them already, in this order);
    // their answers are taken as they come, after the others.
    const ChildItems& items = *settling.items;
    QList<QByteArray> plain;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (looksTogether(items.at(i))) {
            plain.append(items.at(i).id().toByteArray());
            settling.plainItems.append(i);
        }
    }
    std::unique_ptr<SubfolderLook> look = std::move(m_look);
    if (look) {
        look->add(std::exchange(m_lookNames, {}));
        if (look->size() != plain.size())
            look.reset(); // not the folders taken here: looked into again below
    }
    if (!look && plain.size() >= lookTogetherFrom)
        look = std::make_unique<SubfolderLook>(m_directory, std::move(plain), m_request.cancelled);
    if (look)
        look->close();
    settling.look = std::move(look);
}

void FolderLister::settled(Settling& settling, qsizetype i, bool hasSubfolders, bool unreadable,
                           bool mayFlush)
{
    ChildItem& item = (*settling.items)[i];
    // The settled child is made anew in this job's arena: changing the shared one would copy
    // it to the heap.
    Attributes attributes = item.attributes() | Attribute::SubfoldersSettled;
    attributes.setFlag(Attribute::HasSubfolders, hasSubfolders);
    attributes.setFlag(Attribute::Unreadable, unreadable);
    item = ChildItem(m_arena, item.id(), item.name(), attributes, item.type());
    settling.batch.items.append(item);
    settling.batch.indexes.append(settling.indexes->at(i));
    if (mayFlush && settling.batch.items.size() % 16 == 0 &&
        Clock::now() - settling.lastSend >= batchInterval)
        flush(settling);
}

void FolderLister::settleInOrder(Settling& settling)
{
    const ChildItems& items = *settling.items;
    qsizetype nextLink = 0;
    qsizetype nextPlain = 0;
    for (qsizetype i = 0; i < items.size() && !cancelled(); ++i) {
        const ChildItem& item = items.at(i);
        if (!needsSettling(item))
            continue;
        if (settling.look && nextPlain < settling.plainItems.size() &&
            settling.plainItems.at(nextPlain) == i) {
            ++nextPlain;
            continue;
        }
        const bool isLink =
            nextLink < settling.linkIndexes.size() && settling.linkIndexes.at(nextLink) == i;
        if (isLink) {
            settled(settling, i, settling.linkAnswers.at(nextLink++) == LinkResolver::Answer::Yes,
                    false);
            continue;
        }
        const SubfolderLook::Answer answer = settleOne(item);
        settled(settling, i, answer == SubfolderLook::Answer::Found,
                answer == SubfolderLook::Answer::Unreadable);
    }
}

void FolderLister::takeLookAnswers(Settling& settling)
{
    while (settling.look && !cancelled()) {
        const auto answered = settling.look->takeAnswered(settling.lastSend + batchInterval);
        if (!answered)
            break;
        for (const SubfolderLook::Answered& answer : *answered) {
            const qsizetype i = settling.plainItems.at(answer.index);
            bool hasSubfolders = false;
            switch (answer.answer) {
            case SubfolderLook::Answer::Found:
                hasSubfolders = true;
                break;
            case SubfolderLook::Answer::LinksOnly: {
                const HostDirectory child = HostDirectory::openChild(
                    m_directory.fd(), settling.items->at(i).id().constData(), false);
                hasSubfolders = child.isOpen() && anyLeadsToDirectory(child, answer.links);
                break;
            }
            default:
                break;
            }
            settled(settling, i, hasSubfolders, answer.answer == SubfolderLook::Answer::Unreadable,
                    false);
        }
        // What has come is sent at least every interval, also while a hung child holds
        // back its answer.
        if (Clock::now() - settling.lastSend >= batchInterval)
            flush(settling);
    }
}

void FolderLister::runList()
{
    ChildItems folders;
    QList<qsizetype> indexes;
    m_lookEarly = m_request.settle && *m_request.settle;
    if (!collect(true, &folders, &indexes))
        return;
    // Listed goes first: a subfolder on a hung mount may block the check below for long.
    JobReport listed;
    listed.kind = JobReport::Kind::Listed;
    if (m_directory.isOpen())
        listed.directory = m_directory.identity();
    send(std::move(listed));
    if (m_request.settle && *m_request.settle)
        settle(&folders, indexes);
    JobReport done;
    done.kind = JobReport::Kind::Finished;
    send(std::move(done));
}

void FolderLister::runSettle()
{
    if (!openDirectory())
        return;
    ChildItems items = m_request.snapshot;
    QList<qsizetype> indexes(items.size());
    for (qsizetype i = 0; i < indexes.size(); ++i)
        indexes[i] = i;
    settle(&items, indexes);
    JobReport done;
    done.kind = JobReport::Kind::Finished;
    send(std::move(done));
}

void FolderLister::runRefresh()
{
    ChildItems fresh;
    QList<qsizetype> unanswered; // ascending
    if (!collect(false, &fresh, nullptr, &unanswered))
        return;
    const ChildItems& old = m_request.snapshot;
    QHash<QByteArrayView, qsizetype> oldIndexes; // its keys point into the snapshot
    oldIndexes.reserve(old.size());
    for (qsizetype i = 0; i < old.size(); ++i)
        oldIndexes.insert(old.at(i).id(), i);
    QList<bool> seen(old.size(), false);
    JobReport diff;
    diff.kind = JobReport::Kind::Diff;
    // What the difference sends is made again in an arena of its own, so that the few
    // children kept from a long listing do not each hold one of its chunks.
    ChildArena kept;
    const auto keep = [&kept](const ChildItem& item) {
        return ChildItem(kept, item.id(), item.name(), item.attributes(), item.type());
    };
    qsizetype nextUnanswered = 0;
    for (qsizetype i = 0; i < fresh.size(); ++i) {
        ChildItem& item = fresh[i];
        const bool answered =
            nextUnanswered == unanswered.size() || unanswered.at(nextUnanswered) != i;
        if (!answered)
            ++nextUnanswered;
        const auto found = oldIndexes.constFind(item.id());
        if (found == oldIndexes.cend()) {
            diff.items.append(keep(item));
            continue;
        }
        const ChildItem& was = old.at(*found);
        seen[*found] = true;
        // A link whose target did not answer this time is shown as it was: a slow or dead
        // mount must not make it flip between folder and file from one refresh to the next.
        if (!answered && was.type() == FileType::Symlink)
            continue;
        if (was.attributes().testFlag(Attribute::SubfoldersSettled) && was.type() == item.type() &&
            was.attributes().testFlag(Attribute::Folder) ==
                item.attributes().testFlag(Attribute::Folder))
            item.setAttributes((item.attributes() & ~settledBits) |
                               (was.attributes() & settledBits));
        if (item.attributes() != was.attributes() || item.type() != was.type() ||
            item.name() != was.name()) {
            diff.updated.append(keep(item));
            diff.indexes.append(*found);
        }
    }
    for (qsizetype i = 0; i < old.size(); ++i) {
        if (!seen.at(i))
            diff.removed.append(old.at(i).id().toByteArray());
    }
    // The snapshot is let go of before the difference is sent: while this job shared it,
    // the folder's list was copied whole to take the new children (a million of them for a
    // few added), on the GUI thread.
    oldIndexes = {};
    m_request.snapshot = {};
    // New folders are checked for subfolders by a job of their own after this one, which
    // a later refresh can cancel: a check that hangs must not hold back the difference.
    if (!diff.items.isEmpty() || !diff.updated.isEmpty() || !diff.removed.isEmpty())
        send(std::move(diff));
    // Names the directory read, also when nothing changed: the same names may now stand in
    // another directory, and the verbs must know which one the folder shows.
    JobReport done;
    done.kind = JobReport::Kind::Finished;
    if (m_directory.isOpen())
        done.directory = m_directory.identity();
    send(std::move(done));
}

} // namespace shell
