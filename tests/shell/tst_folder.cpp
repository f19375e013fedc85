#include "FaultMount.h"
#include "ShellFixture.h"
#include <host/ThreadBudget.h>
#include <listing/DirectoryReader.h>
#include <listing/LinkResolver.h>
#include <shell/DetailsReader.h>
#include <shell/ShellError.h>

#include <QElapsedTimer>
#include <QSemaphore>
#include <QtTest>
#include <climits>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

using namespace shell;

class tst_Folder : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listsByKind_data();
    void listsByKind();
    void entryKindsWithoutOpening();
    void iconsByFileKind_data();
    void iconsByFileKind();
    void batches_data();
    void batches();
    void failures_data();
    void failures();
    void readFailsPartWay();
    void deletedWhileListing();
    void droppedFolderCancelsItsListing();
    void mediumChangedWhileListing();
    void oneObjectPerFolder();
    void settlesSubfolders_data();
    void settlesSubfolders();
    void hungChildHoldsBackOnlyItself_data();
    void hungChildHoldsBackOnlyItself();
    void refreshSendsTheDifference();
    void driveIconFollowsItsKind();
    void nameListedTwiceShowsOnce_data();
    void nameListedTwiceShowsOnce();
    void refreshChangesManyKindsWithTheIndexTableBuilt();
    void deeperThanPathMax();
    void linksIntoAHungMount();
    void hungMountDelaysNothingElse();
    void hungListingSaysSoAndIsPickedUp();
    void listingWithoutMemoryFails();
    void endlessListingStops();
    void untypedEntriesComeInGroups();
    void slowUntypedDriveKeepsAnswering();

private:
    QByteArray path(const char* relative) const { return m_root + '/' + relative; }
    // Makes a folder of count empty files named 0, 1, 2...
    void fill(const char* folder, int count)
    {
        fixture::make(path(folder) + '/');
        for (int i = 0; i < count; ++i)
            fixture::make(path(folder) + '/' + QByteArray::number(i));
    }
    // Holds every listing's worker after its first batch until resume is released. The
    // hook co-owns the semaphores: a worker let go (and cancelled, so it says nothing more)
    // may not have left acquire() yet when the test function returns.
    struct BatchPause {
        QSemaphore firstBatch;
        QSemaphore resume;
    };
    std::shared_ptr<BatchPause> pauseAfterFirstBatch()
    {
        auto pause = std::make_shared<BatchPause>();
        m_space->setFirstBatchHook([pause] {
            pause->firstBatch.release();
            pause->resume.acquire();
        });
        return pause;
    }
    std::shared_ptr<Folder> folderAt(const QString& parsingName)
    {
        return m_space->folder(m_space->waitForItem(parsingName));
    }
    // Lists the folder and asks for its subfolders to be settled: before the listing starts
    // (askedFirst), or once it is done. False when the listing never ended.
    static bool listAndSettle(Folder& folder, bool askedFirst)
    {
        if (askedFirst)
            folder.settleSubfolders();
        folder.populate();
        if (!askedFirst) {
            if (!QTest::qWaitFor([&] { return folder.state() == Folder::State::Listed; }))
                return false;
            folder.settleSubfolders();
        }
        return true;
    }

    std::unique_ptr<fixture::TemporaryTree> m_dir;
    QByteArray m_root;
    std::unique_ptr<Namespace> m_space;
};

void tst_Folder::init()
{
    m_dir = std::make_unique<fixture::TemporaryTree>();
    QVERIFY(m_dir->isValid());
    m_root = m_dir->path();
    m_space = std::make_unique<Namespace>(fixture::description(m_root));
    for (const char* name : {"c/kinds/", "c/kinds/sub/", "c/kinds/f.txt", "c/kinds/.hid",
                             "c/kinds/.hdir/", "c/kinds/caf\xe9", "c/kinds/back\\slash"})
        fixture::make(path(name));
    QCOMPARE(::symlink("sub", path("c/kinds/to-dir").constData()), 0);
    QCOMPARE(::symlink("f.txt", path("c/kinds/to-file").constData()), 0);
    QCOMPARE(::symlink("nowhere", path("c/kinds/broken").constData()), 0);
    // Opening a FIFO to learn its type would block the listing forever.
    QCOMPARE(::mkfifo(path("c/kinds/pipe").constData(), 0644), 0);
}

void tst_Folder::cleanup()
{
    ThreadBudget::refuseForTests(false);
    m_space.reset();
    m_dir.reset();
}

void tst_Folder::listsByKind_data()
{
    QTest::addColumn<int>("types");
    QTest::addColumn<QStringList>("expected");
    const QString latin = nameFromHost("caf\xe9");
    const QString backslash = nameFromHost("back\\slash");
    QStringList files{"f.txt", "to-file", "broken", "pipe", latin, backslash};
    files.sort();
    QTest::newRow("folders") << int(ObjectType::Folders) << QStringList{"sub", "to-dir"};
    QTest::newRow("non-folders") << int(ObjectType::NonFolders) << files;
    QTest::newRow("folders and hidden")
        << int(ObjectType::Folders | ObjectType::Hidden) << QStringList{".hdir", "sub", "to-dir"};
    QStringList everything = files + QStringList{".hdir", ".hid", "sub", "to-dir"};
    everything.sort();
    QTest::newRow("all") << int(ObjectType::Folders | ObjectType::NonFolders | ObjectType::Hidden)
                         << everything;
}

void tst_Folder::listsByKind()
{
    QFETCH(int, types);
    QFETCH(QStringList, expected);
    const auto folder = folderAt("C:\\kinds");
    QVERIFY(fixture::list(*folder));
    ChildItems matching;
    for (const ChildItem& child : folder->children()) {
        if (child.matches(ObjectTypes(types)))
            matching.append(child);
    }
    QCOMPARE(fixture::names(matching), expected);
}

void tst_Folder::entryKindsWithoutOpening()
{
    const auto folder = folderAt("C:\\kinds");
    QVERIFY(fixture::list(*folder));
    auto child = [&](const QByteArray& id) {
        const qsizetype index = folder->indexOf(id);
        return index < 0 ? ChildItem() : folder->children().at(index);
    };
    QCOMPARE(child("sub").type(), FileType::Directory);
    QCOMPARE(child("to-dir").attributes(), Attribute::Folder | Attribute::FileSystem |
                                               Attribute::HasSubfolders | Attribute::Link);
    QCOMPARE(child("to-file").attributes(), Attribute::FileSystem | Attribute::Link);
    QCOMPARE(child("broken").type(), FileType::Symlink);
    QCOMPARE(child("pipe").type(), FileType::Fifo);
    QCOMPARE(child(".hid").attributes(), Attribute::FileSystem | Attribute::Hidden);
    QCOMPARE(child("caf\xe9").name().toString(), nameFromHost("caf\xe9"));
    // The type's own icon, then its generic kind's; a link's with the link emblem.
    QCOMPARE(folder->iconName(child("f.txt")), "text-plain text-x-generic");
    QCOMPARE(folder->iconName(child("sub")), "folder");
    QCOMPARE(folder->iconName(child("to-dir")), "folder +emblem-symbolic-link");
    QVERIFY(folder->iconName(child("to-file")).endsWith(" +emblem-symbolic-link"));
}

namespace {

enum class MadeKind { File, Executable, LinkToExecutable, Fifo, Socket, CharDevice, BlockDevice };

// Makes `name` in `dir` as `kind`; an empty answer, or why it cannot be made here.
QString makeOfKind(const QByteArray& dir, const QByteArray& name, MadeKind kind)
{
    const QByteArray path = dir + '/' + name;
    const bool devices = kind == MadeKind::CharDevice || kind == MadeKind::BlockDevice;
    if (devices && ::geteuid() != 0)
        return QStringLiteral("only root makes devices");
    switch (kind) {
    case MadeKind::File:
    case MadeKind::Executable:
        fixture::make(path);
        return ::chmod(path.constData(), kind == MadeKind::File ? 0644 : 0755) == 0
                   ? QString()
                   : QStringLiteral("chmod failed");
    case MadeKind::LinkToExecutable:
        fixture::make(dir + "/target");
        ::chmod((dir + "/target").constData(), 0700);
        return ::symlink("target", path.constData()) == 0 ? QString()
                                                          : QStringLiteral("symlink failed");
    case MadeKind::Fifo:
        return ::mkfifo(path.constData(), 0644) == 0 ? QString() : QStringLiteral("mkfifo failed");
    case MadeKind::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(path.size()) >= sizeof(address.sun_path))
            return QStringLiteral("the socket's path is too long");
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd); // the socket's file stays
        return bound ? QString() : QStringLiteral("bind failed");
    }
    case MadeKind::CharDevice:
    case MadeKind::BlockDevice:
        return ::mknod(path.constData(), (kind == MadeKind::CharDevice ? S_IFCHR : S_IFBLK) | 0600,
                       kind == MadeKind::CharDevice ? makedev(1, 3) : makedev(7, 0)) == 0
                   ? QString()
                   : QStringLiteral("mknod failed");
    }
    return QStringLiteral("unknown kind");
}

} // namespace

void tst_Folder::iconsByFileKind_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("before"); // the icon before the details are read
    QTest::addColumn<QString>("after");
    const QString plain = QStringLiteral("application-octet-stream application-x-generic");
    const QString executable = QStringLiteral("application-x-executable ") + plain;
    const QString script = QStringLiteral("application-x-shellscript text-x-script");
    QTest::newRow("file without a type")
        << QByteArray("data") << int(MadeKind::File) << plain << plain;
    QTest::newRow("executable") << QByteArray("tool") << int(MadeKind::Executable) << plain
                                << executable;
    // Its name says what it is: a script stays a script.
    QTest::newRow("executable script")
        << QByteArray("run.sh") << int(MadeKind::Executable) << script << script;
    const QString link = QStringLiteral(" +emblem-symbolic-link");
    QTest::newRow("link to an executable")
        << QByteArray("tool-link") << int(MadeKind::LinkToExecutable) << plain + link
        << executable + link;
    // The MIME database's inode icons, then one the common themes have; known from the
    // listing alone.
    const auto inode = [](const char* name, MadeKind kind, const char* icon) {
        QTest::newRow(name) << QByteArray(name) << int(kind) << QString::fromLatin1(icon)
                            << QString::fromLatin1(icon);
    };
    inode("pipe", MadeKind::Fifo, "inode-fifo emblem-synchronizing");
    inode("socket", MadeKind::Socket, "inode-socket emblem-shared");
    inode("character device", MadeKind::CharDevice, "inode-chardevice application-x-firmware");
    inode("block device", MadeKind::BlockDevice, "inode-blockdevice drive-harddisk");
}

void tst_Folder::iconsByFileKind()
{
    QFETCH(QByteArray, name);
    QFETCH(int, kind);
    QFETCH(QString, before);
    QFETCH(QString, after);
    const QByteArray dir = path("c/icons");
    fixture::make(dir + '/');
    if (const QString whyNot = makeOfKind(dir, name, MadeKind(kind)); !whyNot.isEmpty())
        QSKIP(qPrintable(whyNot));
    const auto folder = folderAt("C:\\icons");
    QVERIFY(fixture::list(*folder));
    const qsizetype index = folder->indexOf(name);
    QVERIFY(index >= 0);
    const ChildItem child = folder->children().at(index);
    QCOMPARE(folder->iconName(child), before);
    DetailsReader(dir).fill({child});
    QVERIFY(child.hasDetails());
    QCOMPARE(folder->iconName(child), after);
}

void tst_Folder::batches_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("prefix");
    QTest::newRow("read at once") << 1500 << QByteArray();
    // Far more than the reader's buffers hold at once: read ahead on a thread of its own.
    QTest::newRow("read ahead") << 20000 << QByteArray("a name long enough to fill buffers ");
}

void tst_Folder::batches()
{
    QFETCH(int, count);
    QFETCH(QByteArray, prefix);
    const QByteArray dir = path("c/many");
    fixture::make(dir + '/');
    for (int i = 0; i < count; ++i)
        fixture::make(dir + '/' + prefix + QByteArray::number(i));
    const auto folder = folderAt("C:\\many");
    QSignalSpy added(folder.get(), &Folder::childrenAdded);
    QVERIFY(fixture::list(*folder));
    QVERIFY(added.size() >= 2);
    QVERIFY(added.first().first().value<ChildItems>().size() <= 100);
    // Every name once, in the order the host lists them.
    QList<QByteArray> ids;
    for (const QList<QVariant>& batch : added) {
        const ChildItems items = batch.first().value<ChildItems>();
        QVERIFY(items.size() <= 8192);
        for (const ChildItem& item : items)
            ids.append(item.id().toByteArray());
    }
    QList<QByteArray> host;
    const HostDirectory directory = HostDirectory::open(dir, {});
    QCOMPARE(readEntries(directory.fd(),
                         [&](const char* name, size_t length, unsigned char) {
                             host.append(QByteArray(name, qsizetype(length)));
                             return true;
                         }),
             0);
    QCOMPARE(host.size(), count);
    QCOMPARE(ids, host);
    QCOMPARE(folder->children().size(), count);
}

void tst_Folder::failures_data()
{
    QTest::addColumn<QByteArray>("makeIt");
    QTest::addColumn<QString>("parsingName");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not a directory") << QByteArray() << "C:\\kinds\\f.txt"
                                     << "it is not a folder";
    QTest::newRow("gone before listing") << QByteArray("c/gone/") << "C:\\gone"
                                         << "it does not exist";
    QTest::newRow("no medium") << QByteArray() << "E:\\"
                               << "there is no medium in the drive";
    QTest::newRow("unreadable") << QByteArray("c/locked/") << "C:\\locked"
                                << "access is denied";
}

void tst_Folder::failures()
{
    QFETCH(QByteArray, makeIt);
    QFETCH(QString, parsingName);
    QFETCH(QString, reason);
    const fixture::PermissionsEnforced enforced; // before the namespace's first worker
    if (parsingName == "C:\\locked" && !enforced.isActive())
        QSKIP("the capabilities that ignore permissions cannot be dropped here");
    if (!makeIt.isEmpty())
        fixture::make(path(makeIt.constData()));
    const auto folder = folderAt(parsingName);
    if (parsingName == "C:\\gone")
        QCOMPARE(::rmdir(path("c/gone").constData()), 0);
    if (parsingName == "C:\\locked")
        QCOMPARE(::chmod(path("c/locked").constData(), 0), 0);
    QSignalSpy failed(folder.get(), &Folder::listingFailed);
    folder->populate();
    QVERIFY(failed.wait());
    const QString message = failed.first().first().toString();
    QVERIFY2(message.contains('"' + parsingName + '"'), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    QCOMPARE(folder->state(), Folder::State::Failed);
    QCOMPARE(folder->errorMessage(), message);
}

// A read that fails part way through a long listing, on the thread that reads ahead, fails
// the listing after what was read before it.
void tst_Folder::readFailsPartWay()
{
    fixture::FaultMount mount(path("c/cut"));
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    for (int i = 0; i < 3000; ++i)
        fixture::make(mount.backing() + "/a name long enough to fill buffers " +
                      QByteArray::number(i));
    QVERIFY(!mount.cutListing("/", 2500).isEmpty());
    const auto folder = folderAt("C:\\cut");
    QSignalSpy added(folder.get(), &Folder::childrenAdded);
    QSignalSpy failed(folder.get(), &Folder::listingFailed);
    folder->populate();
    QVERIFY(failed.wait(10000));
    QCOMPARE(failed.first().first().toString(),
             "Cannot read \"C:\\cut\": the drive could not be read or written (an input/output "
             "error)");
    qsizetype shown = 0;
    for (const QList<QVariant>& batch : added)
        shown += batch.first().value<ChildItems>().size();
    QVERIFY2(shown > 1000 && shown <= 2498, QByteArray::number(shown).constData());
    mount.releaseAll();
}

void tst_Folder::deletedWhileListing()
{
    fill("c/doomed", 300);
    const auto pause = pauseAfterFirstBatch();
    const auto folder = folderAt("C:\\doomed");
    QSignalSpy failed(folder.get(), &Folder::listingFailed);
    QSignalSpy removed(folder.get(), &Folder::childrenCleared);
    folder->populate();
    QVERIFY(pause->firstBatch.tryAcquire(1, 5000));
    const bool doomedRemoved = fixture::removeTree(path("c/doomed"));
    pause->resume.release();
    QVERIFY(doomedRemoved);
    QVERIFY(failed.wait());
    QVERIFY2(failed.first().first().toString().contains("deleted while it was being read"),
             qPrintable(failed.first().first().toString()));
    QVERIFY(folder->children().isEmpty());
    QCOMPARE(removed.size(), 1);
}

void tst_Folder::droppedFolderCancelsItsListing()
{
    fill("c/slow", 300);
    const auto pause = pauseAfterFirstBatch();
    const ItemIdList slow = m_space->waitForItem("C:\\slow");
    {
        const auto folder = m_space->folder(slow);
        folder->populate();
        QVERIFY(pause->firstBatch.tryAcquire(1, 5000));
    } // every view dropped it while its listing runs
    m_space->setFirstBatchHook({});
    pause->resume.release();
    // The new object for the same folder gets a whole listing, no stale batch of the old one.
    const auto again = m_space->folder(slow);
    QVERIFY(fixture::list(*again));
    QCOMPARE(again->children().size(), 300);
}

// Another medium put in a drive while the drive is being listed: what the old one had
// sent already goes, and the listing is the new medium's alone.
void tst_Folder::mediumChangedWhileListing()
{
    for (int i = 0; i < 150; ++i)
        fixture::make(path("d/old") + QByteArray::number(i));
    fixture::make(path("share/new.txt"));
    const auto pause = pauseAfterFirstBatch();
    const auto drive = folderAt("D:\\");
    QSignalSpy added(drive.get(), &Folder::childrenAdded);
    drive->populate();
    QVERIFY(pause->firstBatch.tryAcquire(1, 5000));
    QVERIFY(added.wait());
    QCOMPARE(drive->state(), Folder::State::Listing);
    m_space->setFirstBatchHook({});
    NamespaceDescription description = fixture::description(m_root);
    description.drives[1].hostPath = path("share");
    m_space->updateDrives(description.drives, description.shares);
    pause->resume.release();
    QSignalSpy listed(drive.get(), &Folder::listed);
    QVERIFY(listed.wait());
    QCOMPARE(fixture::names(drive->children()), QStringList{"new.txt"});
}

void tst_Folder::oneObjectPerFolder()
{
    const ItemIdList kinds = m_space->waitForItem("C:\\kinds");
    const auto first = m_space->folder(kinds);
    QCOMPARE(m_space->folder(kinds), first);
    QVERIFY(m_space->folder(kinds.parent()) != first);
}

void tst_Folder::settlesSubfolders_data()
{
    QTest::addColumn<int>("more");
    QTest::addColumn<bool>("askedFirst");
    QTest::addColumn<bool>("noThreads");
    QTest::newRow("a few folders") << 0 << false << false;
    // Enough to be looked into on several threads: asked for before the listing starts,
    // they are handed to the look in parts while it goes on.
    QTest::newRow("many folders") << 200 << false << false;
    QTest::newRow("many folders, asked before listing") << 1200 << true << false;
    // No thread to be had for the reader, the look or the links: the worker does it all.
    QTest::newRow("many folders, no thread to be had") << 1200 << true << true;
}

void tst_Folder::settlesSubfolders()
{
    QFETCH(int, more);
    QFETCH(bool, askedFirst);
    QFETCH(bool, noThreads);
    // A hidden folder is not shown in the tree, so it does not count: neither one of its own
    // nor a hidden link to one.
    for (const char* name : {"c/tree/", "c/tree/full/", "c/tree/full/inner/", "c/tree/empty/",
                             "c/tree/onlyfiles/", "c/tree/onlyfiles/x", "c/tree/onlyhidden/",
                             "c/tree/onlyhidden/.git/", "c/tree/hiddenlink/"})
        fixture::make(path(name));
    QCOMPARE(::symlink("../full", path("c/tree/hiddenlink/.tofull").constData()), 0);
    // Every third of the others holds a folder, one more holds only a link to one.
    for (int i = 0; i < more; ++i) {
        const QByteArray folder = path("c/tree/more") + QByteArray::number(i) + '/';
        fixture::make(folder);
        if (i % 3 == 0)
            fixture::make(folder + "inner/");
    }
    if (more > 0)
        QCOMPARE(::symlink("../full", path("c/tree/more1/tofull").constData()), 0);
    QCOMPARE(::symlink("full", path("c/tree/link").constData()), 0);
    // A folder the user may not open is marked so, whichever way it was looked into; root
    // opens any folder, so this runs without that power.
    fixture::make(path("c/tree/locked/"));
    fixture::make(path("c/tree/locked/inner/"));
    QCOMPARE(::chmod(path("c/tree/locked").constData(), 0), 0);
    fixture::PermissionsEnforced enforced;
    QVERIFY2(enforced.isActive(), "the capabilities to read any directory cannot be dropped");
    m_space = std::make_unique<Namespace>(fixture::description(m_root));
    if (noThreads) {
        // A listing with no worker to be had waits for one, and runs once there is room.
        // Parsed, not looked up: the lookup would leave a worker waiting.
        const auto first = m_space->folder(m_space->parseInNamespace("C:\\kinds"));
        ThreadBudget::refuseForTests(true);
        first->populate();
        ThreadBudget::refuseForTests(false);
        QTRY_VERIFY(first->state() == Folder::State::Listed);
    }
    const auto folder = folderAt("C:\\tree");
    // The workers that listed the first wait for the next listing: this one.
    ThreadBudget::refuseForTests(noThreads);
    QVERIFY(listAndSettle(*folder, askedFirst));
    QTRY_VERIFY(folder->state() == Folder::State::Listed &&
                std::all_of(folder->children().cbegin(), folder->children().cend(),
                            [](const ChildItem& child) {
                                return child.attributes().testFlag(Attribute::SubfoldersSettled);
                            }));
    auto hasSubfolders = [&](const QByteArray& id) {
        return folder->children()
            .at(folder->indexOf(id))
            .attributes()
            .testFlag(Attribute::HasSubfolders);
    };
    QVERIFY(hasSubfolders("full"));
    QVERIFY(hasSubfolders("link"));
    QVERIFY(!hasSubfolders("empty"));
    QVERIFY(!hasSubfolders("onlyfiles"));
    QVERIFY(!hasSubfolders("onlyhidden"));
    QVERIFY(!hasSubfolders("hiddenlink"));
    for (int i = 0; i < more; ++i)
        QCOMPARE(hasSubfolders("more" + QByteArray::number(i)), i % 3 == 0 || i == 1);
    const auto unreadable = [&](const QByteArray& id) {
        return folder->children()
            .at(folder->indexOf(id))
            .attributes()
            .testFlag(Attribute::Unreadable);
    };
    QVERIFY(!hasSubfolders("locked"));
    QVERIFY(unreadable("locked"));
    for (const char* readable : {"full", "empty", "link"})
        QVERIFY2(!unreadable(readable), readable);
    QVERIFY(folder->iconName(folder->children().at(folder->indexOf("locked")))
                .contains(QStringLiteral("+emblem-unreadable")));
    // A refresh of the folder keeps what the check found.
    QSignalSpy added(folder.get(), &Folder::childrenAdded);
    fixture::make(path("c/tree/new.txt"));
    folder->refresh();
    QVERIFY(added.wait());
    QVERIFY(unreadable("locked"));
    // The virtual folders settle too: Computer's drives by their directories.
    const auto computer = m_space->folder(
        m_space->waitForItem(QStringLiteral("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}")));
    QVERIFY(fixture::list(*computer));
    computer->settleSubfolders();
    QTRY_VERIFY(std::all_of(computer->children().cbegin(), computer->children().cend(),
                            [](const ChildItem& child) {
                                return child.attributes().testFlag(Attribute::SubfoldersSettled);
                            }));
    const ChildItem c = computer->children().at(0);
    QCOMPARE(c.name().toString(), "Local Disk (C:)");
    QVERIFY(c.attributes().testFlag(Attribute::HasSubfolders));
}

void tst_Folder::hungChildHoldsBackOnlyItself_data()
{
    QTest::addColumn<bool>("askedFirst");
    QTest::newRow("asked once listed") << false;
    QTest::newRow("asked before listing") << true;
}

void tst_Folder::hungChildHoldsBackOnlyItself()
{
    QFETCH(bool, askedFirst);
    // Among many child folders, one is a file system that never answers below its root.
    fixture::make(path("c/wide/"));
    fixture::FaultMount mount(path("c/wide/hung"), fixture::hangingBelowRoot());
    if (!mount.isMounted())
        QSKIP(qPrintable(mount.whyNot()));
    for (int i = 0; i < 200; ++i) {
        const QByteArray folder = path("c/wide/f") + QByteArray::number(i) + '/';
        fixture::make(folder);
        if (i % 2 == 0)
            fixture::make(folder + "inner/");
    }
    const auto folder = folderAt("C:\\wide");
    QVERIFY(listAndSettle(*folder, askedFirst));
    // Every other child settles, whichever place the hung one has in the directory.
    QTRY_VERIFY_WITH_TIMEOUT(
        folder->state() == Folder::State::Listed &&
            std::count_if(folder->children().cbegin(), folder->children().cend(),
                          [](const ChildItem& child) {
                              return child.attributes().testFlag(Attribute::SubfoldersSettled);
                          }) == 200,
        10000);
    for (int i = 0; i < 200; ++i) {
        const ChildItem child = folder->children().at(folder->indexOf("f" + QByteArray::number(i)));
        QCOMPARE(child.attributes().testFlag(Attribute::HasSubfolders), i % 2 == 0);
    }
    QVERIFY(!folder->children()
                 .at(folder->indexOf("hung"))
                 .attributes()
                 .testFlag(Attribute::SubfoldersSettled));
    // Nor is a refresh held back by the check left hanging.
    fixture::make(path("c/wide/fresh/"));
    folder->refresh();
    QTRY_VERIFY(folder->indexOf("fresh") >= 0);
}

void tst_Folder::refreshSendsTheDifference()
{
    const auto folder = folderAt("C:\\kinds");
    QVERIFY(fixture::list(*folder));
    for (const ChildItem& child : folder->children())
        folder->iconName(child); // kept from now on
    QCOMPARE(folder->iconName(folder->children().at(folder->indexOf("sub"))), "folder");
    QSignalSpy added(folder.get(), &Folder::childrenAdded);
    QSignalSpy removed(folder.get(), &Folder::childrenRemoved);
    QSignalSpy updated(folder.get(), &Folder::childrenUpdated);
    fixture::make(path("c/kinds/new.txt"));
    QCOMPARE(::unlink(path("c/kinds/f.txt").constData()), 0); // to-file is now broken
    QCOMPARE(::rmdir(path("c/kinds/sub").constData()), 0);    // to-dir too
    fixture::make(path("c/kinds/sub"));                       // and sub is a file now
    folder->refresh();
    QVERIFY(added.wait());
    QCOMPARE(fixture::names(added.first().first().value<ChildItems>()), QStringList{"new.txt"});
    QCOMPARE(removed.first().first().value<QList<QByteArray>>(), QList<QByteArray>{"f.txt"});
    // A link that now leads nowhere is a change too: a list of files leaves it out.
    QCOMPARE(fixture::names(updated.first().first().value<ChildItems>()),
             (QStringList{"sub", "to-dir", "to-file"}));
    QVERIFY(folder->children()
                .at(folder->indexOf("to-file"))
                .attributes()
                .testFlag(Attribute::Dangling));
    QCOMPARE(folder->children().size(), 10);
    QVERIFY(
        !folder->children().at(folder->indexOf("sub")).attributes().testFlag(Attribute::Folder));
    // The icons asked for before the change follow it.
    for (const ChildItem& child : folder->children()) {
        QCOMPARE(folder->iconName(child),
                 m_space->iconName(folder->idList().child(child.id().toByteArray()),
                                   child.attributes(), child.type()));
    }
    QVERIFY(folder->iconName(folder->children().at(folder->indexOf("sub"))) != "folder");
}

// A drive whose kind changes keeps its id and, a writer becoming a removable disk, its
// attributes: its icon still follows the kind.
void tst_Folder::driveIconFollowsItsKind()
{
    const auto computer = m_space->folder(
        m_space->waitForItem(QStringLiteral("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}")));
    QVERIFY(fixture::list(*computer));
    const auto driveD = [&] {
        for (const ChildItem& child : computer->children()) {
            if (child.name().toString().contains(QStringLiteral("(D:)")))
                return child;
        }
        return ChildItem();
    };
    QVERIFY(!driveD().isNull());
    QCOMPARE(computer->iconName(driveD()), "media-optical");
    NamespaceDescription description = fixture::description(m_root);
    description.drives[1].kind = DriveKind::Removable;
    m_space->updateDrives(description.drives, description.shares);
    const ChildItem d = driveD();
    QCOMPARE(m_space->iconName(computer->idList().child(d.id().toByteArray()), d.attributes()),
             "drive-removable-media");
    QCOMPARE(computer->iconName(d), "drive-removable-media");
}

void tst_Folder::nameListedTwiceShowsOnce_data()
{
    QTest::addColumn<int>("others");
    QTest::addColumn<int>("othersTwice"); // every this many of the others is listed twice too
    QTest::newRow("short") << 0 << 0;
    // The second time comes long after the first, its child made in another chunk.
    QTest::newRow("long") << 3000 << 0;
    // The table of names placed has grown from one big enough to be given back as it is
    // read into the next.
    QTest::newRow("after the table grew") << 7500 << 100;
}

void tst_Folder::nameListedTwiceShowsOnce()
{
    QFETCH(int, others);
    QFETCH(int, othersTwice);
    fixture::FaultMount mount(path("c/twice"));
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    QStringList expected{"a.txt", "x", "z.txt"};
    for (const char* name : {"/a.txt", "/x/", "/z.txt"})
        fixture::make(mount.backing() + name);
    for (int i = 0; i < others; ++i) {
        const QByteArray name =
            "another name that takes room in its block " + QByteArray::number(i);
        fixture::make(mount.backing() + '/' + name);
        expected.append(QString::fromLatin1(name));
        if (othersTwice > 0 && i % othersTwice == 0)
            QVERIFY(!mount.listTwice("/", name).isEmpty());
    }
    expected.sort();
    QVERIFY(!mount.listTwice("/", "x").isEmpty());
    QVERIFY(!mount.listTwice("/", "a.txt").isEmpty());
    const auto folder = folderAt("C:\\twice");
    QVERIFY(fixture::list(*folder));
    QCOMPARE(fixture::names(folder->children()), expected);
    QSignalSpy added(folder.get(), &Folder::childrenAdded);
    QSignalSpy removed(folder.get(), &Folder::childrenRemoved);
    for (const char* sentinel : {"/new1", "/new2"}) {
        // A new file marks the end of each refresh's difference.
        fixture::make(mount.backing() + sentinel);
        folder->refresh();
        QVERIFY(added.wait());
        QCOMPARE(fixture::names(added.takeFirst().first().value<ChildItems>()),
                 QStringList{QString::fromLatin1(sentinel + 1)});
    }
    QCOMPARE(removed.count(), 0);
    QCOMPARE(folder->children().size(), 5 + others);
    mount.releaseAll();
}

// Items changed in place while the id-to-index table is built must keep the table usable:
// its keys live in the items.
void tst_Folder::refreshChangesManyKindsWithTheIndexTableBuilt()
{
    fill("c/many", 300);
    const auto folder = folderAt("C:\\many");
    QVERIFY(fixture::list(*folder));
    QVERIFY(folder->indexOf("0") >= 0); // builds the table
    QSignalSpy updated(folder.get(), &Folder::childrenUpdated);
    for (int i = 0; i < 300; i += 2) {
        const QByteArray name = path("c/many/") + QByteArray::number(i);
        QCOMPARE(::unlink(name.constData()), 0);
        QCOMPARE(::mkdir(name.constData(), 0755), 0);
    }
    QCOMPARE(::unlink(path("c/many/299").constData()), 0); // a removal: indexes are looked up
    folder->refresh();
    QVERIFY(updated.wait());
    QCOMPARE(folder->children().size(), 299);
    for (int i = 0; i < 299; ++i) {
        const qsizetype index = folder->indexOf(QByteArray::number(i));
        QVERIFY(index >= 0);
        QCOMPARE(folder->children().at(index).attributes().testFlag(Attribute::Folder), i % 2 == 0);
    }
    QCOMPARE(folder->indexOf("299"), -1);
}

void tst_Folder::deeperThanPathMax()
{
    // 20 levels of 250-byte names: a path of more than 5000 bytes, built relative to open
    // descriptors since no path call could reach it.
    const QByteArray segment(250, 'd');
    QString parsingName = QStringLiteral("C:");
    QList<int> fds{::open(path("c").constData(), O_RDONLY | O_DIRECTORY)};
    for (int level = 0; level < 20; ++level) {
        QCOMPARE(::mkdirat(fds.last(), segment.constData(), 0755), 0);
        fds.append(::openat(fds.last(), segment.constData(), O_RDONLY | O_DIRECTORY));
        QVERIFY(fds.last() >= 0);
        parsingName += '\\' + QString::fromLatin1(segment);
    }
    QCOMPARE(::mkdirat(fds.last(), "leaf", 0755), 0);
    auto removeChain = qScopeGuard([&] {
        ::unlinkat(fds.last(), "leaf", AT_REMOVEDIR);
        for (qsizetype i = fds.size() - 1; i > 0; --i) {
            ::close(fds.at(i));
            ::unlinkat(fds.at(i - 1), segment.constData(), AT_REMOVEDIR);
        }
        ::close(fds.first());
    });
    QVERIFY(parsingName.size() > PATH_MAX);
    const ItemIdList deep = m_space->waitToEnterDirectory(parsingName);
    QCOMPARE(m_space->waitForItem(parsingName), deep);
    const auto folder = m_space->folder(deep);
    QVERIFY(fixture::list(*folder));
    QCOMPARE(fixture::names(folder->children()), QStringList{"leaf"});
    // A verb that needs the whole path as one string says it lies too deep.
    try {
        m_space->open(
            deep.child("leaf"), nullptr, [] {}, [](const ShellError&) {});
        QFAIL("opened a path longer than PATH_MAX");
    } catch (const ShellError& failure) {
        QVERIFY2(failure.message().endsWith("it lies too deep"), qPrintable(failure.message()));
    }
}

// A link whose target lies on a mount that never answers is listed as a link that is not a
// folder, once its bound has passed; the folder still gets listed, with every other link of
// its own true kind, its subfolder check ends, and its refreshes send only true changes.
void tst_Folder::linksIntoAHungMount()
{
    fixture::FaultMount mount(path("hung"), fixture::hangingBelowRoot());
    if (!mount.isMounted())
        QSKIP(qPrintable(mount.whyNot()));
    const QByteArray& mountPoint = mount.path();
    for (const char* name : {"c/links/", "c/links/plain.txt", "c/links/dir/", "c/links/dir/inner/",
                             "c/links/gate/", "c/links/turn/", "c/links/turn/x/"})
        fixture::make(path(name));
    const QByteArray dead = mountPoint + "/below";
    const int strandedBefore = LinkResolver::strandedCount();
    const std::pair<const char*, QByteArray> links[] = {
        {"to-dir", "dir"}, {"to-file", "plain.txt"}, {"broken", "nowhere"},
        {"dead", dead},    {"later", "turn/x"},      {"gate/door", dead}};
    for (const auto& [link, target] : links)
        QCOMPARE(::symlink(target.constData(), (path("c/links/") + link).constData()), 0);

    const auto folder = folderAt("C:\\links");
    QSignalSpy added(folder.get(), &Folder::childrenAdded);
    QSignalSpy listed(folder.get(), &Folder::listed);
    folder->populate();
    folder->settleSubfolders();
    QVERIFY(listed.wait(10000));
    // Each child arrives once, with its final kind: no link turns from file into folder.
    QHash<QByteArray, ChildItem> arrived;
    for (const QList<QVariant>& batch : added) {
        for (const ChildItem& item : batch.first().value<ChildItems>()) {
            QVERIFY(!arrived.contains(item.id().toByteArray()));
            arrived.insert(item.id().toByteArray(), item);
        }
    }
    const std::tuple<const char*, FileType, bool> expected[] = {
        {"plain.txt", FileType::Regular, false}, {"dir", FileType::Directory, true},
        {"gate", FileType::Directory, true},     {"turn", FileType::Directory, true},
        {"to-dir", FileType::Symlink, true},     {"to-file", FileType::Symlink, false},
        {"broken", FileType::Symlink, false},    {"dead", FileType::Symlink, false},
        {"later", FileType::Symlink, true}};
    QCOMPARE(arrived.size(), qsizetype(std::size(expected)));
    for (const auto& [id, type, isFolder] : expected) {
        const ChildItem item = arrived.value(id);
        QVERIFY2(!item.isNull(), id);
        QCOMPARE(item.type(), type);
        QCOMPARE(item.attributes().testFlag(Attribute::Folder), isFolder);
        QCOMPARE(item.attributes().testFlag(Attribute::Link), type == FileType::Symlink);
    }

    // The check of subfolders ends: a folder whose one link never answers has none.
    auto attributes = [&](const char* id) {
        return folder->children().at(folder->indexOf(id)).attributes();
    };
    // A check of subfolders runs after each listing and refresh, and sends its own updates:
    // each step below waits for it, so that they count only what the refresh sends.
    const auto settled = [&] {
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(folder->children().cbegin(), folder->children().cend(),
                        [](const ChildItem& child) {
                            return !child.attributes().testFlag(Attribute::Folder) ||
                                   child.attributes().testFlag(Attribute::SubfoldersSettled);
                        }),
            10000);
    };
    settled();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(attributes("dir").testFlag(Attribute::HasSubfolders));
    QVERIFY(attributes("to-dir").testFlag(Attribute::HasSubfolders));
    QVERIFY(attributes("turn").testFlag(Attribute::HasSubfolders));
    QVERIFY(!attributes("gate").testFlag(Attribute::HasSubfolders));
    QVERIFY(!attributes("later").testFlag(Attribute::HasSubfolders));

    // "later" now leads into the hung mount too, through "turn", which has become a link:
    // the refresh ends and reports "turn" and the new file, but neither dead link, which
    // keep what they showed.
    QVERIFY(fixture::removeTree(path("c/links/turn")));
    QCOMPARE(::symlink(mountPoint.constData(), path("c/links/turn").constData()), 0);
    fixture::make(path("c/links/new.txt"));
    QSignalSpy updated(folder.get(), &Folder::childrenUpdated);
    QSignalSpy removed(folder.get(), &Folder::childrenRemoved);
    added.clear();
    folder->refresh();
    QVERIFY(added.wait(10000));
    QCOMPARE(fixture::names(added.first().first().value<ChildItems>()), QStringList{"new.txt"});
    QVERIFY(removed.isEmpty());
    QCOMPARE(updated.size(), 1);
    QCOMPARE(fixture::names(updated.first().first().value<ChildItems>()), QStringList{"turn"});
    QVERIFY(attributes("later").testFlag(Attribute::Folder));
    QVERIFY(!attributes("dead").testFlag(Attribute::Folder));
    // Once more, with nothing changed: nothing is sent.
    settled();
    if (QTest::currentTestFailed())
        return;
    updated.clear();
    fixture::make(path("c/links/newer.txt"));
    folder->refresh();
    QVERIFY(added.wait(10000));
    QVERIFY(updated.isEmpty());
    // The mount gone, every link answers again: "later" now leads nowhere, a true change
    // that is sent; "dead", shown as a link that is no folder, is now known to lead nowhere,
    // which is sent too (a list of files leaves it out).
    mount.unmount();
    QTRY_COMPARE_WITH_TIMEOUT(LinkResolver::strandedCount(), strandedBefore, 10000);
    settled();
    if (QTest::currentTestFailed())
        return;
    updated.clear();
    fixture::make(path("c/links/newest.txt"));
    folder->refresh();
    QVERIFY(added.wait(10000));
    QCOMPARE(updated.size(), 1);
    QCOMPARE(fixture::names(updated.first().first().value<ChildItems>()),
             (QStringList{"dead", "later"}));
    QVERIFY(!attributes("later").testFlag(Attribute::Folder));
    QVERIFY(attributes("dead").testFlag(Attribute::Dangling));
}

void tst_Folder::hungListingSaysSoAndIsPickedUp()
{
    fixture::FaultMount mount(path("hung"), {{"hang", "readdir", "/"}});
    if (!mount.isMounted())
        QSKIP(qPrintable(mount.whyNot()));
    fixture::make(mount.backing() + "/sub/");
    fixture::make(mount.backing() + "/file.txt");
    NamespaceDescription description = fixture::description(m_root);
    DriveDescription h;
    h.letter = u'H';
    h.hostPath = mount.path();
    description.drives.append(h);
    m_space = std::make_unique<Namespace>(description);

    const auto hung = m_space->folder(m_space->parseInNamespace("H:\\"));
    hung->populate();
    QTRY_COMPARE(hung->delay(), Folder::Delay::Slow);
    QCOMPARE(hung->delayMessage(), "Reading \"H:\\\"...");
    QTRY_COMPARE_WITH_TIMEOUT(hung->delay(), Folder::Delay::NotAnswering, 10000);
    // No error: the drive is slow, and the time waited grows as the message says it.
    const QRegularExpression slow(QStringLiteral(
        R"(^Reading "H:\\": the drive is slow to answer \(waiting for (\d+) s\); what it holds )"
        R"(is shown when it answers$)"));
    const int waited = slow.match(hung->delayMessage()).captured(1).toInt();
    QVERIFY2(waited >= 3, qPrintable(hung->delayMessage()));
    QSignalSpy longer(hung.get(), &Folder::delayChanged);
    QVERIFY(longer.wait(3000));
    QCOMPARE(slow.match(hung->delayMessage()).captured(1).toInt(), waited + 1);
    QCOMPARE(hung->state(), Folder::State::Listing);
    QVERIFY(mount.releaseAll());
    QTRY_COMPARE(hung->state(), Folder::State::Listed);
    QCOMPARE(fixture::names(hung->children()), (QStringList{"file.txt", "sub"}));
    QCOMPARE(hung->delay(), Folder::Delay::None);
}

void tst_Folder::hungMountDelaysNothingElse()
{
    fixture::FaultMount mount(path("hung"), fixture::hangingBelowRoot());
    if (!mount.isMounted())
        QSKIP(qPrintable(mount.whyNot()));
    const QByteArray& mountPoint = mount.path();
    NamespaceDescription description = fixture::description(m_root);
    DriveDescription h;
    h.letter = u'H';
    h.hostPath = mountPoint;
    description.drives.append(h);
    DriveDescription r; // holds the mount point among its folders
    r.letter = u'R';
    r.hostPath = m_root;
    description.drives.append(r);
    m_space = std::make_unique<Namespace>(description);

    const auto hung = m_space->folder(m_space->waitForItem("H:\\"));
    QElapsedTimer caller;
    caller.start();
    hung->populate();
    QVERIFY2(caller.elapsed() < 1000, "populate blocked its caller");
    // Other folders, on the same drive letter pool, still list.
    const auto other = folderAt("C:\\kinds");
    QVERIFY(fixture::list(*other));
    QCOMPARE(hung->state(), Folder::State::Listing);
    // A second hung folder on the same mount does not stop a third healthy one either.
    caller.restart();
    try {
        m_space->waitToEnterDirectory("H:\\below", std::chrono::milliseconds(300));
        QFAIL("entered a folder of a file system that never answers");
    } catch (const ShellError& failure) {
        QCOMPARE(failure.message(), "Cannot open \"H:\\below\": the drive is not responding");
    }
    QVERIFY2(caller.elapsed() < 2000, qPrintable(QString::number(caller.elapsed())));
    const auto root = folderAt("C:\\");
    QVERIFY(fixture::list(*root));
    QCOMPARE(m_space->waitToEnterDirectory("C:\\kinds"), m_space->waitForItem("C:\\kinds"));
    // A folder holding the hung mount is listed although checking its subfolders hangs.
    const auto parent = folderAt("R:\\");
    QSignalSpy listed(parent.get(), &Folder::listed);
    parent->populate();
    parent->settleSubfolders();
    QVERIFY(listed.wait());
    QVERIFY(parent->indexOf("hung") >= 0);
    // Nor does the hanging check hold back a refresh.
    fixture::make(path("fresh"));
    parent->refresh();
    QTRY_VERIFY(parent->indexOf("fresh") >= 0);
    // Nor does a new folder whose check hangs hold back the refresh that finds it.
    fixture::make(path("gate/"));
    QCOMPARE(::symlink((mountPoint + "/below").constData(), path("gate/door").constData()), 0);
    parent->refresh();
    QTRY_VERIFY(parent->indexOf("gate") >= 0);
    // The verbs on it never hold the event loop; when the drive has not answered within the
    // bound, the failure says the change may still be made.
    QElapsedTimer turns;
    qint64 longestTurn = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestTurn = std::max(longestTurn, turns.restart()); });
    const ItemIdList item = m_space->waitForItem("H:\\").child("x");
    auto renamed = std::make_shared<std::optional<QString>>();
    auto trashed = std::make_shared<std::optional<QString>>();
    caller.restart();
    m_space->rename(
        item, "y", nullptr, [renamed](const ItemIdList&) { *renamed = QStringLiteral("done"); },
        [renamed](const ShellError& failure) { *renamed = failure.message(); });
    m_space->moveToTrash(
        item, nullptr, [trashed] { *trashed = QStringLiteral("done"); },
        [trashed](const ShellError& failure) { *trashed = failure.message(); });
    QVERIFY2(caller.elapsed() < 100, qPrintable(QString::number(caller.elapsed())));
    turns.start();
    ticker.start(20);
    QTRY_VERIFY_WITH_TIMEOUT(renamed->has_value() && trashed->has_value(), 10000);
    QVERIFY2(longestTurn < 500, qPrintable(QString::number(longestTurn)));
    const QString maybeLater = QStringLiteral(
        ": the drive is not responding; the change may still be made when it answers");
    QCOMPARE(**renamed, "Cannot rename \"H:\\x\" to \"y\"" + maybeLater);
    QCOMPARE(**trashed, "Cannot move \"H:\\x\" to the trash" + maybeLater);
    // When the drive answers at last, that the change was not made reaches the user too.
    QSignalSpy late(m_space.get(), &Namespace::verbFailedLate);
    QVERIFY(mount.releaseAll());
    QTRY_COMPARE_WITH_TIMEOUT(late.size(), 2, 10000);
    QStringList messages{late.at(0).at(0).toString(), late.at(1).at(0).toString()};
    messages.sort();
    QVERIFY2(messages.at(0).startsWith("Cannot move \"H:\\x\" to the trash: "),
             qPrintable(messages.at(0)));
    QVERIFY2(messages.at(1).startsWith("Cannot rename \"H:\\x\" to \"y\": "),
             qPrintable(messages.at(1)));
}

// The address space this process maps now, from /proc/self/status.
static rlim_t mappedNow()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return rlim_t(line.mid(7).trimmed().split(' ').first().toULongLong()) * 1024;
    }
    return 0;
}

// The limit below is meant for the listing's chunks, which its worker maps apart. What this
// thread takes in meanwhile comes from its own heap: on a slow machine a batch of 8192
// children reaches the folder before the chunks run out, and failing hands their ids on.
// Room for that is made in the heap before the limit, and kept there (no trim).
static void keepHeapRoom(size_t bytes)
{
    constexpr size_t piece = 16 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, int(2 * piece)); // pieces come from the heap, not from mmap
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    QList<void*> pieces;
    for (size_t made = 0; made < bytes; made += piece)
        pieces.append(std::malloc(piece));
    for (void* p : pieces)
        std::free(p);
}

// A listing that runs out of address space (the listing's chunks cannot be mapped) fails
// with its message and the process goes on listing. Under a real limit, in a child process
// of this test (the same case, run again with SHELLBENCH_MEMORY_CHILD set): the parent sees
// the child end normally, or its crash.
void tst_Folder::listingWithoutMemoryFails()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address sanitizer reserves more address space than any limit allows");
#endif
    if (qEnvironmentVariableIsEmpty("SHELLBENCH_MEMORY_CHILD")) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SHELLBENCH_MEMORY_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("listingWithoutMemoryFails")});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit, output.constData());
        QVERIFY2(child.exitCode() == 0, output.constData());
        QVERIFY2(!output.contains("SKIP"), output.constData());
        return;
    }
    // Names near the host's longest, so that the children need many of the arena's chunks.
    const QByteArray longName(200, 'n');
    fixture::make(path("c/big/"));
    for (int i = 0; i < 40000; ++i)
        fixture::make(path("c/big/") + longName + QByteArray::number(i));
    const auto small = folderAt("C:\\kinds");
    QVERIFY(fixture::list(*small)); // the worker and its heap are there before the limit
    const auto big = folderAt("C:\\big");
    QSignalSpy failed(big.get(), &Folder::listingFailed);
    keepHeapRoom(64 * 1024 * 1024);
    rlimit was{};
    QCOMPARE(::getrlimit(RLIMIT_AS, &was), 0);
    const rlim_t mapped = mappedNow();
    QVERIFY(mapped > 0);
    rlimit limit = was;
    limit.rlim_cur = mapped + 4 * 1024 * 1024;
    QCOMPARE(::setrlimit(RLIMIT_AS, &limit), 0);
    big->populate();
    const bool ended = failed.wait(60000);
    QCOMPARE(::setrlimit(RLIMIT_AS, &was), 0);
    QVERIFY(ended);
    QCOMPARE(failed.first().first().toString(),
             "Cannot read \"C:\\big\": there is not enough memory to list it");
    QCOMPARE(big->state(), Folder::State::Failed);
    QVERIFY(big->children().isEmpty());
    // With memory again, the same folder lists, and so does another.
    QVERIFY(fixture::list(*big));
    QCOMPARE(big->children().size(), 40000);
    small->refresh();
    QTRY_COMPARE(small->state(), Folder::State::Listed);
}

// A drive whose listing never ends: the listing stops at its bound, fails saying so, and lets
// go of what it held.
void tst_Folder::endlessListingStops()
{
    fixture::FaultMount mount(path("c/endless"));
    if (!mount.isMounted())
        QSKIP(qPrintable(mount.whyNot()));
    fixture::make(mount.backing() + "/real.txt");
    QVERIFY(!mount.listEndlessly("/").isEmpty());
    m_space->setListingEntryLimit(5000);
    const auto folder = folderAt("C:\\endless");
    QSignalSpy failed(folder.get(), &Folder::listingFailed);
    folder->populate();
    QVERIFY(failed.wait(60000));
    const QString message = failed.first().first().toString();
    QVERIFY2(message.startsWith("Cannot read \"C:\\endless\": the drive lists more than can be "
                                "held ("),
             qPrintable(message));
    QCOMPARE(folder->state(), Folder::State::Failed);
    QVERIFY(folder->children().isEmpty());
    mount.releaseAll();
}

// A drive that lists no entry types (the fault file system, as plain NFS): the entries are
// handed on in small groups as their types are filled in, so one entry whose type never comes
// holds back only those after it, not the whole buffer read with it.
void tst_Folder::untypedEntriesComeInGroups()
{
    fixture::FaultMount mount(path("c/untyped"));
    if (!mount.isMounted())
        QSKIP(qPrintable(mount.whyNot()));
    for (int i = 0; i < 2000; ++i)
        fixture::make(mount.backing() + "/f" + QByteArray::number(i));
    // The mount lists in the backing directory's order: hang looking up its 300th name.
    QList<QByteArray> order;
    const HostDirectory backing = HostDirectory::open(mount.backing(), {});
    QCOMPARE(readEntries(backing.fd(),
                         [&](const char* name, size_t length, unsigned char) {
                             order.append(QByteArray(name, qsizetype(length)));
                             return true;
                         }),
             0);
    const QByteArray stuck = mount.hang("getattr", '/' + order.at(300));
    QVERIFY(!stuck.isEmpty());
    const auto folder = folderAt("C:\\untyped");
    QSignalSpy added(folder.get(), &Folder::childrenAdded);
    folder->populate();
    // Bounds far above the half second this takes alone: a loaded machine's FUSE daemon
    // answers a stat in tens of milliseconds.
    QTRY_VERIFY_WITH_TIMEOUT(mount.held(stuck) > 0, 30000);
    // The mount looks names up one at a time (libfuse 2 asks for no parallel directory
    // operations), so the hung lookup also holds back the groups the other helpers were
    // filling, and every group after the earliest of them: how many come depends on how far
    // the slowest helper lags (under load, 4 of the 9 groups before the stuck one came). At
    // least the first group (less "." and "..") comes; handed on as a whole buffer, none would.
    QTRY_VERIFY2_WITH_TIMEOUT(folder->children().size() >= DirectoryReader::typeGroup - 2,
                              QByteArray::number(folder->children().size()).constData(), 30000);
    QVERIFY(folder->children().size() <= 300);
    for (const ChildItem& child : folder->children())
        QCOMPARE(child.type(), FileType::Regular);
    QVERIFY(mount.releaseAll());
    QTRY_COMPARE_WITH_TIMEOUT(folder->state(), Folder::State::Listed, 20000);
    QCOMPARE(folder->children().size(), 2000);
}

// A slow drive without entry types is slow, not "not responding", while it answers the calls
// that fill in the types.
void tst_Folder::slowUntypedDriveKeepsAnswering()
{
    fixture::FaultMount mount(path("c/slow"));
    if (!mount.isMounted())
        QSKIP(qPrintable(mount.whyNot()));
    for (int i = 0; i < 1500; ++i)
        fixture::make(mount.backing() + "/a longer name of a file " + QByteArray::number(i));
    QVERIFY(!mount.delay("getattr", "/?*", 25).isEmpty());
    const auto folder = folderAt("C:\\slow");
    QList<Folder::Delay> delays;
    connect(folder.get(), &Folder::delayChanged, this, [&] { delays.append(folder->delay()); });
    folder->populate();
    QTRY_COMPARE_WITH_TIMEOUT(folder->state(), Folder::State::Listed, 60000);
    QCOMPARE(folder->children().size(), 1500);
    QVERIFY(!delays.contains(Folder::Delay::NotAnswering));
    mount.releaseAll();
}

QTEST_GUILESS_MAIN(tst_Folder)
#include "tst_folder.moc"
