/*
 * Checks that making a NamespaceStartup reads the host and an optional description file within a
 * time bound, and what a Namespace made from the result then reports. A test sets environment
 * variables and writes files below a fresh temporary directory, starts up, and compares the
 * description, the notices and the time taken. Sources that do not answer are played by a
 * FaultMount in the file system or by a reader blocked on a Gate. The environment has to be in
 * place before start-up, and gates must be opened before the test ends, which cleanup() sees to
 * even after a failed check.
 */
#include "FaultMount.h"
#include <drives/NamespaceStartup.h>
#include <host/ThreadBudget.h>
#include <names/DescriptionReader.h>
#include <shell/Folder.h>
#include <shell/Namespace.h>
#include <shell/ShellError.h>

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <mutex>

using namespace shell;
using namespace std::chrono_literals;

namespace {

// The expected notices spell this value out as "0.8 seconds", so changing it means changing those
// texts too.
constexpr auto testBound = 800ms;
// What start-up may take past its bound: making the namespace, a loaded sanitized run. Far
// less than a worker pool's wait for a stuck thread, so waiting on one would show here.
constexpr qint64 slackMs = 1500;

// Holds a reader of the host until the test lets it answer.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    // Goes from false to true once and is never closed again, so a reader that arrives after
    // release() does not block.
    bool open = false; // guarded by mutex

    // Sets the flag under the mutex, so a waiter cannot check it, find it false and then miss the
    // notification before it sleeps. Calling it twice does no harm, which cleanup() relies on for
    // gates that a test has already opened.
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    }
    // The predicate is checked before sleeping and after each wake-up, so an earlier release() and
    // a spurious wake-up are both handled.
    void wait()
    {
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return open; });
    }
};

} // namespace

// Qt Test runs init() and cleanup() around every data row, not once for a whole test function, so
// rows share neither directory nor environment.
class tst_NamespaceStartup : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void healthyHostIsReadAsBefore_data();
    void healthyHostIsReadAsBefore();
    void hungUserDirectoriesAreStoodInFor_data();
    void hungUserDirectoriesAreStoodInFor();
    void hungDescribedPathsAreKept_data();
    void hungDescribedPathsAreKept();
    void hungDescriptionIsRefused_data();
    void hungDescriptionIsRefused();
    void userDatabase_data();
    void userDatabase();
    void lateDrivesLandThroughUpdateDrives_data();
    void lateDrivesLandThroughUpdateDrives();
    void unreadableMountTableStopsStartUp();
    void desktopDirectoryMadeLater();

private:
    // Gives an absolute path in the file system's encoding, as the environment variables and
    // hostPath use it. QFile and QDir need it passed through QFile::decodeName() first.
    QByteArray path(const char* relative) const { return m_root + '/' + relative; }
    // The directory that is to hold the file must exist already. A check that fails in here
    // records the failure but returns only from this function, not from the calling test.
    void writeFile(const char* relative, const QByteArray& text) const;
    // Starts up, noting in m_waited how long it took.
    std::unique_ptr<NamespaceStartup> startUp(NamespaceStartup::HostReaders readers);

    // Owns the directory on disk: resetting it deletes the tree, so that comes last in cleanup().
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_root;
    // The values from before the test. nullopt stands for a variable that was not set, which is
    // different from one set to an empty value.
    QList<std::pair<const char*, std::optional<QByteArray>>> m_environment;
    // Shared with the reader lambdas, which may still be waiting on a gate when the test function
    // has returned.
    std::vector<std::shared_ptr<Gate>> m_gates;
    // Milliseconds, written by startUp() once the constructor has returned. When the constructor
    // throws, it keeps its earlier value.
    qint64 m_waited = 0;
};

void tst_NamespaceStartup::init()
{
    // Starts from an empty list, since the loop below appends and cleanup() does not clear it.
    m_environment.clear();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DESKTOP_DIR", "SHELLBENCH_NAMESPACE"})
        m_environment.append({name, qEnvironmentVariableIsSet(name)
                                        ? std::optional<QByteArray>(qgetenv(name))
                                        : std::nullopt});
    // A new directory for every row, so a file written by one row cannot be read by the next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_root = QFile::encodeName(m_dir->path());
    for (const char* name : {"home", "config", "c", "share"})
        QVERIFY(QDir().mkdir(QFile::decodeName(path(name))));
    // Points home and settings into the fixture, so that the account running the test has no
    // influence on the results. Tests that need other values overwrite these before starting up.
    qputenv("HOME", path("home"));
    qputenv("XDG_CONFIG_HOME", path("config"));
    // With this unset, the desktop comes from user-dirs.dirs, or is "Desktop" below home when that
    // file gives none.
    qunsetenv("XDG_DESKTOP_DIR");
    qunsetenv("SHELLBENCH_NAMESPACE");
}

void tst_NamespaceStartup::cleanup()
{
    // Readers held back end now, so that no thread of the test stays blocked.
    for (const auto& gate : m_gates)
        gate->release();
    // Drops only the fixture's share of the gates. A reader just waking up still holds its own
    // through its lambda.
    m_gates.clear();
    // Puts back what init() noted, also for variables that a test changed or unset on its way.
    for (const auto& [name, value] : std::as_const(m_environment)) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    m_dir.reset();
}

void tst_NamespaceStartup::writeFile(const char* relative, const QByteArray& text) const
{
    QFile file(QFile::decodeName(path(relative)));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Catches a short write. The file is closed when the function returns, so start-up afterwards
    // finds the whole text.
    QCOMPARE(file.write(text), text.size());
}

// The readers run within the constructor's time bound, so timing the constructor alone shows
// whether a silent host holds start-up back. An exception passes through to the caller.
std::unique_ptr<NamespaceStartup>
tst_NamespaceStartup::startUp(NamespaceStartup::HostReaders readers)
{
    QElapsedTimer clock;
    clock.start();
    auto startup = std::make_unique<NamespaceStartup>(testBound, std::move(readers));
    m_waited = clock.elapsed();
    return startup;
}

// Qt Test fills this table before init() has made the directory of a row. The paths are therefore
// written with $T, and the test puts m_root in when it runs.
void tst_NamespaceStartup::healthyHostIsReadAsBefore_data()
{
    // Empty description: the host alone. $T is the fixture's directory.
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("desktop");
    QTest::addColumn<bool>("hostDrives");
    QTest::addColumn<bool>("noThreads"); // the host's answers are then read here
    QTest::newRow("the host") << QByteArray() << QByteArray("$T/home")
                              << QByteArray("$T/home/Bureau") << true << false;
    // Gives home and desktop as well, and both must win over $HOME and user-dirs.dirs, which the
    // test sets to other directories.
    const QByteArray described = R"({"drives": [{"letter": "C", "path": "$T/c"}],
                                     "home": "$T/c", "desktop": "$T/share"})";
    QTest::newRow("described drives and directories")
        << described << QByteArray("$T/c") << QByteArray("$T/share") << false << false;
    QTest::newRow("described, no thread to be had")
        << described << QByteArray("$T/c") << QByteArray("$T/share") << false << true;
    // The raw literal leaves the backslashes to JSON, which turns "\\\\s\\t" into the share name
    // \\s\t. Without "drives", "home" or "desktop" in the description, those three still come from
    // the host.
    QTest::newRow("described shares on the host's drives")
        << QByteArray(R"({"shares": [{"name": "\\\\s\\t", "path": "$T/share"}]})")
        << QByteArray("$T/home") << QByteArray("$T/home/Bureau") << true << false;
}

void tst_NamespaceStartup::healthyHostIsReadAsBefore()
{
    QFETCH(QByteArray, description);
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, desktop);
    QFETCH(bool, hostDrives);
    QFETCH(bool, noThreads);
    ThreadBudget::refuseForTests(noThreads);
    // Lifts the refusal on every way out, also when a failed check returns early. Otherwise the
    // following tests would run without threads.
    const auto allow = qScopeGuard([] { ThreadBudget::refuseForTests(false); });
    writeFile("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    // The row without a description leaves SHELLBENCH_NAMESPACE unset, as init() did.
    if (!description.isEmpty()) {
        writeFile("ns.json", description.replace("$T", m_root));
        qputenv("SHELLBENCH_NAMESPACE", path("ns.json"));
    }
    const auto startup = startUp(NamespaceStartup::hostReaders());
    QVERIFY(m_waited < testBound.count() + slackMs);
    const NamespaceDescription& read = startup->description();
    QCOMPARE(read.home, home.replace("$T", m_root));
    QCOMPARE(read.desktop, desktop.replace("$T", m_root));
    QVERIFY(!startup->drivesLate());
    QVERIFY(startup->drivesNotice().isEmpty());
    QCOMPARE(startup->pathsNotice(), QString());
    QCOMPARE(startup->directoryNotices(), QStringList());
    // Every host has a root file system, and it is C:.
    QVERIFY(!read.drives.isEmpty());
    QCOMPARE(read.drives[0].letter, u'C');
    QCOMPARE(read.drives[0].hostPath, hostDrives ? QByteArray("/") : path("c"));
    if (read.sharesGiven)
        QCOMPARE(read.shares.size(), 1);
}

void tst_NamespaceStartup::hungUserDirectoriesAreStoodInFor_data()
{
    // Paths below "hung/" lie in a file system that never answers.
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("config"); // empty: unset
    QTest::addColumn<QByteArray>("desktop");
    QTest::addColumn<QByteArray>("unanswered"); // the file the notice names; empty: none
    // With no XDG_CONFIG_HOME the settings are looked for in .config below home, which hangs too.
    // "Bureau" is never learnt, so the desktop falls back to "Desktop" below home.
    QTest::newRow("home on a hung mount")
        << QByteArray("hung/home") << QByteArray() << QByteArray("hung/home/Desktop")
        << QByteArray("hung/home/.config/user-dirs.dirs");
    // Home itself is fine here, but the setting that names "Bureau" cannot be read, so the
    // fallback name is expected.
    QTest::newRow("settings on a hung mount")
        << QByteArray("home") << QByteArray("hung/config") << QByteArray("home/Desktop")
        << QByteArray("hung/config/user-dirs.dirs");
    // The settings can be read, so "$HOME/Bureau" is expanded with a home that does not answer.
    // Nothing had to be replaced by a fallback, hence no notice.
    QTest::newRow("home hung, its settings answer")
        << QByteArray("hung/home") << QByteArray("config") << QByteArray("hung/home/Bureau")
        << QByteArray();
}

void tst_NamespaceStartup::hungUserDirectoriesAreStoodInFor()
{
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, config);
    QFETCH(QByteArray, desktop);
    QFETCH(QByteArray, unanswered);
    writeFile("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    // Declared before the start-up and the namespace, so it is destroyed after them and the mount
    // stays for as long as they live.
    fixture::FaultMount mount(path("hung"), fixture::hangingBelowRoot());
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    qputenv("HOME", path(home));
    if (config.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", path(config));

    auto startup = startUp(NamespaceStartup::hostReaders());
    QVERIFY(m_waited < testBound.count() + slackMs);
    // The home path is kept as $HOME gives it, whether or not it answers.
    QCOMPARE(startup->description().home, path(home));
    QCOMPARE(startup->description().desktop, path(desktop));
    QVERIFY(!startup->drivesLate());
    if (unanswered.isEmpty()) {
        QCOMPARE(startup->directoryNotices(), QStringList());
    } else {
        QCOMPARE(startup->directoryNotices().size(), 1);
        const QString notice = startup->directoryNotices().first();
        // Compares three parts instead of the full text: the file that was silent, the time
        // allowed, and the desktop shown in its place.
        QVERIFY2(notice.contains(u'"' + QFile::decodeName(path(unanswered)) + u'"') &&
                     notice.contains(QStringLiteral("did not answer within 0.8 seconds")) &&
                     notice.contains(QFile::decodeName(path(desktop))),
                 qPrintable(notice));
    }

    // The namespace shows Home and the host's drives, and tells what did not answer.
    Namespace space(*startup);
    // Connected only after the constructor has returned, and still in time: the notice comes
    // later, through the event loop.
    QSignalSpy unreadable(&space, &Namespace::userDirectoriesUnreadable);
    QCOMPARE(
        space.displayName(space.waitForItem(QStringLiteral("C:\\")), DisplayNameFlag::ForParsing),
        QStringLiteral("C:\\"));
    // The length is given because the name begins with a NUL byte. Without it the literal would be
    // read as an empty string.
    const ItemIdList homeItem = Namespace::desktop().child(QByteArray("\0home", 5));
    QCOMPARE(space.hostPath(homeItem), path(home));
    if (!unanswered.isEmpty()) {
        QVERIFY(unreadable.wait());
        QCOMPARE(unreadable.first().first().toString(), startup->directoryNotices().first());
    }
}

void tst_NamespaceStartup::hungDescribedPathsAreKept_data()
{
    // $H: the hung mount, $T: the fixture's directory.
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QString>("notice");
    // The drive that answers, used in two rows to show that a silent neighbour does not affect it.
    const QByteArray c = R"({"letter": "C", "path": "$T/c"})";
    QTest::newRow("home") << QByteArray(R"({"drives": [], "home": "$H/x"})")
                          << QStringLiteral("The home folder (\"$H/x\") did not answer within 0.8 "
                                            "seconds at start-up. It is shown as not answering "
                                            "until it does.");
    QTest::newRow("a drive's path")
        << QByteArray(R"({"drives": [)" + c + R"(, {"letter": "D", "path": "$H/D"}]})")
        << QStringLiteral("The drive D: (\"$H/D\") did not answer within 0.8 seconds at "
                          "start-up. It is shown as not answering until it does.");
    QTest::newRow("a folder's path and a share's")
        << QByteArray(R"({"drives": [], "folders": [{"clsid":
                          "{4F0B6C9A-0000-4000-8000-000000000001}", "name": "S", "path": "$H/x"}],
                          "shares": [{"name": "\\\\s\\t", "path": "$H/y"},
                                     {"name": "\\\\s\\u", "path": "$T/share"}]})")
        << QStringLiteral("The share \\\\s\\t (\"$H/y\") and the folder \"S\" (\"$H/x\") did not "
                          "answer within 0.8 seconds at start-up. They are shown as not "
                          "answering until they do.");
    // Describes C: and the nine drives D: to L:. The notice names the first five silent ones, D:
    // to H:, and counts the other 9 - 5 = 4 as "and 4 more".
    QByteArray many = R"({"drives": [)" + c;
    for (char letter = 'D'; letter <= 'L'; ++letter)
        many += R"(, {"letter": ")" + QByteArray(1, letter) + R"(", "path": "$H/)" +
                QByteArray(1, letter) + R"("})";
    QTest::newRow("many") << many + "]}"
                          << QStringLiteral(
                                 "The drive D: (\"$H/D\"), the drive E: (\"$H/E\"), the drive F: "
                                 "(\"$H/F\"), the drive G: (\"$H/G\"), the drive H: (\"$H/H\") "
                                 "and 4 more did not answer within 0.8 seconds at start-up. They "
                                 "are shown as not answering until they do.");
}

// A described path that does not answer keeps start-up neither waiting nor from going on:
// it is kept as described, the other paths are checked as ever, and the user is told.
void tst_NamespaceStartup::hungDescribedPathsAreKept()
{
    QFETCH(QByteArray, description);
    QFETCH(QString, notice);
    fixture::FaultMount mount(path("hung"), fixture::hangingBelowRoot());
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    // Replaces in place, so the description searched for "home" further down is this filled-in
    // text.
    writeFile("ns.json", description.replace("$H", mount.path()).replace("$T", m_root));
    qputenv("SHELLBENCH_NAMESPACE", path("ns.json"));
    notice.replace(QStringLiteral("$H"), QFile::decodeName(mount.path()));

    const auto startup = startUp(NamespaceStartup::hostReaders());
    QVERIFY(m_waited < testBound.count() + slackMs);
    QCOMPARE(startup->pathsNotice(), notice);
    const NamespaceDescription& read = startup->description();
    // D: is expected at the mount's path plus "/D", and so on. With "drives": [] the list must be
    // empty: a host drive C: would have "/" as its path and fail here.
    for (const DriveDescription& drive : read.drives)
        QCOMPARE(drive.hostPath,
                 drive.letter == u'C' ? path("c") : mount.path() + '/' + drive.letter.toLatin1());
    if (description.contains("\"home\""))
        QCOMPARE(read.home, mount.path() + "/x");

    Namespace space(*startup);
    QSignalSpy unanswered(&space, &Namespace::describedPathsUnanswered);
    QVERIFY(unanswered.wait());
    QCOMPARE(unanswered.first().first().toString(), notice);
}

// Two cases that do stop start-up, unlike a silent path: a description that cannot be read at all,
// and a path known to be missing. In the second, drives[1] is the second entry, as the index
// counts from 0. The silent drives[0] goes unmentioned.
void tst_NamespaceStartup::hungDescriptionIsRefused_data()
{
    QTest::addColumn<QByteArray>("description"); // $H: the hung mount
    QTest::addColumn<QByteArray>("fileName");    // the description's place below the fixture
    QTest::addColumn<QString>("expected");       // $H: the hung mount, $F: the file
    QTest::newRow("the file itself")
        << QByteArray() << QByteArray("hung/ns.json")
        << QStringLiteral("Cannot read the namespace description \"$F\": it did not answer "
                          "within 0.8 seconds.");
    // The paths after a hung one are looked up all the same.
    QTest::newRow("a path missing after a hung one")
        << QByteArray(R"({"drives": [{"letter": "D", "path": "$H/x"},
                                     {"letter": "E", "path": "$T/gone"}]})")
        << QByteArray("ns.json")
        << QStringLiteral("The namespace description \"$F\" is faulty: drives[1].path: expected "
                          "an existing directory; \"$T/gone\" does not exist.");
}

void tst_NamespaceStartup::hungDescriptionIsRefused()
{
    QFETCH(QByteArray, description);
    QFETCH(QByteArray, fileName);
    QFETCH(QString, expected);
    fixture::FaultMount mount(path("hung"), fixture::hangingBelowRoot());
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    // An empty description means that no file is written: the name then lies on the hung mount,
    // where it could not be created.
    if (!description.isEmpty())
        writeFile(fileName.constData(),
                  description.replace("$H", mount.path()).replace("$T", m_root));
    qputenv("SHELLBENCH_NAMESPACE", path(fileName));
    expected.replace(QStringLiteral("$H"), QFile::decodeName(mount.path()));
    expected.replace(QStringLiteral("$T"), QFile::decodeName(m_root));
    expected.replace(QStringLiteral("$F"), QFile::decodeName(path(fileName)));

    // Timed here and not through startUp(), which sets m_waited only when the constructor
    // succeeds.
    QElapsedTimer clock;
    clock.start();
    try {
        NamespaceStartup startup(testBound);
        QFAIL("the description was accepted");
    } catch (const ShellError& error) {
        QCOMPARE(error.message(), expected);
    }
    // The bound holds for a refused start-up as well.
    QVERIFY(clock.elapsed() < testBound.count() + slackMs);
}

void tst_NamespaceStartup::userDatabase_data()
{
    QTest::addColumn<bool>("answers");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("desktop");
    // init() makes no "alice" directory, so this row also shows that the answer is taken without a
    // notice although nothing exists there.
    QTest::newRow("answers") << true << QByteArray("$T/alice") << QByteArray("$T/alice/Desktop");
    QTest::newRow("does not answer") << false << QByteArray("/") << QByteArray("/Desktop");
}

void tst_NamespaceStartup::userDatabase()
{
    QFETCH(bool, answers);
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, desktop);
    home.replace("$T", m_root);
    desktop.replace("$T", m_root);
    // With $HOME unset, the home directory has to come from the user database reader.
    qunsetenv("HOME");
    qunsetenv("XDG_CONFIG_HOME");
    auto gate = std::make_shared<Gate>();
    if (answers)
        gate->release();
    // Handed over before start-up, so that cleanup() frees the reader even if a check below
    // returns early.
    m_gates.push_back(gate);
    NamespaceStartup::HostReaders readers = NamespaceStartup::hostReaders();
    // Captures by value, since a reader that answers late may run on after this function has
    // returned. The other readers stay the host's own.
    readers.userDatabaseHome = [gate, alice = path("alice")] {
        gate->wait();
        return alice;
    };
    const auto startup = startUp(readers);
    QVERIFY(m_waited < testBound.count() + slackMs);
    QCOMPARE(startup->description().home, home);
    QCOMPARE(startup->description().desktop, desktop);
    if (answers) {
        QCOMPARE(startup->directoryNotices(), QStringList());
    } else {
        QCOMPARE(startup->directoryNotices(),
                 QStringList(QStringLiteral(
                     "Showing the home folder from \"/\" and the desktop from \"/Desktop\": $HOME "
                     "is not set and the user database did not answer within 0.8 seconds.")));
    }
}

void tst_NamespaceStartup::lateDrivesLandThroughUpdateDrives_data()
{
    QTest::addColumn<QString>("failure"); // what the late reading throws; empty: it answers
    QTest::newRow("answers") << QString();
    QTest::newRow("fails") << QStringLiteral(
        "Cannot read the mount table \"/proc/self/mountinfo\": Permission denied");
}

void tst_NamespaceStartup::lateDrivesLandThroughUpdateDrives()
{
    QFETCH(QString, failure);
    auto gate = std::make_shared<Gate>();
    m_gates.push_back(gate);
    NamespaceStartup::HostReaders readers = NamespaceStartup::hostReaders();
    // Blocks until the gate opens, well past the bound. It then throws or answers with the single
    // drive C:, so the result does not depend on the machine's mounts.
    readers.drives = [gate, c = path("c"), failure] {
        gate->wait();
        if (!failure.isEmpty())
            throw ShellError(failure);
        HostDrives host;
        DriveDescription drive;
        drive.letter = u'C';
        drive.hostPath = c;
        host.drives = {drive};
        return host;
    };
    auto startup = startUp(readers);
    QVERIFY(m_waited < testBound.count() + slackMs);
    QVERIFY(startup->drivesLate());
    // Late drives leave the list empty instead of failing start-up.
    QVERIFY(startup->description().drives.isEmpty());
    QCOMPARE(startup->drivesNotice(),
             QStringLiteral("Cannot read the drives: the host has not answered within 0.8 seconds "
                            "of start-up. The drives and network shares are shown when it "
                            "answers."));

    Namespace space(*startup);
    QSignalSpy changed(&space, &Namespace::drivesChanged);
    QSignalSpy unreadable(&space, &Namespace::drivesUnreadable);
    // The gate is still closed, so C: cannot be found yet.
    QVERIFY_THROWS_EXCEPTION(ShellError, space.waitForItem(QStringLiteral("C:\\")));
    QVERIFY(unreadable.wait());
    QCOMPARE(unreadable.first().first().toString(), startup->drivesNotice());
    QVERIFY(changed.isEmpty());

    // Lets the reader finish. What it brings now can reach the user only through the namespace, as
    // start-up is long over.
    gate->release();
    if (!failure.isEmpty()) {
        // The drives never come: the user is told why instead of waiting for them.
        QVERIFY(unreadable.wait());
        // Entry 0 is the notice about the delay, entry 1 the failure. Only the beginning is
        // compared, so more text may follow the reason.
        QVERIFY2(unreadable.at(1).first().toString().startsWith(failure),
                 qPrintable(unreadable.at(1).first().toString()));
        QVERIFY(changed.isEmpty());
        return;
    }
    QVERIFY(changed.wait());
    QCOMPARE(space.hostPath(space.waitForItem(QStringLiteral("C:\\"))), path("c"));
    // Still only the notice about the delay: drives that arrive in the end cause no second one.
    QCOMPARE(unreadable.count(), 1);
}

// A reading that fails within the bound makes the constructor throw, with the reader's message
// unchanged. The same failure after the bound is reported by a signal, as the late drives test
// shows.
void tst_NamespaceStartup::unreadableMountTableStopsStartUp()
{
    const QString reason =
        QStringLiteral("Cannot read the mount table \"/proc/self/mountinfo\": Permission denied");
    NamespaceStartup::HostReaders readers = NamespaceStartup::hostReaders();
    // The return type is written out because a body that only throws would be deduced as void.
    readers.drives = [reason]() -> HostDrives { throw ShellError(reason); };
    try {
        NamespaceStartup startup(testBound, readers);
        QFAIL("start-up went on without a mount table");
    } catch (const ShellError& error) {
        QCOMPARE(error.message(), reason);
    }
}

void tst_NamespaceStartup::desktopDirectoryMadeLater()
{
    // A new account: a home without a desktop directory. The drive is described, so that
    // no reading of the host's mounts (which lists the desktop again) takes part.
    writeFile("ns.json", R"({"drives": [{"letter": "C", "path": ")" + m_root + R"("}]})");
    qputenv("SHELLBENCH_NAMESPACE", path("ns.json"));
    const QByteArray desktop = path("home/Desktop");
    const auto startup = startUp(NamespaceStartup::hostReaders());
    QCOMPARE(startup->description().desktop, desktop);
    // init() makes home but nothing inside it, so the desktop path is known while the directory is
    // missing.
    QVERIFY(!startup->desktopFound());
    Namespace space(*startup);
    const QString ownName = QStringLiteral("::{6D8A1C3E-52B4-4F0A-9C7E-3B1F0D2A4E01}");
    // A lambda, so that the QTRY checks below ask for the name afresh on every attempt.
    const auto parsingName = [&space] {
        return space.displayName(Namespace::desktop(), DisplayNameFlag::ForParsing);
    };
    // The shell's own folder, from the start: no drive path that could not be entered.
    QCOMPARE(parsingName(), ownName);
    QCOMPARE(space.displayName(Namespace::desktop(), DisplayNameFlag::Normal), "Desktop");
    QCOMPARE(space.waitForItem(ownName), Namespace::desktop());
    const std::shared_ptr<Folder> folder = space.folder(Namespace::desktop());
    // Kept until the end of the test. The changes below must show up in the folder without another
    // populate().
    const Folder::WatchToken token = folder->watch();
    // Connected before populate(), so that the listing cannot be missed.
    QSignalSpy listed(folder.get(), &Folder::listed);
    folder->populate();
    QVERIFY(listed.wait());
    QCOMPARE(folder->children().size(), 3); // Home, Computer, Network
    QCOMPARE(folder->state(), Folder::State::Listed);

    // Made while the bench runs (as a desktop session's first start makes it).
    QVERIFY(QDir().mkpath(QFile::decodeName(desktop + "/Projects")));
    // The described drive C: is the fixture's directory, so its home/Desktop becomes
    // C:\home\Desktop. The change is noticed some time after mkpath(), hence the repeated check.
    QTRY_COMPARE(parsingName(), QStringLiteral("C:\\home\\Desktop"));
    QTRY_VERIFY(folder->indexOf("Projects") >= 0);

    // Removed again: the shell's own folder once more, and nothing of it is shown.
    QVERIFY(QDir(QFile::decodeName(desktop)).removeRecursively());
    QTRY_COMPARE(parsingName(), ownName);
    QTRY_VERIFY(folder->indexOf("Projects") < 0);
    // The same Folder object serves throughout, and losing its directory does not put it into
    // another state.
    QCOMPARE(folder->state(), Folder::State::Listed);
}

// Needs no display, but still provides the application object and event loop that the signal spies
// and QTRY checks run on.
QTEST_GUILESS_MAIN(tst_NamespaceStartup)
#include "tst_namespacestartup.moc"
