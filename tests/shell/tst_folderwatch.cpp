#include "PermissionsEnforced.h"
#include "ShellFixture.h"
#include <shell/ShellError.h>

#include <QElapsedTimer>
#include <QtTest>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace shell;

// Watching through Folder::watch tokens (FolderWatch), and the drive changes that refresh
// Computer.
class tst_FolderWatch : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void watchSeesChanges_data();
    void watchSeesChanges();
    void stormIsCoalesced();
    void watchedAgainAtOnce();
    void watchLimit();
    void noWatchesAtAll();
    void goneBeforeItsWatch();
    void unreadableSaysItThroughItsListing();
    void childWatchSeesSubfoldersComeAndGo();
    void childModesAreCheckedAgain();
    void drivesChanged();
    void foldersOnAChangedDriveFollowIt_data();
    void foldersOnAChangedDriveFollowIt();

private:
    QByteArray path(const char* relative) const { return m_root + '/' + relative; }
    std::shared_ptr<Folder> folderAt(const QString& parsingName)
    {
        return m_space->folder(m_space->waitForItem(parsingName));
    }

    std::unique_ptr<fixture::TemporaryTree> m_dir;
    QByteArray m_root;
    std::unique_ptr<Namespace> m_space;
};

void tst_FolderWatch::init()
{
    m_dir = std::make_unique<fixture::TemporaryTree>();
    QVERIFY(m_dir->isValid());
    m_root = m_dir->path();
    m_space = std::make_unique<Namespace>(fixture::description(m_root));
    fixture::make(path("c/kinds/"));
    fixture::make(path("c/kinds/f.txt"));
}

void tst_FolderWatch::cleanup()
{
    m_space.reset();
    m_dir.reset();
}

void tst_FolderWatch::watchSeesChanges_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QList<QByteArray>>("removed");
    QTest::addColumn<QByteArray>("renamedTo"); // f.txt's new name, told as a rename
    QTest::newRow("create") << QByteArray("create") << QStringList{"born"} << QList<QByteArray>{}
                            << QByteArray();
    QTest::newRow("delete") << QByteArray("delete") << QStringList{} << QList<QByteArray>{"f.txt"}
                            << QByteArray();
    QTest::newRow("rename") << QByteArray("rename") << QStringList{} << QList<QByteArray>{}
                            << QByteArray("g.txt");
    // Moved on within the folder before the refresh: one rename from where it was shown.
    QTest::newRow("rename twice") << QByteArray("rename twice") << QStringList{}
                                  << QList<QByteArray>{} << QByteArray("h.txt");
    // A name that comes while another goes is no rename unless the host said it moved.
    QTest::newRow("delete and create") << QByteArray("delete and create") << QStringList{"g.txt"}
                                       << QList<QByteArray>{"f.txt"} << QByteArray();
}

void tst_FolderWatch::watchSeesChanges()
{
    QFETCH(QByteArray, change);
    QFETCH(QStringList, added);
    QFETCH(QList<QByteArray>, removed);
    QFETCH(QByteArray, renamedTo);
    const auto folder = folderAt("C:\\kinds");
    QVERIFY(fixture::list(*folder));
    const Folder::WatchToken token = folder->watch();
    QVERIFY(folder->isWatched());
    // Once a first change has been seen, the watch is surely in place (a folder also
    // refreshes once when its watch begins), so the change below is seen through it.
    fixture::make(path("c/kinds/first"));
    QTRY_VERIFY(folder->indexOf("first") >= 0);
    QSignalSpy addedSpy(folder.get(), &Folder::childrenAdded);
    QSignalSpy removedSpy(folder.get(), &Folder::childrenRemoved);
    QSignalSpy renamedSpy(folder.get(), &Folder::childRenamed);
    if (change == "create") {
        fixture::make(path("c/kinds/born"));
    } else if (change == "delete") {
        QCOMPARE(::unlink(path("c/kinds/f.txt").constData()), 0);
    } else if (change == "delete and create") {
        QCOMPARE(::unlink(path("c/kinds/f.txt").constData()), 0);
        fixture::make(path("c/kinds/g.txt"));
    } else {
        QCOMPARE(::rename(path("c/kinds/f.txt").constData(), path("c/kinds/g.txt").constData()), 0);
        if (change == "rename twice")
            QCOMPARE(::rename(path("c/kinds/g.txt").constData(), path("c/kinds/h.txt").constData()),
                     0);
    }
    QTRY_VERIFY(addedSpy.size() + removedSpy.size() + renamedSpy.size() >=
                (added.isEmpty() ? 0 : 1) + (removed.isEmpty() ? 0 : 1) +
                    (renamedTo.isEmpty() ? 0 : 1));
    QCOMPARE(renamedSpy.size(), renamedTo.isEmpty() ? 0 : 1);
    if (!renamedTo.isEmpty()) {
        QCOMPARE(renamedSpy.first().first().toByteArray(), QByteArray("f.txt"));
        QCOMPARE(renamedSpy.first().last().value<ChildItem>().id(), renamedTo);
        QCOMPARE(folder->indexOf("f.txt"), -1);
        QVERIFY(folder->indexOf(renamedTo) >= 0);
    }
    QCOMPARE(addedSpy.isEmpty() ? QStringList()
                                : fixture::names(addedSpy.first().first().value<ChildItems>()),
             added);
    QCOMPARE(removedSpy.isEmpty() ? QList<QByteArray>()
                                  : removedSpy.first().first().value<QList<QByteArray>>(),
             removed);
}

// A folder let go and watched again before its first watch was in place: both adds get
// the host's one watch descriptor of the directory, and ending the first must not end it.
void tst_FolderWatch::watchedAgainAtOnce()
{
    const auto folder = folderAt("C:\\kinds");
    QVERIFY(fixture::list(*folder));
    folder->watch().reset();
    const Folder::WatchToken token = folder->watch();
    // The first change may be caught by the refresh that follows the watch's start; the
    // second one comes after that and only the watch can see it.
    fixture::make(path("c/kinds/one"));
    QTRY_VERIFY(folder->indexOf("one") >= 0);
    fixture::make(path("c/kinds/two"));
    QTRY_VERIFY(folder->indexOf("two") >= 0);
}

void tst_FolderWatch::stormIsCoalesced()
{
    fixture::make(path("c/storm/"));
    const auto folder = folderAt("C:\\storm");
    QVERIFY(fixture::list(*folder));
    const Folder::WatchToken token = folder->watch();
    QSignalSpy added(folder.get(), &Folder::childrenAdded);
    // The storm lasts many turns of the event loop, each bringing new changes, as a copy
    // into the folder does; made all at once, the watch would hear it as one change.
    constexpr int Turns = 60;
    constexpr int FilesPerTurn = 50;
    int turn = 0;
    QTimer storm;
    storm.setInterval(20);
    connect(&storm, &QTimer::timeout, [&] {
        for (int i = 0; i < FilesPerTurn; ++i)
            fixture::make(path("c/storm/") + QByteArray::number(turn * FilesPerTurn + i));
        if (++turn == Turns)
            storm.stop();
    });
    QElapsedTimer lasted;
    lasted.start();
    storm.start();
    QTRY_COMPARE_WITH_TIMEOUT(turn, Turns, 30000);
    const qint64 stormTime = lasted.elapsed();
    QTRY_COMPARE(folder->children().size(), Turns * FilesPerTurn);
    // At most one re-list per 200 ms while the storm lasts, plus the one after the watch
    // is in place and the trailing one.
    QVERIFY2(added.size() <= stormTime / 200 + 3,
             qPrintable(QStringLiteral("%1 refreshes in %2 ms").arg(added.size()).arg(stormTime)));
}

// A folder whose directory goes before its watch is in place is told as a folder that went
// while watched: its listing fails. Its watch is not called unavailable, which would ask the
// user to refresh by hand a folder that is no more.
void tst_FolderWatch::goneBeforeItsWatch()
{
    fixture::make(path("c/doomed/"));
    const auto folder = folderAt("C:\\doomed");
    QVERIFY(fixture::list(*folder));
    QCOMPARE(::rmdir(path("c/doomed").constData()), 0);
    QSignalSpy unavailable(folder.get(), &Folder::watchUnavailable);
    QSignalSpy failed(folder.get(), &Folder::listingFailed);
    const Folder::WatchToken token = folder->watch();
    QVERIFY(failed.wait());
    QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable.value(0).value(0).toString()));
    QCOMPARE(folder->state(), Folder::State::Failed);
}

// A folder that can be neither listed nor watched (access denied to both) is told through
// its listing alone: a watch notice would ask the user to refresh by hand a folder that
// shows nothing. Once it can be read, it is listed and watched as any other.
void tst_FolderWatch::unreadableSaysItThroughItsListing()
{
    fixture::make(path("c/locked/"));
    QCOMPARE(::chmod(path("c/locked").constData(), 0), 0);
    // Root reads any directory: without that power, in a namespace whose workers start
    // without it.
    fixture::PermissionsEnforced enforced;
    QVERIFY2(enforced.isActive(), "the capabilities to read any directory cannot be dropped");
    m_space = std::make_unique<Namespace>(fixture::description(m_root));
    const auto folder = folderAt("C:\\locked");
    QSignalSpy unavailable(folder.get(), &Folder::watchUnavailable);
    QSignalSpy failed(folder.get(), &Folder::listingFailed);
    const Folder::WatchToken token = folder->watch();
    folder->populate();
    QVERIFY(failed.wait());
    QVERIFY(failed.first().first().toString().contains(QStringLiteral("access is denied")));

    QCOMPARE(::chmod(path("c/locked").constData(), 0755), 0);
    QSignalSpy listed(folder.get(), &Folder::listed);
    folder->refresh();
    QVERIFY(listed.wait());
    QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable.value(0).value(0).toString()));
    QSignalSpy added(folder.get(), &Folder::childrenAdded);
    fixture::make(path("c/locked/new.txt"));
    QVERIFY(added.wait()); // seen by the watch placed now
    QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable.value(0).value(0).toString()));
}

// A child watch (a collapsed tree node's) sees folders come into the child and go, and has
// that child alone checked again; the child itself is never listed. Files, hidden folders
// and a dropped watch ask for nothing.
void tst_FolderWatch::childWatchSeesSubfoldersComeAndGo()
{
    for (const char* name : {"c/tree/", "c/tree/empty/", "c/tree/full/", "c/tree/full/inner/",
                             "c/tree/full/x", "c/elsewhere/"})
        fixture::make(path(name));
    const auto tree = folderAt("C:\\tree");
    tree->settleSubfolders();
    QVERIFY(fixture::list(*tree));
    const auto attributes = [&](const QByteArray& id) {
        return tree->children().at(tree->indexOf(id)).attributes();
    };
    QTRY_VERIFY(attributes("empty").testFlag(Attribute::SubfoldersSettled) &&
                attributes("full").testFlag(Attribute::SubfoldersSettled));
    const auto arrow = [&](const QByteArray& id) {
        return attributes(id).testFlag(Attribute::HasSubfolders);
    };
    QVERIFY(!arrow("empty"));
    // The folder object the child would be listed by, if it were watched as a folder.
    const auto empty = folderAt("C:\\tree\\empty");
    QSignalSpy updated(tree.get(), &Folder::childrenUpdated);
    Folder::WatchToken watch = tree->watchSubfolders("empty");
    const Folder::WatchToken full = tree->watchSubfolders("full");
    // Checked once watched: what came before the watch is not missed.
    QTRY_COMPARE(updated.size(), 1);
    QCOMPARE(fixture::names(updated.takeFirst().first().value<ChildItems>()),
             (QStringList{"empty", "full"}));

    struct Step {
        const char* what;
        std::function<int()> change;
        const char* child;
        bool arrow;
    };
    const QByteArray in = path("c/tree/empty/");
    // A hidden folder earns no arrow, and a file in a child that has one cannot take it.
    fixture::make(in + ".hidden/");
    fixture::make(path("c/tree/full/y"));
    QVERIFY(!updated.wait(700));
    const QList<Step> steps = {
        {"mkdir", [&] { return ::mkdir(in + "newsub", 0755); }, "empty", true},
        {"rmdir", [&] { return ::rmdir(in + "newsub"); }, "empty", false},
        {"moved in", [&] { return ::rename(path("c/elsewhere"), in + "moved"); }, "empty", true},
        {"moved out", [&] { return ::rename(in + "moved", path("c/elsewhere")); }, "empty", false},
        {"link to a folder", [&] { return ::symlink("../full", in + "link"); }, "empty", true},
        {"link removed", [&] { return ::unlink(in + "link"); }, "empty", false},
        {"last subfolder gone", [&] { return ::rmdir(path("c/tree/full/inner")); }, "full", false},
    };
    for (const Step& step : steps) {
        QCOMPARE(step.change(), 0);
        QTRY_VERIFY2(arrow(step.child) == step.arrow, step.what);
        // Only the child that changed was checked again.
        for (const QList<QVariant>& signal : std::as_const(updated))
            QCOMPARE(fixture::names(signal.first().value<ChildItems>()),
                     QStringList{QString::fromLatin1(step.child)});
        updated.clear();
    }
    watch.reset();
    QCOMPARE(::mkdir(in + "after", 0755), 0);
    QVERIFY(!updated.wait(700));
    QVERIFY(!arrow("empty"));
    QCOMPARE(empty->state(), Folder::State::NotListed);
}

// A child folder whose modes change in a watched folder is checked again: the mark of a
// folder the user may not open comes and goes with them.
void tst_FolderWatch::childModesAreCheckedAgain()
{
    for (const char* name : {"c/tree/", "c/tree/locked/", "c/tree/locked/inner/"})
        fixture::make(path(name));
    fixture::PermissionsEnforced enforced;
    QVERIFY2(enforced.isActive(), "the capabilities to read any directory cannot be dropped");
    m_space = std::make_unique<Namespace>(fixture::description(m_root));
    const auto tree = folderAt("C:\\tree");
    const Folder::WatchToken token = tree->watch();
    tree->settleSubfolders();
    QVERIFY(fixture::list(*tree));
    const auto attributes = [&] {
        return tree->children().at(tree->indexOf("locked")).attributes();
    };
    QTRY_VERIFY(attributes().testFlag(Attribute::SubfoldersSettled));
    QVERIFY(attributes().testFlag(Attribute::HasSubfolders));
    QVERIFY(!attributes().testFlag(Attribute::Unreadable));
    QCOMPARE(::chmod(path("c/tree/locked").constData(), 0), 0);
    QTRY_VERIFY(attributes().testFlag(Attribute::Unreadable));
    QVERIFY(!attributes().testFlag(Attribute::HasSubfolders));
    QCOMPARE(::chmod(path("c/tree/locked").constData(), 0755), 0);
    QTRY_VERIFY(!attributes().testFlag(Attribute::Unreadable));
    QVERIFY(attributes().testFlag(Attribute::HasSubfolders));
}

// Past the limit, the folders left unwatched are named in one notice, are right on a manual
// refresh, and get a watch as soon as another watch goes.
void tst_FolderWatch::watchLimit()
{
    m_space->setWatchLimit(1);
    for (const char* name : {"c/a/", "c/b/"})
        fixture::make(path(name));
    const auto kinds = folderAt("C:\\kinds");
    const auto root = folderAt("C:\\");
    const auto a = folderAt("C:\\a");
    const auto b = folderAt("C:\\b");
    for (const auto& folder : {kinds, root, a, b})
        QVERIFY(fixture::list(*folder));
    QSignalSpy rootSays(root.get(), &Folder::watchUnavailable);
    QSignalSpy aSays(a.get(), &Folder::watchUnavailable);
    Folder::WatchToken first = kinds->watch();
    const Folder::WatchToken second = root->watch();
    const Folder::WatchToken again = root->watch();
    const Folder::WatchToken third = a->watch();
    QVERIFY(rootSays.wait());
    QVERIFY(!aSays.wait(400)); // one notice for the whole burst
    QCOMPARE(rootSays.size(), 1);
    QCOMPARE(rootSays.first().first().toString(),
             QStringLiteral("2 folders are not refreshed automatically, namely \"C:\\\" and "
                            "\"C:\\a\": no more folders can be watched at once. Refresh them by "
                            "hand for now; they are watched again once other folders are "
                            "closed."));
    // Without a watch a change shows on a manual refresh only.
    QSignalSpy added(root.get(), &Folder::childrenAdded);
    fixture::make(path("c/later"));
    QVERIFY(!added.wait(500));
    root->refresh();
    QVERIFY(added.wait());
    QVERIFY(root->indexOf("later") >= 0);

    // The watch of C:\kinds goes: C:\, first to wait, is watched and follows a change itself.
    first.reset();
    added.clear();
    fixture::make(path("c/sooner"));
    QVERIFY(added.wait());
    QVERIFY(root->indexOf("sooner") >= 0);
    // C:\a still waits, and the next folder past the limit is not said again meanwhile.
    QSignalSpy bSays(b.get(), &Folder::watchUnavailable);
    const Folder::WatchToken fourth = b->watch();
    QVERIFY(!bSays.wait(400));
}

// The host gives no inotify instance (EMFILE: its per-user limit, or the open files, used up):
// one notice says that nothing refreshes by itself, naming no folder, for the first folder
// watched; the others say nothing more.
void tst_FolderWatch::noWatchesAtAll()
{
    m_space.reset();
    struct rlimit files;
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &files), 0);
    {
        // No descriptor can be opened while the namespace (and its inotify instance) is made.
        int highest = 0;
        for (int fd = 0; fd < 4096; ++fd)
            if (::fcntl(fd, F_GETFD) != -1)
                highest = fd;
        struct rlimit none = files;
        none.rlim_cur = rlim_t(highest + 1);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &none), 0);
        QList<int> fillers; // the free numbers below the limit
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            fillers.append(fd);
        const int probe = ::dup(0);
        const int error = errno;
        m_space = std::make_unique<Namespace>(fixture::description(m_root));
        for (const int fd : std::as_const(fillers))
            ::close(fd);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &files), 0);
        QCOMPARE(probe, -1);
        QCOMPARE(error, EMFILE);
    }
    fixture::make(path("c/a/"));
    const auto root = folderAt("C:\\");
    const auto a = folderAt("C:\\a");
    for (const auto& folder : {root, a})
        QVERIFY(fixture::list(*folder));
    QSignalSpy rootSays(root.get(), &Folder::watchUnavailable);
    QSignalSpy aSays(a.get(), &Folder::watchUnavailable);
    const Folder::WatchToken first = root->watch();
    const Folder::WatchToken second = a->watch();
    QTRY_COMPARE(rootSays.size(), 1);
    QCOMPARE(rootSays.first().first().toString(),
             QStringLiteral("No folder is refreshed automatically: the system allows this program "
                            "no more file watches (its inotify instances, or the open files they "
                            "need, are used up). Refresh folders by hand to see changes."));
    QVERIFY(!aSays.wait(400));
}

void tst_FolderWatch::drivesChanged()
{
    const auto computer = m_space->folder(
        m_space->waitForItem(QStringLiteral("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}")));
    QVERIFY(fixture::list(*computer));
    QSignalSpy changed(m_space.get(), &Namespace::drivesChanged);
    QSignalSpy added(computer.get(), &Folder::childrenAdded);
    QSignalSpy removed(computer.get(), &Folder::childrenRemoved);
    NamespaceDescription description = fixture::description(m_root);
    DriveDescription f;
    f.letter = u'F';
    f.kind = DriveKind::Removable;
    f.hostPath = path("share");
    description.drives.append(f);
    m_space->updateDrives(description.drives, description.shares);
    QCOMPARE(changed.size(), 1);
    QVERIFY(added.wait());
    QCOMPARE(fixture::names(added.first().first().value<ChildItems>()),
             QStringList{"Removable Disk (F:)"});
    QCOMPARE(m_space->displayName(m_space->waitForItem("F:\\"), DisplayNameFlag::Normal),
             "Removable Disk (F:)");
    description.drives.removeFirst(); // C: goes away
    m_space->updateDrives(description.drives, description.shares);
    QVERIFY(removed.wait());
    QCOMPARE(removed.first().first().value<QList<QByteArray>>(),
             QList<QByteArray>{QByteArray("\0C", 2)});
    QVERIFY_THROWS_EXCEPTION(ShellError, m_space->waitForItem("C:\\"));
}

// A drive whose medium is changed, or that goes, must not go on showing what it held.
void tst_FolderWatch::foldersOnAChangedDriveFollowIt_data()
{
    QTest::addColumn<bool>("driveGoes");
    QTest::newRow("another medium in the drive") << false;
    QTest::newRow("the drive goes") << true;
}

void tst_FolderWatch::foldersOnAChangedDriveFollowIt()
{
    QFETCH(bool, driveGoes);
    fixture::make(path("d/old.txt"));
    fixture::make(path("share/new.txt"));
    const auto drive = folderAt("D:\\");
    QVERIFY(fixture::list(*drive));
    const Folder::WatchToken token = drive->watch();
    // Once a change has been seen the watch is in place, and its first refresh is done.
    fixture::make(path("d/probe"));
    QTRY_COMPARE(fixture::names(drive->children()), (QStringList{"old.txt", "probe"}));
    QSignalSpy failed(drive.get(), &Folder::listingFailed);
    NamespaceDescription description = fixture::description(m_root);
    if (driveGoes)
        description.drives.removeAt(1);
    else
        description.drives[1].hostPath = path("share");
    m_space->updateDrives(description.drives, description.shares);
    if (driveGoes) {
        QVERIFY(failed.wait());
        QVERIFY(drive->children().isEmpty());
        return;
    }
    QTRY_COMPARE(fixture::names(drive->children()), QStringList{"new.txt"});
    // The watch follows the drive to its new medium.
    fixture::make(path("share/later.txt"));
    QTRY_VERIFY(drive->indexOf("later.txt") >= 0);
    QVERIFY(failed.isEmpty());
}

QTEST_GUILESS_MAIN(tst_FolderWatch)
#include "tst_folderwatch.moc"
