/*
 * Answers questions about items and carries out changes to them, keeping host access that may
 * block on worker threads. Item ids and parsing names are first resolved through the namespace
 * map. Questions that need an answer at once wait for a worker within a bound, while opening,
 * renaming, trashing and making folders return early and report through done or failed. Worker
 * reports come back through the relay to the namespace's own thread, where the watch or the cached
 * folder takes them. A new reading of the drives replaces those in the map, and then the folders
 * it affects are told.
 */
#include <shell/Namespace.h>

#include <drives/DriveReader.h>
#include <drives/HostDrives.h>
#include <drives/HostStorage.h>
#include <drives/MountWatcher.h>
#include <drives/NamespaceStartup.h>
#include <host/BoundedCall.h>
#include <host/ThreadBudget.h>
#include <names/HostNames.h>
#include <names/NamespacePrivate.h>
#include <shell/DesktopApplications.h>
#include <shell/NamespaceDescription.h>
#include <shell/ShellError.h>
#include <verbs/HostTrash.h>
#include <verbs/ShellVerbs.h>
#include <verbs/VerbRunner.h>

#include <QCoreApplication>
#include <QFile>
#include <climits>

namespace shell {

using Root = ItemLocation::Root;

namespace {

// The one slot that instance(), setInstance() and the exit routine share.
std::unique_ptr<Namespace>& processNamespace()
{
    static std::unique_ptr<Namespace> space;
    return space;
}

// How long the GUI thread waits for the host where it must know at once.
constexpr auto askBound = std::chrono::seconds(5);

// The NotResponding reason lets a caller tell a silent drive from a refusal; noThread below leaves
// that reason out because the host was not asked.
ShellError notResponding(const QString& what, const QString& pathName)
{
    return ShellError(QStringLiteral("%1 \"%2\": the drive is not responding").arg(what, pathName),
                      ShellError::Reason::NotResponding);
}

// A question not asked: no thread could be had to ask the host on (runBounded).
ShellError noThread(const QString& what, const QString& pathName)
{
    return ShellError(QStringLiteral("%1 \"%2\": the system allows this program no more "
                                     "threads; try again when other programs have ended")
                          .arg(what, pathName));
}

// Why a verb has no answer, and whether it may yet take place.
QString verbNotAnswered(bool begun)
{
    return begun ? QStringLiteral(": the drive is not responding; the change may still be made "
                                  "when it answers")
                 : QStringLiteral(": the drive is not responding; nothing was changed");
}

// Why an open has no answer: the file's drive, or a folder the desktop's applications are
// looked up in (PATH, the data folders), does not answer.
QString openNotAnswered(bool begun)
{
    return begun ? QStringLiteral(": the host is not responding (the drive, or a folder "
                                  "where applications are looked up); the application may "
                                  "still start when it answers")
                 : QStringLiteral(": the host is not responding (the drive, or a folder "
                                  "where applications are looked up); nothing was started");
}

} // namespace

// The watch is offered each report first. What it does not take goes to the folder that owns the
// job, and a report whose folder is gone is dropped.
void Namespace::Private::deliver(const JobReport& report)
{
    if (watch->handle(report))
        return;
    // Held until applied: a handler of the folder's signals may drop the last view of it.
    if (const std::shared_ptr<Folder> folder = folders.folderOf(report.job))
        folder->apply(report);
}

Namespace::Namespace(const NamespaceDescription& description, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>(description))
{
    // Registered ahead of the queued connection below, which copies its JobReport into an event.
    qRegisterMetaType<JobReport>();
    qRegisterMetaType<ChildItems>();
    qRegisterMetaType<ChildItem>();
    // Bounds the global pool before a window paints through it.
    ThreadBudget::instance();
    // runVerb and runOnHost hold the owner in a QPointer, so an answer that comes late can find
    // out that the namespace is gone.
    d->owner = this;
    d->watch = new FolderWatch(d->pool, d->relay, this);
    d->verbs = new VerbRunner(d->pool, d->relay, verbBound, this);
    // Queued, so that a report sent from a worker thread is handled in this object's thread, where
    // the map and the folders are used without locks.
    connect(
        d->relay.get(), &ReportRelay::report, this,
        [this](const JobReport& report) { d->deliver(report); }, Qt::QueuedConnection);
    connect(&d->rebalanceTimer, &QTimer::timeout, this, [this] { d->pool.rebalance(); });
    d->rebalanceTimer.start(250);
    // With drives given by the description neither a reader nor a mount watcher is made here, and
    // rereadDrives() then does nothing.
    if (!description.drivesGiven) {
        // Read with the assignment on the worker: both only touch /proc, /sys and /dev.
        // Described shares stand in for the host's, now as at start-up.
        std::optional<QVector<ShareDescription>> shares;
        if (description.sharesGiven)
            shares = description.shares;
        // The lambda holds its own copy of the shares, because the description is a reference that
        // need not outlive this constructor while the reader runs again on later mount changes.
        setDriveReader(
            [shares](const QVector<DriveDescription>& shown) {
                // The drives shown until now go in as the previous ones, so a drive that is still
                // there keeps its letter.
                HostDrives host = assignDriveLetters(readHostStorage(), shown);
                if (shares)
                    host.shares = *shares;
                return host;
            },
            std::chrono::seconds(5));
        d->mountWatcher = new MountWatcher(this);
        connect(d->mountWatcher, &MountWatcher::mountsChanged, this, &Namespace::rereadDrives);
    }
}

// The delegated constructor has run in full before this body, so the drive reader already exists
// here unless the description gave the drives.
Namespace::Namespace(NamespaceStartup& startup, QObject* parent)
    : Namespace(startup.description(), parent)
{
    d->map.setDesktopFound(startup.desktopFound());
    // A start-up reading that is still out is handed on to the drive reader. Where
    // forwardLateDrives returns false, a fresh reading is requested in its place.
    if (startup.drivesLate() && d->driveReader &&
        !startup.forwardLateDrives(d->relay, d->driveReader->adoptLateReading()))
        rereadDrives();
    // Copied out now because the timer below fires after this constructor returns, when the
    // startup object may be gone, as the local one in instance() is.
    const QStringList directories = startup.directoryNotices();
    const QString drives = startup.drivesNotice();
    const QString paths = startup.pathsNotice();
    if (directories.isEmpty() && drives.isEmpty() && paths.isEmpty())
        return;
    // From the event loop: whoever follows this namespace connects after it is made.
    QTimer::singleShot(0, this, [this, directories, drives, paths] {
        if (!paths.isEmpty())
            emit describedPathsUnanswered(paths);
        for (const QString& message : directories)
            emit userDirectoriesUnreadable(message);
        if (!drives.isEmpty())
            emit drivesUnreadable(drives);
    });
}

// The watch, the drive reader and the verb runner were made with the pool and relay that d holds.
// As QObject children they would be deleted in the base class destructor, after d, so they are
// deleted here by hand while d still stands. The folders' jobs are cancelled before that.
Namespace::~Namespace()
{
    d->folders.cancelAll();
    delete d->watch;
    d->watch = nullptr;
    delete d->driveReader;
    // Cleared because rereadDrives() tests this pointer to learn whether there is a reader.
    d->driveReader = nullptr;
    delete d->verbs;
    d->verbs = nullptr;
    d.reset();
}

// Makes the namespace on the first call, unless setInstance() has put one in the slot. The startup
// object is needed just for the construction and ends with the block.
Namespace& Namespace::instance()
{
    std::unique_ptr<Namespace>& space = processNamespace();
    if (!space) {
        NamespaceStartup startup;
        space = std::make_unique<Namespace>(startup);
        // Its timers and workers must end while the application object still exists.
        static const bool dropAtExit = [] {
            // The static initialiser runs once, so the routine is registered a single time even if
            // the slot is emptied and filled again. It resets whatever namespace the slot holds at
            // that moment.
            qAddPostRoutine([] { processNamespace().reset(); });
            return true;
        }();
        Q_UNUSED(dropAtExit)
    }
    return *space;
}

// Takes ownership and destroys the namespace held before, so references that instance() returned
// earlier end with it. Passing null empties the slot, and the next instance() call makes a new
// one.
void Namespace::setInstance(std::unique_ptr<Namespace> space)
{
    processNamespace() = std::move(space);
}

// Rename and trash change only what lies below a root (a drive, share, home or desktop
// directory); the roots and the class folders stay as they are.
static bool isChangeableLocation(const ItemLocation& location)
{
    return !location.segments.isEmpty();
}

// For callers that cannot go on without a location. An id list can outlast the drive or share it
// lies on, so a failed lookup is reported to the user as an item that has gone.
static ItemLocation locateOrThrow(const NamespaceMap& map, const ItemIdList& item)
{
    const auto location = map.locate(item);
    if (!location)
        throw ShellError(QStringLiteral("The item no longer exists in the namespace."));
    return *location;
}

QString Namespace::displayName(const ItemIdList& item, DisplayNameFlags flags) const
{
    return d->map.displayName(locateOrThrow(d->map, item), flags);
}

// Blocks the calling thread for up to askBound. A name without segments stands for a root or class
// folder, which the map alone can confirm, so the host is asked just for what lies below a root.
ItemIdList Namespace::waitForItem(const QString& parsingName) const
{
    const auto location = d->map.parse(parsingName);
    if (!location)
        throw ShellError(QStringLiteral("Cannot find \"%1\": it names nothing").arg(parsingName));
    if (!location->segments.isEmpty()) {
        const auto root = d->map.rootDirectory(*location);
        if (!root)
            throw ShellError(QStringLiteral("Cannot find \"%1\": there is no medium in the drive")
                                 .arg(parsingName));
        bool threadless = false;
        // The root and segments are captured by value because the worker may still be running
        // after the wait has been given up. An empty result has two causes, and threadless tells
        // them apart: no thread could be had, or the bound ran out.
        const auto error = runBounded<int>(
            d->pool,
            [root = *root, segments = location->segments] {
                // statItem fills in a kind, but here just its error code matters.
                EntryKind kind;
                return ShellVerbs::statItem(root, segments, &kind);
            },
            askBound, nullptr, &threadless);
        if (!error && threadless)
            throw noThread(QStringLiteral("Cannot find"), parsingName);
        if (!error)
            throw notResponding(QStringLiteral("Cannot find"), parsingName);
        if (*error)
            throw ShellError::fromErrno(QStringLiteral("Cannot find"), parsingName, *error);
    }
    return d->map.idList(*location);
}

// Resolves by the map alone and returns at once, so success does not mean that the file exists;
// waitForItem() is the variant that asks the host.
ItemIdList Namespace::parseInNamespace(const QString& parsingName) const
{
    const auto location = d->map.parse(parsingName);
    if (!location)
        throw ShellError(QStringLiteral("Cannot find \"%1\": it names nothing").arg(parsingName));
    return d->map.idList(*location);
}

// Answers without touching the host: roots from the map, other items from their parent's listing
// if that folder is in the cache. An empty result means not known here, which is no statement that
// the item is missing.
std::optional<Attributes> Namespace::knownAttributes(const ItemIdList& item) const
{
    const auto location = d->map.locate(item);
    if (!location)
        return std::nullopt;
    if (location->segments.isEmpty())
        return d->map.rootAttributes(*location);
    if (const auto parent = d->folders.find(item.parent())) {
        const qsizetype index = parent->indexOf(item.last());
        if (index >= 0)
            return parent->children().at(index).attributes();
    }
    return std::nullopt;
}

// Blocks for up to askBound, but just when knownAttributes() has no answer. An item that the map
// cannot locate throws before that.
Attributes Namespace::waitForAttributes(const ItemIdList& item) const
{
    const ItemLocation location = locateOrThrow(d->map, item);
    if (const auto known = knownAttributes(item))
        return *known;
    const auto root = d->map.rootDirectory(location);
    if (!root)
        throw ShellError(QStringLiteral("The item no longer exists in the namespace."));
    struct Answer {
        int error = 0;
        EntryKind kind;
    };
    bool threadless = false;
    // The answer is returned by value from the worker, so nothing on this stack is written to if
    // the wait ends first.
    const auto answer = runBounded<Answer>(
        d->pool,
        [root = *root, segments = location.segments] {
            Answer answer;
            answer.error = ShellVerbs::statItem(root, segments, &answer.kind);
            return answer;
        },
        askBound, nullptr, &threadless);
    const QString name = d->map.displayName(location, DisplayNameFlag::ForParsing);
    if (!answer && threadless)
        throw noThread(QStringLiteral("Cannot read"), name);
    if (!answer)
        throw notResponding(QStringLiteral("Cannot read"), name);
    if (answer->error)
        throw ShellError::fromErrno(QStringLiteral("Cannot read"), name, answer->error);
    // Built from the entry's kind and name alone. A directory .config, for example, gets
    // FileSystem, Folder, HasSubfolders and Hidden; HasSubfolders is assumed for every folder
    // here, since finding out would mean reading it.
    Attributes attributes = Attribute::FileSystem;
    if (answer->kind.isFolder)
        attributes |= Attribute::Folder | Attribute::HasSubfolders;
    if (answer->kind.type == FileType::Symlink)
        attributes |= Attribute::Link;
    if (item.last().startsWith('.'))
        attributes |= Attribute::Hidden;
    return attributes;
}

// An item the map cannot locate gives an empty string, not an exception.
QString Namespace::iconName(const ItemIdList& item, Attributes attributes, FileType type) const
{
    const auto location = d->map.locate(item);
    return location ? d->map.iconName(*location, attributes, type) : QString();
}

// False both for roots and class folders and for items that no longer resolve, so a caller can use
// it to enable commands without catching anything.
bool Namespace::isChangeable(const ItemIdList& item) const
{
    const auto location = d->map.locate(item);
    return location && isChangeableLocation(*location);
}

// Empty for an item that does not resolve as well as for one that resolves but has no path on the
// host.
std::optional<QByteArray> Namespace::hostPath(const ItemIdList& item) const
{
    const auto location = d->map.locate(item);
    return location ? d->map.hostPath(*location) : std::nullopt;
}

std::optional<QString> Namespace::parsingNameOfHostPath(const QByteArray& hostPath) const
{
    return d->map.parsingNameOfHostPath(hostPath);
}

// The returned function owns a snapshot of the map, so it stays usable after this namespace is
// gone and goes on naming paths by the drives of the time of this call. A path that no root covers
// comes back as the decoded host path.
std::function<QString(const QByteArray&)> Namespace::hostPathNamer() const
{
    auto map = std::make_shared<const NamespaceMap>(d->map);
    return [map](const QByteArray& hostPath) {
        return map->parsingNameOfHostPath(hostPath).value_or(QFile::decodeName(hostPath));
    };
}

// Looks in the cache before making a folder, so that views of the same item share one listing. The
// location is checked first, so a stale item throws and leaves nothing in the cache.
std::shared_ptr<Folder> Namespace::folder(const ItemIdList& item)
{
    locateOrThrow(d->map, item);
    if (auto existing = d->folders.find(item))
        return existing;
    std::shared_ptr<Folder> created(new Folder(*this, item));
    d->folders.insert(created);
    return created;
}

// Does the part of entering a directory that the map can decide, without waiting for the host.
// waitToEnterDirectory() and checkDirectory() both start here and so refuse the same names with
// the same errors.
DirectoryCheck::Target Namespace::enterTarget(const QString& parsingName) const
{
    const auto location = d->map.parse(parsingName);
    if (!location)
        throw enterError(parsingName, ENOENT);
    const DriveDescription* drive = d->map.drive(*location);
    const auto root = d->map.rootDirectory(*location);
    // Tested before the missing root below, so that an empty drive is reported as having no medium
    // and not as something that is no folder.
    if (drive && (!drive->medium || !root))
        throw enterError(parsingName, ENOMEDIUM);
    if (!root)
        throw ShellError(
            QStringLiteral("Cannot open \"%1\": it is not a folder on a disk").arg(parsingName));
    DirectoryCheck::Target target;
    target.pathName = parsingName;
    target.directory = d->map.idList(*location);
    target.root = *root;
    target.segments = location->segments;
    // Left empty for anything that is not a drive, which tells the worker in
    // waitToEnterDirectory() to skip the question about the medium.
    target.device = drive ? drive->device : QByteArray();
    if (!location->segments.isEmpty())
        target.fileName = d->map.displayName(*location, DisplayNameFlag::InFolder);
    return target;
}

ItemIdList Namespace::waitToEnterDirectory(const QString& parsingName,
                                           std::chrono::milliseconds bound)
{
    const DirectoryCheck::Target target = enterTarget(parsingName);
    bool threadless = false;
    const auto error = runBounded<int>(
        d->pool,
        [root = target.root, segments = target.segments, device = target.device] {
            // The medium is asked for again although enterTarget() looked at the map, because a
            // disc may have been taken out since the drives were last read. It is asked on the
            // worker because opening a device can block.
            if (!device.isEmpty() && !hasMedium(device))
                return ENOMEDIUM;
            return ShellVerbs::enterDirectory(root, segments);
        },
        bound, nullptr, &threadless);
    if (!error && threadless)
        throw noThread(QStringLiteral("Cannot open"), parsingName);
    if (!error)
        throw enterNotAnswering(parsingName);
    if (*error)
        throw enterError(parsingName, *error);
    return target.directory;
}

// enterTarget() runs before the check is made, so a name that the map refuses throws here and no
// check is returned.
std::unique_ptr<DirectoryCheck> Namespace::checkDirectory(const QString& parsingName,
                                                          std::chrono::milliseconds bound)
{
    return std::make_unique<DirectoryCheck>(d->pool, enterTarget(parsingName), bound);
}

// Gives the host path to open and, through name, the text for messages, which is set before the
// two later throws use it.
QByteArray Namespace::Private::openablePath(const ItemIdList& item, QString* name) const
{
    const ItemLocation location = locateOrThrow(map, item);
    *name = map.displayName(location, DisplayNameFlag::ForParsing);
    const auto path = map.hostPath(location);
    if (!path)
        throw ShellError(
            QStringLiteral("Cannot open \"%1\": it is not a file or folder on a disk").arg(*name));
    // PATH_MAX counts the terminating NUL. With the Linux value of 4096, a path of 4095 bytes
    // passes and one of 4096 throws.
    if (path->size() >= PATH_MAX)
        throw ShellError(QStringLiteral("Cannot open \"%1\": it lies too deep").arg(*name));
    return *path;
}

// An item without a usable path throws from this call; what goes wrong afterwards arrives through
// failed. The work returns its failure text, empty on success, and no answered step is passed
// because opening leaves the listing as it is.
void Namespace::open(const ItemIdList& item, QObject* context, std::function<void()> done,
                     VerbFailed failed)
{
    QString name;
    const QByteArray path = d->openablePath(item, &name);
    d->runOnHost(
        QStringLiteral("Cannot open \"%1\"").arg(name),
        [path] { return DesktopApplications::openWithDefault(path); }, context, std::move(done),
        std::move(failed), {}, openNotAnswered);
}

void Namespace::applicationsFor(const ItemIdList& item, QObject* context,
                                std::function<void(const DesktopApplications::Choice&)> listed,
                                VerbFailed failed)
{
    QString name;
    const QByteArray path = d->openablePath(item, &name);
    // Shared by both lambdas, so a worker that answers after the wait was given up still writes
    // into live memory.
    auto choice = std::make_shared<DesktopApplications::Choice>();
    d->runOnHost(
        QStringLiteral("Cannot open \"%1\"").arg(name),
        // Written before the worker answers; read only after it has.
        [path, choice] {
            QString failure;
            *choice = DesktopApplications::applicationsFor(path, &failure);
            return failure;
        },
        context, [choice, listed = std::move(listed)] { listed(*choice); }, std::move(failed), {},
        openNotAnswered);
}

// All paths are resolved before any work is handed over, so one item that cannot be opened throws
// and no application is started for the others.
void Namespace::openWith(const QList<ItemIdList>& items, const QString& applicationId,
                         QObject* context, std::function<void()> done, VerbFailed failed)
{
    if (items.isEmpty())
        throw ShellError(QStringLiteral("Cannot open nothing with \"%1\"").arg(applicationId));
    QList<QByteArray> paths;
    QStringList names;
    for (const ItemIdList& item : items) {
        QString name;
        paths.append(d->openablePath(item, &name));
        names.append(QStringLiteral("\"%1\"").arg(name));
    }
    d->runOnHost(
        QStringLiteral("Cannot open %1").arg(names.join(QStringLiteral(", "))),
        [paths, applicationId] { return DesktopApplications::openWith(applicationId, paths); },
        context, std::move(done), std::move(failed), {}, openNotAnswered);
}

// Gathers what a verb needs into a value that a worker can carry, since the map and the folder
// cache belong to this thread. Empty when the location has no root directory, which callers report
// as a missing medium.
std::optional<ShellVerbs::Target> Namespace::Private::verbTarget(const ItemLocation& location,
                                                                 const ItemIdList& item) const
{
    const auto root = map.rootDirectory(location);
    if (!root)
        return std::nullopt;
    ShellVerbs::Target target{*root, location.segments, std::nullopt, {}};
    // Filled in just when the parent folder is in the cache; otherwise the target carries no
    // listed directory.
    if (const auto parent = folders.find(item.parent()))
        target.listedParent = parent->listedDirectory();
    return target;
}

void Namespace::Private::runVerb(const ItemIdList& item, const QString& what,
                                 std::function<QString()> work, QObject* context,
                                 std::function<void()> done, VerbFailed failed)
{
    const QPointer<Namespace> space(owner);
    // The refresh is passed as the answered step and not put into done, so it does not depend on
    // the outcome or on the context still being there. The folder is looked up again at that time,
    // and one that has left the cache needs no refresh.
    runOnHost(
        what, std::move(work), context, std::move(done), std::move(failed),
        [space, parent = item.parent()] {
            if (space)
                if (const auto folder = space->d->folders.find(parent))
                    folder->refresh();
        },
        verbNotAnswered);
}

// Turns a worker's outcome into one of three ends. An answer with an empty reason calls done, an
// answer with a reason calls failed with what, a colon and the reason, and no answer calls failed
// with the text that notAnswered picks by whether the work had begun.
void Namespace::Private::runOnHost(const QString& what, std::function<QString()> work,
                                   QObject* context, std::function<void()> done, VerbFailed failed,
                                   std::function<void()> answered,
                                   QString (*notAnswered)(bool begun))
{
    // Kept beside the guard because a null guard alone cannot tell a caller who gave no context,
    // and still expects done, from one whose context has been destroyed.
    const bool hasContext = context != nullptr;
    const QPointer<QObject> guard(context);
    const QPointer<Namespace> space(owner);
    verbs->run(
        std::move(work),
        [hasContext, guard, what, notAnswered, done = std::move(done),
         failed = std::move(failed)](const VerbRunner::Outcome& outcome) {
            if (outcome.answered && outcome.reason.isEmpty()) {
                // The context guards done alone. failed is called even when the context is gone,
                // so it must not rely on objects that go with it.
                if (!hasContext || guard)
                    done();
            } else if (outcome.answered)
                failed(ShellError(what + QStringLiteral(": ") + outcome.reason));
            else
                failed(ShellError(what + notAnswered(outcome.begun),
                                  ShellError::Reason::NotResponding));
        },
        [space, what, answered = std::move(answered)](const QString& lateFailure) {
            // The relisting and the late message both need the namespace, so an answer that
            // arrives after it has gone is dropped.
            if (!space)
                return;
            if (answered)
                answered();
            // The user was told it might still happen; that it did not is news.
            if (!lateFailure.isEmpty())
                emit space->verbFailedLate(what + QStringLiteral(": ") + lateFailure);
        });
}

// Each check here throws before any work is queued, so an exception means that nothing was
// changed. Failures on the host come through failed.
void Namespace::rename(const ItemIdList& item, const QString& newName, QObject* context,
                       std::function<void(const ItemIdList& renamed)> done, VerbFailed failed)
{
    const ItemLocation location = locateOrThrow(d->map, item);
    const QString name = d->map.displayName(location, DisplayNameFlag::ForParsing);
    const QString what = QStringLiteral("Cannot rename \"%1\" to \"%2\"").arg(name, newName);
    if (!isChangeableLocation(location))
        throw ShellError(what + QStringLiteral(": it is not a file or folder that can be renamed"));
    if (const auto problem = ShellVerbs::checkNewName(newName))
        throw ShellError(what + QStringLiteral(": ") + *problem);
    const QByteArray hostName = nameToHost(newName);
    // A rename stays in the same directory, so the new id list is the parent with the new host
    // name and is known before the host is asked.
    const ItemIdList renamed = item.parent().child(hostName);
    const auto target = d->verbTarget(location, item);
    if (!target)
        throw ShellError(what + QStringLiteral(": there is no medium in the drive"));
    // The host has nothing to do for an unchanged name. done still comes from the event loop after
    // this call has returned, and is dropped if the context is destroyed before that.
    if (hostName == location.segments.last()) {
        QTimer::singleShot(0, context ? context : this, [done, renamed] { done(renamed); });
        return;
    }
    d->runVerb(
        item, what, [target = *target, hostName] { return ShellVerbs::rename(target, hostName); },
        context, [done = std::move(done), renamed] { done(renamed); }, std::move(failed));
}

// Checks in the same order as rename(): the item must resolve, lie below a root, and have a medium
// under it before the trash itself is looked at.
void Namespace::moveToTrash(const ItemIdList& item, QObject* context, std::function<void()> done,
                            VerbFailed failed)
{
    const ItemLocation location = locateOrThrow(d->map, item);
    const QString name = d->map.displayName(location, DisplayNameFlag::ForParsing);
    const QString what = QStringLiteral("Cannot move \"%1\" to the trash").arg(name);
    if (!isChangeableLocation(location))
        throw ShellError(what + QStringLiteral(": it is not a file or folder on a disk"));
    auto target = d->verbTarget(location, item);
    if (!target)
        throw ShellError(what + QStringLiteral(": there is no medium in the drive"));
    // Found before the work is queued, so a missing home trash is reported at once and the worker
    // gets the path along with its target.
    target->homeTrash = HostTrash::homeTrashPath();
    if (target->homeTrash.isEmpty())
        throw ShellError(what + QStringLiteral(": ") + HostTrash::homeTrashMissing());
    d->runVerb(
        item, what, [target = *target] { return ShellVerbs::moveToTrash(target); }, context,
        std::move(done), std::move(failed));
}

void Namespace::newFolder(const ItemIdList& folder, QObject* context,
                          std::function<void(const ItemIdList& made)> done, VerbFailed failed)
{
    const ItemLocation location = locateOrThrow(d->map, folder);
    const QString name = d->map.displayName(location, DisplayNameFlag::ForParsing);
    const QString what = QStringLiteral("Cannot make a new folder in \"%1\"").arg(name);
    // Both cases lack a root directory, but a drive lacks it for want of a medium, while a class
    // folder has none to offer.
    if (!d->map.rootDirectory(location))
        throw ShellError(what + (d->map.drive(location)
                                     ? QStringLiteral(": there is no medium in the drive")
                                     : QStringLiteral(": it is not a folder on a disk")));
    // The target is the new folder's first name, in the folder as its listing read it.
    const QByteArray base = QByteArrayLiteral("New Folder");
    const ItemIdList placeholder = folder.child(base);
    // verbTarget() and runVerb() both work on the parent of the item they get. Extending the
    // location and the id list by a child makes the folder itself that parent, so its listed
    // directory is used and it is the one refreshed.
    ItemLocation inside = location;
    inside.segments.append(base);
    const auto target = d->verbTarget(inside, placeholder);
    if (!target)
        throw ShellError(what + QStringLiteral(": there is no medium in the drive"));
    // The worker stores the name it really gave the folder here, and done builds the id list from
    // that and not from the placeholder.
    const auto made = std::make_shared<QByteArray>();
    d->runVerb(
        placeholder, what,
        [target = *target, made] { return ShellVerbs::makeFolder(target, made.get()); }, context,
        [done = std::move(done), folder, made] { done(folder.child(*made)); }, std::move(failed));
}

// The order matters: the old directories are noted, then the map changes, then the folders are
// told, and the signal comes last so that its handlers find map and folders up to date.
void Namespace::updateDrives(const QVector<DriveDescription>& drives,
                             const QVector<ShareDescription>& shares)
{
    // The folders on drives and shares, with the directory each stands on before the
    // change: those whose directory changes (or goes) must not show the old contents.
    QList<std::pair<std::shared_ptr<Folder>, std::optional<QByteArray>>> onMedia;
    for (std::shared_ptr<Folder>& folder : d->folders.folders()) {
        const auto location = d->map.locate(folder->idList());
        if (location && (location->root == Root::Drive || location->root == Root::Share))
            onMedia.append({std::move(folder), d->map.rootDirectory(*location)});
    }
    d->map.setDrives(drives, shares);
    // These three folders, the desktop, the computer and the network, show the drives and shares
    // themselves. One that has not been listed yet is left alone, as it has no old contents to
    // replace.
    for (const ItemIdList& list : {ItemIdList(), d->map.idList({Root::Computer, -1, {}}),
                                   d->map.idList({Root::Network, -1, {}})}) {
        if (const auto folder = d->folders.find(list)) {
            if (folder->state() != Folder::State::NotListed)
                folder->refresh();
        }
    }
    for (const auto& [folder, before] : std::as_const(onMedia)) {
        // A folder on D: that stood on /media/a is told if D: now has another directory, no
        // directory, or no longer resolves. If D: still stands on /media/a, its listing is kept.
        const auto location = d->map.locate(folder->idList());
        if ((location ? d->map.rootDirectory(*location) : std::nullopt) != before)
            folder->rootChanged();
    }
    emit drivesChanged();
}

// Does nothing when there is no reader, as with drives given by the description.
void Namespace::rereadDrives()
{
    if (d->driveReader)
        d->driveReader->request();
}

// Replaces any earlier reader, whose connections end with it, so just one reader can change the
// drives. The new one starts from the drives now in the map, which lets the reading function keep
// their letters.
void Namespace::setDriveReader(
    std::function<HostDrives(const QVector<DriveDescription>& shown)> read,
    std::chrono::milliseconds bound)
{
    delete d->driveReader;
    d->driveReader = new DriveReader(d->pool, d->relay, std::move(read),
                                     d->map.description().drives, bound, this);
    connect(d->driveReader, &DriveReader::drivesRead, this,
            [this](const HostDrives& host) { updateDrives(host.drives, host.shares); });
    connect(d->driveReader, &DriveReader::readFailed, this, &Namespace::drivesUnreadable);
}

// The desktop folder is made to watch anew just when the value really changes, and after the map
// holds it, so that the new watch sees the new state.
void Namespace::setDesktopFound(bool found)
{
    if (found == d->map.desktopFound())
        return;
    d->map.setDesktopFound(found);
    if (const auto desktop = d->folders.find(ItemIdList()))
        desktop->rewatch();
}

void Namespace::setWatchLimit(int limit)
{
    d->watch->setLimit(limit);
}

void Namespace::setFirstBatchHook(std::function<void()> hook)
{
    d->folders.setFirstBatchHook(std::move(hook));
}

void Namespace::setListingEntryLimit(qsizetype limit)
{
    d->folders.setEntryLimit(limit);
}

// Refers to the live map, which updateDrives() changes in place; hostPathNamer() takes a copy
// where the names must stay fixed.
const NamespaceMap& Namespace::map() const
{
    return d->map;
}

// The watch is made in the constructor and deleted in the destructor, so the reference holds as
// long as the namespace does.
FolderWatch& Namespace::folderWatch()
{
    return *d->watch;
}

FolderCache& Namespace::folderCache()
{
    return d->folders;
}

} // namespace shell
