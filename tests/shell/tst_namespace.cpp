/*
 * Checks Namespace from parsing names down to changes on disk, over a temporary host tree that
 * stands for drives, shares and class folders. Most tests turn a parsing name into an item list
 * with waitForItem() and then ask for its names, attributes or host path, or rename or trash it.
 * The tests of verbs look at the host tree afterwards, since what must not have been touched
 * matters as much as the message of the ShellError. Some need a fault-injecting mount and are
 * skipped where it cannot be made. The last ones replace the drive reader or the environment and
 * wait for the signals that follow.
 */
#include "FaultMount.h"
#include "ShellFixture.h"
#include <drives/HostDrives.h>
#include <drives/NamespaceStartup.h>
#include <shell/ShellError.h>

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <climits>

using namespace shell;

class tst_Namespace : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs init() and cleanup() around every row of a test's table, so a row may rename,
    // trash or swap items without the next one seeing it.
    void init();
    void cleanup();
    void parsingNames_data();
    void parsingNames();
    void everyListedItemRoundTrips();
    void desktopAndHomeOnADrive();
    void namesThatNameNothing_data();
    void namesThatNameNothing();
    void attributesAndIcons_data();
    void attributesAndIcons();
    void waitToEnterDirectory_data();
    void waitToEnterDirectory();
    void rename_data();
    void rename();
    void moveToTrash();
    void verbsActOnTheFolderShown_data();
    void verbsActOnTheFolderShown();
    void verbsWithoutNoReplace_data();
    void verbsWithoutNoReplace();
    void verbsCutOffHalfway_data();
    void verbsCutOffHalfway();
    void folderShownAsALinkMidway_data();
    void folderShownAsALinkMidway();
    void virtualItemsRefuseVerbs_data();
    void virtualItemsRefuseVerbs();
    void drivesReadAgain_data();
    void drivesReadAgain();
    void describedSharesOutliveHostReadings();
    void instanceNeverWaitsOnAHungHome();

private:
    // Works on bytes, not on QString, so that a host name that is not UTF-8 reaches the system
    // calls unchanged.
    QByteArray path(const QByteArray& relative) const { return m_root + '/' + relative; }
    // Renames the item (or, for an empty name, moves it to the trash): why it failed, after
    // "Cannot ...: ", or an empty string.
    QString renameOrTrash(const ItemIdList& item, const QString& newName)
    {
        try {
            if (newName.isEmpty())
                fixture::moveToTrash(*m_space, item);
            else
                fixture::rename(*m_space, item, newName);
            return {};
        } catch (const ShellError& failure) {
            // Drops everything up to the first ": " and keeps any later one. The colon of a drive
            // in the quoted name does not count, as a backslash follows it: Cannot ... "F:\f.txt":
            // reason gives just the reason.
            return failure.message().section(": ", 1);
        }
    }

    std::unique_ptr<fixture::TemporaryTree> m_dir;
    QByteArray m_root;
    // Declared after the tree, so even without cleanup() the namespace is destroyed before the
    // folders it shows.
    std::unique_ptr<Namespace> m_space;
};

void tst_Namespace::init()
{
    m_dir = std::make_unique<fixture::TemporaryTree>();
    QVERIFY(m_dir->isValid());
    m_root = m_dir->path();
    // A share whose name is the start of the fixture's \\nas\export\photos.
    NamespaceDescription description = fixture::description(m_root);
    // Both shares can match a name such as \\nas\export\photos\2024, and the longer one has to
    // win. For \\nas\export\photos2\x the longer one matches as text but not as a whole segment,
    // so that name belongs to this share.
    description.shares.append({QStringLiteral("\\\\nas\\export"), path("export")});
    m_space = std::make_unique<Namespace>(description);
    for (const char* name : {"c/a/", "c/a/b/", "c/file.txt", "c/.hidden", "share/docs/",
                             "samples/inside/", "desktop/note.txt", "home/music/", "d/disc/",
                             "photos/2024/", "export/", "export/photos2/", "export/photos2/x/"})
        fixture::make(path(name));
    // The lone byte E9 is no complete UTF-8 sequence, so a plain decoding would lose it and the
    // item could not be found again by its name.
    fixture::make(path("c/caf\xe9"));      // not UTF-8
    fixture::make(path("c/back\\slash/")); // a backslash in a host name
}

void tst_Namespace::cleanup()
{
    m_space.reset();
    m_dir.reset();
}

void tst_Namespace::parsingNames_data()
{
    QTest::addColumn<QString>("parsingName");
    QTest::addColumn<QString>("normalName");
    // Each row pairs the name an item is parsed from, which must also come back as its ForParsing
    // name, with the name shown to the user.
    const QString computer = QStringLiteral("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}");
    QTest::newRow("computer") << computer << "Computer";
    QTest::newRow("network") << "::{F02C1A0D-BE21-4350-88B0-7367FC96EF3C}"
                             << "Network";
    QTest::newRow("drive root") << "C:\\"
                                << "Local Disk (C:)";
    QTest::newRow("labelled writer") << "D:\\"
                                     << "Backup disc (D:)";
    QTest::newRow("reader without medium") << "E:\\"
                                           << "CD Drive (E:)";
    QTest::newRow("folder below a drive") << "C:\\a\\b"
                                          << "b";
    QTest::newRow("file below a drive") << "C:\\file.txt"
                                        << "file.txt";
    // A share is shown under its whole name, while a folder below it is shown under its last
    // segment alone.
    QTest::newRow("share") << "\\\\server\\share"
                           << "\\\\server\\share";
    QTest::newRow("below a share") << "\\\\server\\share\\docs"
                                   << "docs";
    QTest::newRow("class folder under Computer") << "::{4F0B6C9A-0000-4000-8000-000000000002}"
                                                 << "Empty";
    QTest::newRow("three-part share") << "\\\\nas\\export\\photos"
                                      << "\\\\nas\\export\\photos";
    QTest::newRow("below a three-part share") << "\\\\nas\\export\\photos\\2024"
                                              << "2024";
    QTest::newRow("below a share, past a longer share's name") << "\\\\nas\\export\\photos2\\x"
                                                               << "x";
    QTest::newRow("class folder") << "::" + fixture::samplesClsid << "Samples";
    QTest::newRow("below a class folder") << "::" + fixture::samplesClsid + "\\inside"
                                          << "inside";
    // The expected name goes through nameFromHost() as well, so the rows do not depend on how it
    // writes what a parsing name cannot hold. They require that the written form parses back to
    // the same item.
    QTest::newRow("not UTF-8") << "C:\\" + nameFromHost("caf\xe9") << nameFromHost("caf\xe9");
    QTest::newRow("backslash") << "C:\\" + nameFromHost("back\\slash")
                               << nameFromHost("back\\slash");
}

void tst_Namespace::parsingNames()
{
    QFETCH(QString, parsingName);
    QFETCH(QString, normalName);
    const ItemIdList item = m_space->waitForItem(parsingName);
    QCOMPARE(m_space->displayName(item, DisplayNameFlag::ForParsing), parsingName);
    QCOMPARE(m_space->displayName(item, DisplayNameFlag::Normal), normalName);
    // The case of a drive letter or of a class identifier does not matter.
    if (parsingName.at(1) == u':')
        QCOMPARE(m_space->waitForItem(parsingName.at(0).toLower() + parsingName.mid(1)), item);
    // For these names the check above changes nothing, as their first character is a colon. Here
    // the whole name is lowered; the one segment that follows an identifier in the table,
    // "inside", is lower case already, so just the identifier differs.
    if (parsingName.startsWith("::{"))
        QCOMPARE(m_space->waitForItem(parsingName.toLower()), item);
}

void tst_Namespace::everyListedItemRoundTrips()
{
    // Folders are taken from the front and added at the back, so the walk goes level by level from
    // the desktop, the empty list.
    QList<ItemIdList> pending{Namespace::desktop()};
    QStringList visited;
    while (!pending.isEmpty()) {
        const ItemIdList folderList = pending.takeFirst();
        const auto folder = m_space->folder(folderList);
        if (!fixture::list(*folder)) // E: has no medium: its listing fails
            continue;
        for (const ChildItem& child : folder->children()) {
            // The item is put together from the folder's list and the child's id, without parsing.
            // Parsing its name must then give an equal list, which ties the listing and the parser
            // together.
            const ItemIdList item = folderList.child(child.id().toByteArray());
            const QString name = m_space->displayName(item, DisplayNameFlag::ForParsing);
            QCOMPARE(m_space->waitForItem(name), item);
            QCOMPARE(m_space->displayName(item, DisplayNameFlag::InFolder),
                     child.name().toString());
            visited.append(name);
            // Keeps the walk finite: a folder is listed only if its list has fewer than five ids.
            // C:\a\b has four (Computer, the drive, a, b), so it is still listed, but a folder
            // inside it would be visited and not opened.
            if (child.attributes().testFlag(Attribute::Folder) && item.size() < 5)
                pending.append(item);
        }
    }
    // The walk reached every kind of item of the fixture.
    for (const QString& name :
         {QStringLiteral("C:\\a\\b"), "C:\\" + nameFromHost("caf\xe9"), QStringLiteral("D:\\disc"),
          "::" + fixture::samplesClsid + "\\inside", QStringLiteral("\\\\server\\share\\docs"),
          QStringLiteral("E:\\"), QStringLiteral("::{F02C1A0D-BE21-4350-88B0-7367FC96EF3C}")})
        QVERIFY2(visited.contains(name), qPrintable(name));
    // note.txt lies on the desktop, whose own parsing name is an identifier the test does not
    // spell out, so the end of the name has to do.
    QVERIFY(std::any_of(visited.cbegin(), visited.cend(),
                        [](const QString& name) { return name.endsWith("\\note.txt"); }));
}

void tst_Namespace::desktopAndHomeOnADrive()
{
    // The drive C: shows the host folder c, so a desktop at c/a can also be reached as C:\a. That
    // drive name is the one expected for parsing, while the name shown stays "Desktop".
    NamespaceDescription description = fixture::description(m_root);
    description.desktop = path("c/a");
    description.home = path("c/a/b");
    Namespace space(description);
    QCOMPARE(space.displayName(Namespace::desktop(), DisplayNameFlag::ForParsing), "C:\\a");
    QCOMPARE(space.displayName(Namespace::desktop(), DisplayNameFlag::Normal), "Desktop");
    const ItemIdList home = space.waitForItem("C:\\a\\b");
    QCOMPARE(space.hostPath(home), path("c/a/b"));
    // The desktop off any drive has a class identifier name of its own.
    const QString desktop = m_space->displayName(Namespace::desktop(), DisplayNameFlag::ForParsing);
    QVERIFY(desktop.startsWith("::{"));
    QCOMPARE(m_space->waitForItem(desktop), Namespace::desktop());
    QCOMPARE(m_space->parsingNameOfHostPath(path("c/a/b")), "C:\\a\\b");
    // A host path is named by drive only: this folder is the host side of \\server\share and still
    // gives no name.
    QCOMPARE(m_space->parsingNameOfHostPath(path("share")), std::nullopt);
}

// Every row must make waitForItem() throw. They cover names that are well formed but lead to
// nothing, and names that are no parsing names at all.
void tst_Namespace::namesThatNameNothing_data()
{
    QTest::addColumn<QString>("parsingName");
    QTest::newRow("missing file") << "C:\\nothing";
    QTest::newRow("unknown letter") << "Q:\\";
    QTest::newRow("unknown class") << "::{00000000-0000-0000-0000-000000000000}";
    QTest::newRow("unclosed class") << "::{20D04FE0";
    QTest::newRow("unknown share") << "\\\\nobody\\share";
    // A share needs both a server and a share name; the server alone names nothing.
    QTest::newRow("half a share") << "\\\\server";
    QTest::newRow("plain word") << "garbage";
    QTest::newRow("empty") << "";
    // file.txt exists, so the failure has to come from looking for something inside a file.
    QTest::newRow("below a file") << "C:\\file.txt\\x";
    QTest::newRow("below no medium") << "E:\\x";
    // c/a/b does exist on the host. If the segment "a/b" were handed to the system as it is, it
    // would find that folder and give one item a second name.
    QTest::newRow("slash in a segment") << "C:\\a/b";
}

void tst_Namespace::namesThatNameNothing()
{
    QFETCH(QString, parsingName);
    QVERIFY_THROWS_EXCEPTION(ShellError, m_space->waitForItem(parsingName));
}

void tst_Namespace::attributesAndIcons_data()
{
    QTest::addColumn<QString>("parsingName");
    QTest::addColumn<int>("attributes");
    QTest::addColumn<QString>("icon");
    const int onDisk = int(Attribute::Folder | Attribute::FileSystem | Attribute::HasSubfolders);
    QTest::newRow("fixed drive") << "C:\\" << onDisk << "drive-harddisk";
    QTest::newRow("writer") << "D:\\" << (onDisk | int(Attribute::Removable)) << "media-optical";
    // Without a medium the drive has no FileSystem and no HasSubfolders, and its SubfoldersSettled
    // is set. Computer, below, has that flag together with HasSubfolders, so the flag alone does
    // not say which way the question was settled.
    QTest::newRow("reader, no medium") << "E:\\"
                                       << int(Attribute::Folder | Attribute::Removable |
                                              Attribute::ReadOnly | Attribute::SubfoldersSettled)
                                       << "drive-optical";
    QTest::newRow("computer") << "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"
                              << int(Attribute::Folder | Attribute::HasSubfolders |
                                     Attribute::SubfoldersSettled)
                              << "computer";
    QTest::newRow("folder") << "C:\\a" << onDisk << "folder";
    // An icon may be two names separated by a space, the specific one before the generic one.
    QTest::newRow("text file") << "C:\\file.txt" << int(Attribute::FileSystem)
                               << "text-plain text-x-generic";
    // The leading dot alone makes the item Hidden. With no suffix to go by, its icon is the one
    // for unknown data.
    QTest::newRow("hidden file") << "C:\\.hidden" << int(Attribute::FileSystem | Attribute::Hidden)
                                 << "application-octet-stream application-x-generic";
}

void tst_Namespace::attributesAndIcons()
{
    QFETCH(QString, parsingName);
    QFETCH(int, attributes);
    QFETCH(QString, icon);
    const ItemIdList item = m_space->waitForItem(parsingName);
    QCOMPARE(int(m_space->waitForAttributes(item)), attributes);
    // The expected attributes can be passed on here because the line before has just found them
    // equal to the real ones.
    QCOMPARE(m_space->iconName(item, Attributes::fromInt(attributes)), icon);
}

void tst_Namespace::waitToEnterDirectory_data()
{
    QTest::addColumn<QString>("parsingName");
    // The texts are compared whole, so they fix the quoted name and the reason together. A name
    // that leads nowhere is reported in the same form as a folder that cannot be opened.
    QTest::addColumn<QString>("error"); // empty: it can be entered
    QTest::newRow("drive root") << "C:\\"
                                << "";
    QTest::newRow("folder") << "C:\\a\\b"
                            << "";
    QTest::newRow("share folder") << "\\\\server\\share\\docs"
                                  << "";
    QTest::newRow("not found") << "C:\\nothing"
                               << "Cannot open \"C:\\nothing\": it does not exist";
    QTest::newRow("not a directory") << "C:\\file.txt"
                                     << "Cannot open \"C:\\file.txt\": it is not a folder";
    QTest::newRow("no medium") << "E:\\"
                               << "Cannot open \"E:\\\": there is no medium in the drive";
    QTest::newRow("no such drive") << "Q:\\"
                                   << "Cannot open \"Q:\\\": it does not exist";
    QTest::newRow("access denied") << "C:\\locked\\inner"
                                   << "Cannot open \"C:\\locked\\inner\": access is denied";
}

void tst_Namespace::waitToEnterDirectory()
{
    QFETCH(QString, parsingName);
    QFETCH(QString, error);
    // On Linux each thread has its own capabilities and a new thread starts with those of its
    // creator. Dropped any later, they would still be held by a worker already running, and that
    // worker would pass the locked folder.
    const fixture::PermissionsEnforced enforced; // before the namespace's first worker
    if (parsingName.contains("locked")) {
        if (!enforced.isActive())
            QSKIP("the capabilities that ignore permissions cannot be dropped here");
        fixture::make(path("c/locked/"));
        fixture::make(path("c/locked/inner/"));
        // Done after "inner" is made, since no name inside can be reached once the folder has no
        // search permission. The chmod at the end of the test gives the permission back before
        // cleanup().
        QCOMPARE(::chmod(path("c/locked").constData(), 0), 0);
    }
    // Both outcomes lead to a check: entering requires an empty expectation and the same name
    // back, and a ShellError requires exactly the expected text.
    try {
        const ItemIdList item = m_space->waitToEnterDirectory(parsingName);
        QVERIFY2(error.isEmpty(), "entered a folder that should fail");
        QCOMPARE(m_space->displayName(item, DisplayNameFlag::ForParsing), parsingName);
    } catch (const ShellError& failure) {
        QCOMPARE(failure.message(), error);
    }
    ::chmod(path("c/locked").constData(), 0755);
}

void tst_Namespace::rename_data()
{
    QTest::addColumn<QString>("newName");
    // Holds just the end of the message; the test looks for the item's quoted name separately.
    QTest::addColumn<QString>("error"); // empty: the rename succeeds
    QTest::newRow("plain") << "renamed.txt"
                           << "";
    // The target is given in the form nameFromHost() makes, so the host must end up with the raw
    // byte E9 in the name.
    QTest::newRow("not UTF-8 target") << nameFromHost("r\xe9") << "";
    QTest::newRow("over an existing item") << "other.txt"
                                           << "an item with that name already exists";
    // The existing item is a folder here, and the reason is the same as for a file.
    QTest::newRow("over an existing folder") << "a"
                                             << "an item with that name already exists";
    QTest::newRow("empty") << ""
                           << "a name cannot be empty";
    QTest::newRow("slash") << "x/y"
                           << "a name cannot contain \"/\"";
    // A backslash separates the segments of a path name and control characters are not
    // typed names: either would leave the item with a name other than the one typed.
    QTest::newRow("backslash") << "x\\y"
                               << "a name cannot contain \"\\\"";
    QTest::newRow("control character") << "x\ty"
                                       << "a name cannot contain control characters";
    QTest::newRow("dot") << "."
                         << "\".\" is not a valid name";
    QTest::newRow("dot dot") << ".."
                             << "\"..\" is not a valid name";
    // The limit counts bytes, not characters. An "x" is one byte, so 255 of them just fit and 256
    // are one too many.
    QTest::newRow("as long as a host name may be") << QString(255, u'x') << "";
    QTest::newRow("too long") << QString(256, u'x') << "the name is longer than 255 bytes";
}

void tst_Namespace::rename()
{
    QFETCH(QString, newName);
    QFETCH(QString, error);
    // The contents are what give a silent replacement away: after a wrong rename a file called
    // other.txt would still exist, but no longer read "keep me".
    QFile other(QFile::decodeName(path("c/other.txt")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("keep me");
    other.close();
    const ItemIdList item = m_space->waitForItem("C:\\file.txt");
    try {
        const ItemIdList renamed = fixture::rename(*m_space, item, newName);
        QVERIFY2(error.isEmpty(), "a rename that should fail succeeded");
        // rename() returns the item under its new name; that list has to be usable at once,
        // without listing the folder again.
        QCOMPARE(m_space->displayName(renamed, DisplayNameFlag::InFolder), newName);
        QCOMPARE(::access(path("c/file.txt").constData(), F_OK), -1);
        // The typed name is turned into host bytes before the look at the disk, which matters for
        // the row that is not UTF-8.
        QCOMPARE(::access((path("c/") + nameToHost(newName)).constData(), F_OK), 0);
    } catch (const ShellError& failure) {
        QVERIFY2(!error.isEmpty(), qPrintable(failure.message()));
        QVERIFY2(failure.message().endsWith(error), qPrintable(failure.message()));
        QVERIFY(failure.message().contains("\"C:\\file.txt\""));
        // A refused rename must leave the item under its old name, whether the name was rejected
        // outright or found to be taken.
        QCOMPARE(::access(path("c/file.txt").constData(), F_OK), 0);
    }
    QVERIFY(other.open(QIODevice::ReadOnly));
    QCOMPARE(other.readAll(), "keep me");
    // A vanished item gives its own message.
    ::unlink(path("c/file.txt").constData());
    // The old item list is used again on purpose. After a successful rename the file had already
    // left this name; after a refused one the unlink above has removed it. Either way the list now
    // points at nothing.
    try {
        fixture::rename(*m_space, item, "again.txt");
        QFAIL("renamed an item that is gone");
    } catch (const ShellError& failure) {
        QVERIFY2(failure.message().endsWith("the item no longer exists"),
                 qPrintable(failure.message()));
    }
}

void tst_Namespace::moveToTrash()
{
    // The home trash is $XDG_DATA_HOME/Trash where that is set (the rest: tst_hosttrash).
    QTemporaryDir data(QFile::decodeName(m_root) + "/data-XXXXXX");
    // The folder lies inside the test's own tree, so the trash is close to the items and the
    // user's real trash stays untouched.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    // The environment belongs to the whole process, so the variable is cleared on every way out, a
    // failed check included, before the next test runs.
    const auto restore = qScopeGuard([] { qunsetenv("XDG_DATA_HOME"); });
    for (const QByteArray& name : {QByteArray("file.txt"), QByteArray("caf\xe9")}) {
        fixture::moveToTrash(*m_space, m_space->waitForItem("C:\\" + nameFromHost(name)));
        QCOMPARE(::access(path("c/" + name).constData(), F_OK), -1);
        // The name in the trash is compared as bytes: the second file must arrive as caf followed
        // by E9, not in the form the namespace shows.
        QCOMPARE(
            ::access((QFile::encodeName(data.path()) + "/Trash/files/" + name).constData(), F_OK),
            0);
    }
}

// The rows cross two things: whether the folder was listed before the swap, and whether the folder
// itself or one above it was swapped. The expected reason follows from the first alone: a listed
// folder is "moved or replaced", an unlisted one has a symbolic link on its path.
void tst_Namespace::verbsActOnTheFolderShown_data()
{
    QTest::addColumn<QByteArray>("swapped"); // the folder replaced by a link to "outside"
    QTest::addColumn<QString>("parent");     // the parsing name of the item's folder
    QTest::addColumn<bool>("listed");        // whether that folder was listed first
    QTest::addColumn<bool>("trash");         // move to the trash instead of renaming
    QTest::addColumn<QString>("reason");     // empty: the verb succeeds
    const QString replaced = QStringLiteral("the folder that held it has been moved or replaced "
                                            "since it was shown; refresh the folder and try again");
    const QString link = QStringLiteral("the folder \"a\" on its path is a symbolic link, which "
                                        "is not followed to change an item");
    QTest::newRow("listed folder swapped")
        << QByteArray("a") << "C:\\a" << true << false << replaced;
    // The folder b itself is not touched, but its path C:\a\b now leads through the link to
    // outside/b.
    QTest::newRow("ancestor of a listed folder swapped")
        << QByteArray("a") << "C:\\a\\b" << true << false << replaced;
    QTest::newRow("folder swapped, not listed")
        << QByteArray("a") << "C:\\a" << false << false << link;
    QTest::newRow("trash: listed folder swapped")
        << QByteArray("a") << "C:\\a" << true << true << replaced;
    QTest::newRow("trash: ancestor swapped, not listed")
        << QByteArray("a") << "C:\\a\\b" << false << true << link;
    // A link the user browsed through, listed as it is, is followed as the listing was.
    QTest::newRow("listed through a link") << QByteArray() << "C:\\via\\b" << true << false << "";
}

void tst_Namespace::verbsActOnTheFolderShown()
{
    QFETCH(QByteArray, swapped);
    QFETCH(QString, parent);
    QFETCH(bool, listed);
    QFETCH(bool, trash);
    QFETCH(QString, reason);
    QTemporaryDir data(QFile::decodeName(m_root) + "/data-XXXXXX");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const auto restore = qScopeGuard([] { qunsetenv("XDG_DATA_HOME"); });
    // The same tree outside every drive, with the same names.
    for (const char* made :
         {"outside/", "outside/b/", "outside/f.txt", "outside/b/f.txt", "c/a/f.txt", "c/a/b/f.txt"})
        fixture::make(path(made));
    // A link that stands from the beginning, unlike the swapped one. Browsing through it is the
    // user's choice, so a rename below C:\via\b has to reach c/a/b.
    QCOMPARE(::symlink(path("c/a").constData(), path("c/via").constData()), 0);
    const ItemIdList folder = m_space->waitForItem(parent);
    // Holding the pointer keeps this Folder, and the listing made on it, alive until the verb
    // runs.
    std::shared_ptr<Folder> held = m_space->folder(folder);
    if (listed)
        QVERIFY(fixture::list(*held));
    if (!swapped.isEmpty()) {
        // The folder moves aside and a link takes its name, so c/a/f.txt still opens but is now
        // outside/f.txt. A verb that went by path alone would succeed on the wrong file.
        QCOMPARE(::rename(path("c/" + swapped).constData(), path("c/moved").constData()), 0);
        QCOMPARE(::symlink(path("outside").constData(), path("c/" + swapped).constData()), 0);
    }
    const QByteArray inside = parent.endsWith("b") ? "b/f.txt" : "f.txt";
    try {
        // The item is put together from the list found before the swap; parsing its name now would
        // look the path up anew.
        const ItemIdList item = folder.child("f.txt");
        if (trash)
            fixture::moveToTrash(*m_space, item);
        else
            fixture::rename(*m_space, item, "g.txt");
        QVERIFY2(reason.isEmpty(), "a verb acted on a folder that is not the one shown");
    } catch (const ShellError& failure) {
        QCOMPARE(failure.message().section(": ", 1), reason);
    }
    // These hold for every row: the file outside keeps its name, and no new name has appeared
    // beside it or in its subfolder.
    QCOMPARE(::access(path("outside/" + inside).constData(), F_OK), 0);
    QCOMPARE(::access(path("outside/g.txt").constData(), F_OK), -1);
    QCOMPARE(::access(path("outside/b/g.txt").constData(), F_OK), -1);
    // The one row that succeeds goes through the link "via", so the new name has to appear in the
    // real folder, c/a/b.
    if (reason.isEmpty())
        QCOMPARE(::access(path("c/a/b/g.txt").constData(), F_OK), 0);
}

void tst_Namespace::verbsWithoutNoReplace_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("newName");    // empty: move it to the trash
    // With "link" failing, a file can be given a second name no more than it can be renamed
    // without replacing, so no way is left that could not overwrite something.
    QTest::addColumn<QByteArray>("failing"); // an operation the file system fails with ENOSYS
    QTest::addColumn<QString>("reason");     // empty: the verb succeeds
    const QString exists = QStringLiteral("an item with that name already exists");
    QTest::newRow("file") << QByteArray("f.txt") << "g.txt" << QByteArray() << "";
    QTest::newRow("file over a file")
        << QByteArray("f.txt") << "other.txt" << QByteArray() << exists;
    QTest::newRow("folder") << QByteArray("d") << "e" << QByteArray() << "";
    // The risky case for folders: a plain rename() replaces an empty folder without an error, so
    // the verb has to notice the existing one by other means.
    QTest::newRow("folder over an empty folder")
        << QByteArray("d") << "empty" << QByteArray() << exists;
    QTest::newRow("folder over a file") << QByteArray("d") << "other.txt" << QByteArray() << exists;
    QTest::newRow("file, without hard links")
        << QByteArray("f.txt") << "g.txt" << QByteArray("link")
        << "the drive's file system can only rename by replacing whatever has the new name, and "
           "cannot give the item a second name (a hard link) either, so it is left as it is";
    QTest::newRow("file to the trash") << QByteArray("f.txt") << "" << QByteArray() << "";
    QTest::newRow("folder to the trash") << QByteArray("d") << "" << QByteArray() << "";
    // Its .trashinfo file, written first, goes again.
    QTest::newRow("file to the trash, without hard links")
        << QByteArray("f.txt") << "" << QByteArray("link")
        << "the drive's file system can only rename by replacing whatever has the new name, and "
           "cannot give the item a second name (a hard link) either, so it is left as it is";
}

// On a FUSE file system of the older protocol, which has no RENAME_NOREPLACE, the verbs
// still work, and still never replace an item.
void tst_Namespace::verbsWithoutNoReplace()
{
    QFETCH(QByteArray, item);
    QFETCH(QString, newName);
    QFETCH(QByteArray, failing);
    QFETCH(QString, reason);
    const QByteArray backing = path("backing");
    for (const char* made : {"backing/", "backing/d/", "backing/d/inside", "backing/empty/"})
        fixture::make(path(made));
    QFile other(QFile::decodeName(backing + "/other.txt"));
    QVERIFY(other.open(QIODevice::WriteOnly) && other.write("keep me") == 7);
    other.close();
    QFile file(QFile::decodeName(backing + "/f.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("moved") == 5);
    file.close();
    // The mount at "fuse" shows what is in "backing". The verbs go through the mount, while the
    // checks afterwards read "backing" directly and so see what is really stored.
    fixture::FaultMount mount(path("fuse"), {}, backing);
    if (!mount.isMounted())
        QSKIP(qPrintable(mount.whyNot()));
    if (!failing.isEmpty())
        QVERIFY(!mount.fail(failing, "*", ENOSYS).isEmpty());
    // Replaces the namespace made by init() with one whose drive F: is the mount.
    m_space = fixture::withDrive(m_root, u'F', path("fuse"));
    // This data folder is outside the mount, on another file system than the items, which is why
    // they are expected in the drive's own trash and not here.
    QTemporaryDir data(QFile::decodeName(m_root) + "/data-XXXXXX");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const auto restore = qScopeGuard([] { qunsetenv("XDG_DATA_HOME"); });

    QCOMPARE(renameOrTrash(m_space->waitForItem("F:\\").child(item), newName), reason);
    // The drive's own trash, named after the user who runs the test.
    const QByteArray trash = ".Trash-" + QByteArray::number(::getuid());
    // The place of the item after success, relative to the drive. For user id 1000, f.txt in the
    // trash is .Trash-1000/files/f.txt; a rename gives just the new name.
    const QByteArray moved = newName.isEmpty() ? trash + "/files/" + item : nameToHost(newName);
    // The item is at its old place exactly when the verb gave a reason, so neither a loss nor a
    // leftover second name passes.
    QCOMPARE(::access((backing + '/' + item).constData(), F_OK) == 0, !reason.isEmpty());
    if (reason.isEmpty())
        QCOMPARE(::access((backing + '/' + moved).constData(), F_OK), 0);
    QVERIFY(other.open(QIODevice::ReadOnly));
    QCOMPARE(other.readAll(), "keep me");
    QCOMPARE(::access((backing + "/empty").constData(), F_OK), 0);
    // The note in the trash has to stand or be gone together with the move. A failed move that
    // left its .trashinfo behind would list an item the trash does not hold.
    if (newName.isEmpty())
        QCOMPARE(::access((backing + '/' + trash + "/info/" + item + ".trashinfo").constData(),
                          F_OK) == 0,
                 reason.isEmpty());
}

void tst_Namespace::verbsCutOffHalfway_data()
{
    QTest::addColumn<QString>("newName");              // empty: move f.txt to the trash
    // The two actions differ in what happens on the drive. With "fail" the operation is not
    // carried out; with "lost" it is carried out and the error replaces its answer.
    QTest::addColumn<QList<QByteArrayList>>("faults"); // action, op, path; ECONNABORTED
    QTest::addColumn<QString>("reason");               // empty: the verb succeeds
    QTest::addColumn<QByteArrayList>("left");          // what stands afterwards
    QTest::addColumn<QByteArrayList>("gone");
    // The drive's own trash, named after the user who runs the test.
    const QByteArray trash = ".Trash-" + QByteArray::number(::getuid());
    const QByteArray files = trash + "/files/f.txt";
    const QByteArray info = trash + "/info/f.txt.trashinfo";
    const QString lost = QStringLiteral("the drive's connection was lost");
    using Faults = QList<QByteArrayList>;
    // The new name g.txt is made, dropping f.txt fails, and g.txt is dropped again, so the item
    // ends as it began.
    QTest::newRow("rename, the old name stays")
        << "g.txt" << Faults{{"fail", "unlink", "/f.txt"}} << lost + "; it keeps its name"
        << QByteArrayList{"f.txt"} << QByteArrayList{"g.txt"};
    // The second fault also stops the way back. Both names then stand for the same file, and the
    // message has to name both.
    QTest::newRow("rename, the new name cannot be taken back")
        << "g.txt" << Faults{{"fail", "unlink", "/f.txt"}, {"fail", "unlink", "/g.txt"}}
        << lost + ", after the new name was made; that could not be taken back either, so the "
                  "item now has both names, \"f.txt\" and \"g.txt\""
        << QByteArrayList{"f.txt", "g.txt"} << QByteArrayList{};
    // The error arrives although f.txt is gone. The verb must look at what is on the drive before
    // it reports a failure, and here finds the rename complete.
    QTest::newRow("rename, made before the answer was lost")
        << "g.txt" << Faults{{"lost", "unlink", "/f.txt"}} << "" << QByteArrayList{"g.txt"}
        << QByteArrayList{"f.txt"};
    QTest::newRow("trash, the item stays")
        << "" << Faults{{"fail", "unlink", "/f.txt"}} << lost + "; it stays in its folder"
        << QByteArrayList{"f.txt"} << QByteArrayList{files, info};
    // The note stays too, as the trash still holds a name for the file. The %1 is the mount point,
    // which is known only when the test runs.
    QTest::newRow("trash, the trash's name cannot be taken back")
        << "" << Faults{{"fail", "unlink", "/f.txt"}, {"fail", "unlink", "/" + files}}
        << lost +
               ", after it was linked into the trash; that could not be taken back either, "
               "so it is now both in its folder and in the trash, as \"%1/" +
               QString::fromLatin1(files) +
               "\" (one file under two names: emptying the trash removes only that name)"
        << QByteArrayList{"f.txt", files, info} << QByteArrayList{};
    // The linked file can be taken back here but its note cannot, so the trash is left with a note
    // and no file. The message gives both errors.
    QTest::newRow("trash, its note cannot be taken back")
        << "" << Faults{{"fail", "unlink", "/f.txt"}, {"fail", "unlink", "/" + info}}
        << lost + "; it stays in its folder, but the trash's note of it, \"%1/" +
               QString::fromLatin1(info) + "\", could not be removed (" + lost + ")"
        << QByteArrayList{"f.txt", info} << QByteArrayList{files};
    QTest::newRow("trash, reached before the answer was lost")
        << "" << Faults{{"lost", "unlink", "/f.txt"}} << "" << QByteArrayList{files, info}
        << QByteArrayList{"f.txt"};
}

// A drive without RENAME_NOREPLACE renames by a second name (link) and then drops the first
// (unlink); when the connection goes between the two, the second step fails. The verb then
// takes its first step back where it can, and says what stands on the drive.
void tst_Namespace::verbsCutOffHalfway()
{
    QFETCH(QString, newName);
    QFETCH(QList<QByteArrayList>, faults);
    QFETCH(QString, reason);
    QFETCH(QByteArrayList, left);
    QFETCH(QByteArrayList, gone);
    const QByteArray backing = path("backing");
    fixture::make(backing + '/');
    fixture::make(backing + "/f.txt");
    fixture::FaultMount mount(path("fuse"), {}, backing);
    if (!mount.isMounted())
        QSKIP(qPrintable(mount.whyNot()));
    // The faults are in place before the drive is first used, and each test row brings just those
    // it needs; an empty answer from add() means the fault was not accepted.
    for (const QByteArrayList& fault : faults)
        QVERIFY(!mount.add({fault.at(0), fault.at(1), fault.at(2), "ECONNABORTED"}).isEmpty());
    m_space = fixture::withDrive(m_root, u'F', path("fuse"));
    QTemporaryDir data(QFile::decodeName(m_root) + "/data-XXXXXX");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const auto restore = qScopeGuard([] { qunsetenv("XDG_DATA_HOME"); });

    // arg() is called only where there is a %1 to fill, since QString warns about a text without a
    // place marker.
    QCOMPARE(renameOrTrash(m_space->waitForItem("F:\\").child("f.txt"), newName),
             reason.contains("%1") ? reason.arg(QFile::decodeName(path("fuse"))) : reason);
    // Looked up in the backing folder, where the faults on the mount cannot colour the answer.
    for (const QByteArray& name : left)
        QVERIFY2(::access((backing + '/' + name).constData(), F_OK) == 0, name.constData());
    // The names that must be absent matter as much: they show that a step was really taken back
    // and not just reported so.
    for (const QByteArray& name : gone)
        QVERIFY2(::access((backing + '/' + name).constData(), F_OK) != 0, name.constData());
}

void tst_Namespace::folderShownAsALinkMidway_data()
{
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QString>("reason");
    // A listing has fixed which folder was shown, so the change shows as a replaced folder.
    // Without one, the verb can object only to the link it meets on the path.
    QTest::newRow("listed") << true
                            << "the folder that held it has been moved or replaced since it was "
                               "shown; refresh the folder and try again";
    QTest::newRow("not listed") << false
                                << "the folder \"a\" on its path is a symbolic link, which is not "
                                   "followed to change an item";
}

// A drive whose folder turns into a link to a folder outside every drive between the listing
// and the verb (the fault file system swaps it): the verb refuses, and the file outside stays.
void tst_Namespace::folderShownAsALinkMidway()
{
    QFETCH(bool, listed);
    QFETCH(QString, reason);
    for (const char* made :
         {"backing/", "backing/a/", "backing/a/f.txt", "outside/", "outside/f.txt"})
        fixture::make(path(made));
    fixture::FaultMount mount(path("fuse"), {}, path("backing"));
    if (!mount.isMounted())
        QSKIP(qPrintable(mount.whyNot()));
    m_space = fixture::withDrive(m_root, u'F', path("fuse"));
    // Found while "a" is still a folder; the item used below is built on this list and is not
    // parsed again after the swap.
    const ItemIdList folder = m_space->waitForItem("F:\\a");
    const std::shared_ptr<Folder> held = m_space->folder(folder);
    if (listed)
        QVERIFY(fixture::list(*held));
    // The swap is made by the mount and not in the backing folder, so backing/a stays a real
    // folder and the last check can look for the untouched file there.
    QVERIFY(!mount.swapForLink("/a", path("outside")).isEmpty());
    try {
        fixture::rename(*m_space, folder.child("f.txt"), "g.txt");
        QFAIL("renamed in a folder that is not the one shown");
    } catch (const ShellError& failure) {
        QCOMPARE(failure.message().section(": ", 1), reason);
    }
    // The outside folder holds a file of the same name, so a verb that followed the link would
    // find something to rename. Both its old and its new name are checked.
    QCOMPARE(::access(path("outside/f.txt").constData(), F_OK), 0);
    QCOMPARE(::access(path("outside/g.txt").constData(), F_OK), -1);
    QCOMPARE(::access(path("backing/a/f.txt").constData(), F_OK), 0);
}

// These items come from the namespace's description and not from a folder's contents, even where a
// host folder stands behind them, as for the drive and the share.
void tst_Namespace::virtualItemsRefuseVerbs_data()
{
    QTest::addColumn<QString>("parsingName");
    QTest::newRow("computer") << "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";
    QTest::newRow("drive") << "C:\\";
    QTest::newRow("share") << "\\\\server\\share";
    QTest::newRow("class folder") << "::" + fixture::samplesClsid;
}

void tst_Namespace::virtualItemsRefuseVerbs()
{
    QFETCH(QString, parsingName);
    const ItemIdList item = m_space->waitForItem(parsingName);
    QVERIFY_THROWS_EXCEPTION(ShellError, fixture::rename(*m_space, item, "x"));
    QVERIFY_THROWS_EXCEPTION(ShellError, fixture::moveToTrash(*m_space, item));
    // Parsed again after both refusals, to show that the item is still there under its old name.
    QCOMPARE(m_space->displayName(m_space->waitForItem(parsingName), DisplayNameFlag::ForParsing),
             parsingName);
}

void tst_Namespace::drivesReadAgain_data()
{
    QTest::addColumn<bool>("fails");
    QTest::newRow("a reading lands") << false;
    QTest::newRow("a failed reading keeps the drives") << true;
}

void tst_Namespace::drivesReadAgain()
{
    QFETCH(bool, fails);
    const QString reason =
        QStringLiteral("Cannot read the mount table \"/proc/self/mountinfo\": Permission denied");
    // Shared and captured by value because the reader runs on another thread and must not depend
    // on this function's locals. The pointer is atomic as that thread writes it and this one reads
    // it.
    auto readOn = std::make_shared<std::atomic<QThread*>>(nullptr);
    // What the reading is given to keep letters by: the drives shown.
    auto given = std::make_shared<QString>();
    // Stands in for reading the host's drives: it notes the letters it was handed and its thread,
    // then either throws or reports F: as the one drive.
    m_space->setDriveReader(
        [readOn, given, fails, reason,
         share = path("share")](const QVector<DriveDescription>& shown) {
            for (const DriveDescription& drive : shown)
                *given += drive.letter;
            *readOn = QThread::currentThread();
            // A ShellError thrown on the reading thread has to come back to this one as the
            // drivesUnreadable signal, with its text kept.
            if (fails)
                throw ShellError(reason);
            HostDrives host;
            DriveDescription f;
            f.letter = u'F';
            f.kind = DriveKind::Removable;
            f.hostPath = share;
            host.drives = {f};
            return host;
        },
        std::chrono::seconds(5));
    // Both spies are in place before the reading starts, so no signal can slip by and the one that
    // should not come is watched as well.
    QSignalSpy changed(m_space.get(), &Namespace::drivesChanged);
    QSignalSpy unreadable(m_space.get(), &Namespace::drivesUnreadable);
    m_space->rereadDrives();
    QVERIFY(changed.isEmpty()); // the reading is under way, not done on this thread
    if (fails) {
        QVERIFY(unreadable.wait());
        QCOMPARE(unreadable.count(), 1);
        QCOMPARE(unreadable.first().first().toString(),
                 reason +
                     QStringLiteral(". The drives and network shares shown may be out of date."));
        QVERIFY(changed.isEmpty());
        // After a failed reading the namespace still answers with the drives it had.
        QCOMPARE(m_space->displayName(m_space->waitForItem("C:\\"), DisplayNameFlag::Normal),
                 "Local Disk (C:)");
    } else {
        QVERIFY(changed.wait());
        QCOMPARE(m_space->displayName(m_space->waitForItem("F:\\"), DisplayNameFlag::Normal),
                 "Removable Disk (F:)");
        // The reading replaces the whole set of drives: C: was not in it and so is gone, not
        // merged with F:.
        QVERIFY_THROWS_EXCEPTION(ShellError, m_space->waitForItem("C:\\"));
        QVERIFY(unreadable.isEmpty());
    }
    QVERIFY(readOn->load() && readOn->load() != QThread::currentThread());
    // The letters are appended on each call, so this also shows that the reader ran once: a second
    // call would have made the text longer.
    QCOMPARE(*given, QStringLiteral("CDE"));
}

void tst_Namespace::describedSharesOutliveHostReadings()
{
    // Host drives with described shares: a reading of the host replaces the drives only.
    NamespaceDescription description = fixture::description(m_root);
    // Mixes the two sources: the drives are read from the host, while the shares stay those of the
    // description.
    description.drivesGiven = false;
    description.sharesGiven = true;
    Namespace space(description);
    QSignalSpy changed(&space, &Namespace::drivesChanged);
    QSignalSpy unreadable(&space, &Namespace::drivesUnreadable);
    space.rereadDrives();
    QVERIFY(changed.wait());
    QVERIFY(unreadable.isEmpty());
    QCOMPARE(space.hostPath(space.waitForItem("\\\\server\\share")), path("share"));
    // In the description C: is the folder c of the test's tree. Getting "/" shows that the drives
    // really came from the host, while the share above kept its described path.
    QCOMPARE(space.hostPath(space.waitForItem("C:\\")), QByteArray("/"));
}

void tst_Namespace::instanceNeverWaitsOnAHungHome()
{
    fixture::FaultMount mount(path("hung"), fixture::hangingBelowRoot());
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    // The optional tells a variable that was not set from one set to an empty value, so that each
    // can be put back as it was.
    QList<std::pair<const char*, std::optional<QByteArray>>> saved;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DESKTOP_DIR", "SHELLBENCH_NAMESPACE"})
        saved.append(
            {name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
    // Runs before the mount is destroyed, as it is declared later. The instance made from the
    // hanging home is dropped first, then the environment is restored for whatever runs next.
    const auto restore = qScopeGuard([&saved] {
        Namespace::setInstance(nullptr);
        for (const auto& [name, value] : std::as_const(saved)) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    });
    // With these set, the desktop or the configuration could be found without touching HOME, and
    // the hanging mount would not be tried.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DESKTOP_DIR", "SHELLBENCH_NAMESPACE"})
        qunsetenv(name);
    const QByteArray home = mount.path() + "/alice";
    qputenv("HOME", home);

    // Its user-dirs.dirs never answers: the host's namespace is made all the same, well
    // within a worker pool's wait for a stuck thread past the bound.
    Namespace::setInstance(nullptr);
    QElapsedTimer clock;
    clock.start();
    Namespace& space = Namespace::instance();
    QVERIFY(clock.elapsed() < NamespaceStartup::defaultBound.count() + 1500);
    // A spy needs the instance to exist, so the signal has to come after instance() has returned;
    // the wait below relies on that.
    QSignalSpy unreadable(&space, &Namespace::userDirectoriesUnreadable);
    // The id is a NUL followed by "home", five bytes in all; the length is given because the NUL
    // would otherwise end it at once.
    QCOMPARE(space.hostPath(Namespace::desktop().child(QByteArray("\0home", 5))), home);
    // With user-dirs.dirs unread, the desktop falls back to the folder Desktop in the home
    // directory. These lookups have to work without the mount answering.
    QCOMPARE(space.hostPath(Namespace::desktop()), home + "/Desktop");
    QCOMPARE(space.hostPath(space.waitForItem(QStringLiteral("C:\\"))), QByteArray("/"));
    QVERIFY(unreadable.wait());
    // The message must name the file that could not be read, not just say that something was slow.
    QVERIFY2(unreadable.first().first().toString().contains(
                 QFile::decodeName(home + "/.config/user-dirs.dirs")),
             qPrintable(unreadable.first().first().toString()));
}

QTEST_GUILESS_MAIN(tst_Namespace)
#include "tst_namespace.moc"
