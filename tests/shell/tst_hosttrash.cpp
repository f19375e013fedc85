/*
 * Moves items to the trash through a shell Namespace, reads the result straight from the disk and
 * then lets trash-cli list and restore it. Before each test or table row, init builds a temporary
 * tree with its own home and C: folder; the test then sets up m_space, over that tree alone or,
 * through mountSecondDrive, with a tmpfs as U:. Cleanup takes these down in the reverse order. The
 * process enters its own mount namespace before the first test, so that the mounts stay out of the
 * machine's table. Tests that mount the drive are skipped without root.
 */
#include "PrivateMounts.h"
#include "ShellFixture.h"
#include <shell/ShellError.h>
#include <verbs/HostTrash.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace shell;

// Move to Trash checked with a client written elsewhere (trash-cli), which reads the trash as
// the desktop's Trash standard lays it out: a fresh home without ~/.local/share, and a second
// file system (a tmpfs mounted here) whose trash lies below its own top directory.
class tst_HostTrash : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void homeTrash_data();
    void homeTrash();
    void namesThatCollide();
    void folderNamedAsGone();
    void driveTrash_data();
    void driveTrash();
    void killedWithTheDriveMounted();
    void noTrashChangesNothing_data();
    void noTrashChangesNothing();
    void encodePath();
    void reasonsSaidPlainly_data();
    void reasonsSaidPlainly();

private:
    QByteArray path(const QByteArray& relative) const { return m_root + '/' + relative; }
    // Mounts a small tmpfs on root/usb as drive D:; false (after QSKIP) where it cannot.
    bool mountSecondDrive();
    // Runs trash-cli's list or restore command with the test's home, in directory; its
    // standard output. It reads only the test's own trash directories (see trashCli()).
    QByteArray trashCli(const QString& command, const QByteArray& directory,
                        const QByteArray& input = {});
    static QByteArray contents(const QByteArray& file);
    static void write(const QByteArray& file, const QByteArray& bytes);
    // The one .trashinfo file of a trash's info folder, read.
    static QByteArray onlyTrashInfo(const QByteArray& trash);

    // Owns the directory that m_root and m_home name, so it has to outlive the drive mounted in it
    // and the namespace showing it.
    std::unique_ptr<fixture::TemporaryTree> m_dir;
    QByteArray m_root;
    QByteArray m_home;
    // Tells cleanup that there is something to unmount, and trashCli that there is a second volume
    // to pass on.
    bool m_mounted = false;
    // Built by the tests and not by init, because the set of drives differs between them.
    std::unique_ptr<Namespace> m_space;
};

void tst_HostTrash::initTestCase()
{
    fixture::ownMountNamespace(); // before any thread; mountSecondDrive() says why it failed
}

void tst_HostTrash::init()
{
    // This runs before each test, so without trash-cli all of them are skipped, including those
    // that do not call it.
    if (QStandardPaths::findExecutable(QStringLiteral("trash-list")).isEmpty())
        QSKIP("trash-cli is not installed (Debian package trash-cli)");
    m_dir = std::make_unique<fixture::TemporaryTree>();
    QVERIFY(m_dir->isValid());
    m_root = m_dir->path();
    m_home = path("home");
    fixture::make(m_home + '/');
    fixture::make(path("c/"));
    fixture::make(path("c/sub/"));
    // Both variables decide where the home trash lies. With HOME in the tree and XDG_DATA_HOME
    // unset it is home/.local/share/Trash; an inherited XDG_DATA_HOME would lead to the real trash
    // of whoever runs the tests.
    qputenv("HOME", m_home);
    qunsetenv("XDG_DATA_HOME");
}

void tst_HostTrash::cleanup()
{
    // The order matters: the namespace goes before the drive it shows, and the drive before the
    // tree, whose usb folder cannot be removed while something is mounted on it.
    m_space.reset();
    // MNT_DETACH takes the mount out of the tree even if a file on it is still open, where a plain
    // unmount would fail as busy.
    if (m_mounted)
        QCOMPARE(::umount2(path("usb").constData(), MNT_DETACH), 0);
    m_mounted = false;
    m_dir.reset();
}

bool tst_HostTrash::mountSecondDrive()
{
    fixture::make(path("usb/"));
    if (const QString failure = fixture::mountTmpfs(path("usb"), "size=4m,mode=0755");
        !failure.isEmpty()) {
        // QSKIP contains a return without a value and cannot be used in a function returning bool.
        // The function behind it records the skip, and false tells the caller to return at once.
        QTest::qSkip(qPrintable(failure), __FILE__, __LINE__);
        return false;
    }
    // Set only after the mount succeeded, so that cleanup does not unmount what was never there.
    m_mounted = true;
    m_space = fixture::withDrive(m_root, u'U', path("usb"));
    return true;
}

// trash-list and trash-restore look for a trash at the top of every mount of the machine;
// beside a hung FUSE mount (anyone's) they would wait in the kernel, where no kill reaches.
// trash-cli 0.17 has no option naming the trash directories, so its own commands are run
// with the list of mounts replaced by the test's drive: the home trash and that drive's.
QByteArray tst_HostTrash::trashCli(const QString& command, const QByteArray& directory,
                                   const QByteArray& input)
{
    // With -c, argv[1] is the command and the volumes start at argv[2]. The mount list is replaced
    // before cmds is imported, because a module that imports the function by name keeps the one it
    // found at that moment. argv is then cut down to the program's name, so the command does not
    // take the volumes for its own arguments.
    static const char script[] = "import sys\n"
                                 "import trashcli.list_mount_points as mounts\n"
                                 "volumes = sys.argv[2:]\n"
                                 "mounts.mount_points = lambda: list(volumes)\n"
                                 "from trashcli import cmds\n"
                                 "command = sys.argv[1]\n"
                                 "sys.argv = ['trash-' + command]\n"
                                 "sys.exit(getattr(cmds, command)())\n";
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QFile::decodeName(m_home));
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    process.setProcessEnvironment(environment);
    // trash-restore offers the items trashed from the directory it is started in, so this choice
    // decides what the number in input refers to.
    process.setWorkingDirectory(QFile::decodeName(directory));
    QStringList arguments{QStringLiteral("-c"), QString::fromLatin1(script), command};
    // Without a second drive the list of volumes is empty, and only the home trash is left to
    // read.
    if (m_mounted)
        arguments.append(QFile::decodeName(path("usb")));
    process.start(QStringLiteral("/usr/bin/python3"), arguments);
    // The restore command asks for the number of an item, and "0\n" picks the first. Closing the
    // channel afterwards gives end of file, so a further question cannot wait for an answer.
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(20000))
        process.kill();
    const QByteArray errors = process.readAllStandardError();
    // A failing command only leaves a warning with its error text. The output is returned all the
    // same, and the caller's check of it decides the test.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qWarning("trash-cli's %s failed: %s", qPrintable(command), errors.constData());
    return process.readAllStandardOutput();
}

QByteArray tst_HostTrash::contents(const QByteArray& file)
{
    // The name goes to the system as bytes. A name that is not UTF-8, such as caf\xe9.txt, would
    // not survive a detour through QString.
    const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
    // The marker takes the place of the contents, so a failed comparison shows that the file was
    // not there.
    if (fd < 0)
        return "(missing)";
    // A single read of at most 4096 bytes is enough for the short files of these tests; anything
    // longer would be cut off.
    QByteArray bytes(4096, Qt::Uninitialized);
    const ssize_t n = ::read(fd, bytes.data(), size_t(bytes.size()));
    ::close(fd);
    bytes.truncate(n < 0 ? 0 : n);
    return bytes;
}

void tst_HostTrash::write(const QByteArray& file, const QByteArray& bytes)
{
    const int fd = ::open(file.constData(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY2(fd >= 0, file.constData());
    // A short write counts as a failure too, since the number of bytes is compared.
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

QByteArray tst_HostTrash::onlyTrashInfo(const QByteArray& trash)
{
    QByteArray found;
    int count = 0;
    // Keeps the last name seen and counts them all. The file is read only if the count is exactly
    // one; otherwise the answer is a text such as "(0 files)", which homeTrash expects after a
    // restore.
    readEntries(HostDirectory::open(trash + "/info", {}).fd(),
                [&](const char* name, size_t length, unsigned char) {
                    found = trash + "/info/" + QByteArray(name, qsizetype(length));
                    ++count;
                    return true;
                });
    return count == 1 ? contents(found) : QByteArray("(") + QByteArray::number(count) + " files)";
}

void tst_HostTrash::homeTrash_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("folder");
    QTest::newRow("file") << QByteArray("file.txt") << false;
    // The %20 is part of the name here. It has to be noted as %2520, or reading it back would
    // produce a space.
    QTest::newRow("name with spaces and a percent sign") << QByteArray("a b%20c.txt") << false;
    QTest::newRow("backslash") << QByteArray("back\\slash.txt") << false;
    // The byte E9 does not form valid UTF-8 here, so the name exists only as bytes and has no
    // exact text.
    QTest::newRow("not UTF-8") << QByteArray("caf\xe9.txt") << false;
    QTest::newRow("folder") << QByteArray("folder") << true;
}

void tst_HostTrash::homeTrash()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, folder);
    m_space = std::make_unique<Namespace>(fixture::description(m_root));
    // For a folder the file inside it is compared after the restore, which shows that the contents
    // travelled along.
    const QByteArray original = path("c/sub/" + name);
    const QByteArray file = folder ? original + "/inside" : original;
    if (folder)
        fixture::make(original + '/');
    write(file, "the same bytes " + name);

    // The item is named as a child of its folder by its bytes. Within a parsing name the backslash
    // of back\slash.txt would read as a separator.
    fixture::moveToTrash(*m_space, m_space->waitForItem("C:\\sub").child(name));
    QCOMPARE(::access(original.constData(), F_OK), -1);
    const QByteArray trash = m_home + "/.local/share/Trash";
    // The first move creates all three folders. The mask 07777 covers the setuid, setgid and
    // sticky bits as well, so the mode must be exactly 0700.
    for (const QByteArray& made : {trash, trash + "/files", trash + "/info"}) {
        struct stat st;
        QCOMPARE(::stat(made.constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, 0700u);
    }
    const QByteArray info = onlyTrashInfo(trash);
    // Anchored at both ends: the header, one Path line and one DeletionDate line in this order,
    // and nothing else.
    const QRegularExpression form(QStringLiteral(
        "^\\[Trash "
        "Info\\]\nPath=([^\n]*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$"));
    // Latin-1 turns each byte into one character and back, so the pattern sees the file unaltered,
    // and the decoded path can be compared with the original byte for byte.
    const auto match = form.match(QString::fromLatin1(info));
    QVERIFY2(match.hasMatch(), info.constData());
    QCOMPARE(QByteArray::fromPercentEncoding(match.captured(1).toLatin1()), original);

    // trash-cli decodes Path= as UTF-8 (with U+FFFD for what is not), and shows it so.
    const QByteArray listed = trashCli(QStringLiteral("list"), path("c/sub"));
    QVERIFY2(QString::fromUtf8(listed).contains(QString::fromUtf8(original)), listed.constData());
    // Only valid UTF-8 comes back unchanged from a QString: the lone byte E9 turns into U+FFFD,
    // which is three bytes when encoded again.
    if (QString::fromUtf8(name).toUtf8() != name)
        return; // trash-cli 0.17 cannot restore a name that is not UTF-8: it decodes it lossily
    trashCli(QStringLiteral("restore"), path("c/sub"), "0\n");
    QCOMPARE(contents(file), "the same bytes " + name);
    // Restoring takes the note away together with the item, so nothing is left in info.
    QCOMPARE(onlyTrashInfo(trash), "(0 files)");
}

void tst_HostTrash::namesThatCollide()
{
    m_space = std::make_unique<Namespace>(fixture::description(m_root));
    const QByteArray trash = m_home + "/.local/share/Trash";
    QVERIFY(QDir().mkpath(QFile::decodeName(trash + "/files")));
    QVERIFY(QDir().mkpath(QFile::decodeName(trash + "/info")));
    // A stray item in files/ without its .trashinfo holds its name too.
    write(trash + "/files/same.txt.2", "stray");
    // This stray decides the number. The first same.txt takes the plain name; for the second,
    // same.2.txt is free in info but held in files, so it becomes same.3.txt.
    write(trash + "/files/same.2.txt", "stray");
    const std::pair<const char*, const char*> places[] = {{"c", "C:\\"}, {"c/sub", "C:\\sub"}};
    for (const auto& [folder, parsingName] : places) {
        // The contents are the folder's name, so each file in the trash tells where it came from.
        write(path(QByteArray(folder) + "/same.txt"), folder);
        fixture::moveToTrash(*m_space, m_space->waitForItem(parsingName).child("same.txt"));
    }
    QCOMPARE(contents(trash + "/files/same.txt"), "c");
    QCOMPARE(contents(trash + "/files/same.3.txt"), "c/sub");
    // The stray is not overwritten, and the check of info below shows that it gets no note either.
    QCOMPARE(contents(trash + "/files/same.2.txt"), "stray");
    QVERIFY(
        contents(trash + "/info/same.3.txt.trashinfo").contains("Path=" + path("c/sub/same.txt")));
    QCOMPARE(::access((trash + "/info/same.2.txt.trashinfo").constData(), F_OK), -1);
    const QByteArray listed = trashCli(QStringLiteral("list"), m_root);
    QVERIFY2(listed.contains(path("c/same.txt")) && listed.contains(path("c/sub/same.txt")),
             listed.constData());
}

// The kernel marks a removed directory's path with " (deleted)"; a folder that is only named so
// still holds items that can go to the trash.
void tst_HostTrash::folderNamedAsGone()
{
    m_space = std::make_unique<Namespace>(fixture::description(m_root));
    fixture::make(path("c/old (deleted)/"));
    write(path("c/old (deleted)/kept.txt"), "kept");
    fixture::moveToTrash(*m_space, m_space->waitForItem("C:\\old (deleted)").child("kept.txt"));
    const QByteArray trash = m_home + "/.local/share/Trash";
    QCOMPARE(contents(trash + "/files/kept.txt"), "kept");
    // encodePath is needed as the spaces are noted as %20. The ending " (deleted)" has to stay in
    // the path; cut off, a restore would aim at c/old.
    QVERIFY(onlyTrashInfo(trash).contains("Path=" +
                                          HostTrash::encodePath(path("c/old (deleted)/kept.txt"))));
}

void tst_HostTrash::driveTrash_data()
{
    QTest::addColumn<QByteArray>("prepare"); // what the drive's top holds first
    QTest::addColumn<QByteArray>("trash");   // the trash used, below the top
    // The trailing 0 is the user ID: driveTrash skips for users other than root.
    QTest::newRow("none yet") << QByteArray() << QByteArray(".Trash-0");
    // With the sticky bit, users cannot remove or rename each other's folders in a shared
    // directory. Only then is .Trash used, with a folder per user ID inside it.
    QTest::newRow("shared with the sticky bit") << QByteArray("sticky") << QByteArray(".Trash/0");
    QTest::newRow("shared without the sticky bit") << QByteArray("plain") << QByteArray(".Trash-0");
    // The folder behind the link has the sticky bit itself, so the link alone is the reason to
    // turn it down.
    QTest::newRow("shared as a link") << QByteArray("link") << QByteArray(".Trash-0");
}

void tst_HostTrash::driveTrash()
{
    QFETCH(QByteArray, prepare);
    QFETCH(QByteArray, trash);
    if (::getuid() != 0)
        QSKIP("mounting the second drive needs root");
    if (!mountSecondDrive())
        return;
    const QByteArray top = path("usb");
    if (prepare == "sticky" || prepare == "plain") {
        QCOMPARE(::mkdir((top + "/.Trash").constData(), 0777), 0);
        // mkdir's mode is reduced by the umask, so the exact bits are set in a second step.
        QCOMPARE(::chmod((top + "/.Trash").constData(), prepare == "sticky" ? 01777 : 0777), 0);
    } else if (prepare == "link") {
        fixture::make(path("elsewhere/"));
        QCOMPARE(::chmod(path("elsewhere").constData(), 01777), 0);
        QCOMPARE(::symlink(path("elsewhere").constData(), (top + "/.Trash").constData()), 0);
    }
    fixture::make(top + "/deep/");
    write(top + "/deep/on usb.txt", "on the second drive");

    fixture::moveToTrash(*m_space, m_space->waitForItem("U:\\deep").child("on usb.txt"));
    QCOMPARE(::access((top + "/deep/on usb.txt").constData(), F_OK), -1);
    QCOMPARE(contents(top + '/' + trash + "/files/on usb.txt"), "on the second drive");
    // On a drive the path is noted relative to its top, deep/on%20usb.txt, and so stays right
    // wherever the drive is mounted.
    QVERIFY2(onlyTrashInfo(top + '/' + trash).contains("\nPath=deep/on%20usb.txt\n"),
             onlyTrashInfo(top + '/' + trash).constData());
    struct stat st;
    // lstat looks at the entry itself. A link in the trash's place would show its own mode, not
    // 0700.
    QCOMPARE(::lstat((top + '/' + trash).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, 0700u);
    QCOMPARE(::access((m_home + "/.local").constData(), F_OK), -1); // never the home trash
    // In the row with the link, a folder here would mean that the link had been followed.
    QCOMPARE(::access(path("elsewhere/0").constData(), F_OK), -1);

    const QByteArray listed = trashCli(QStringLiteral("list"), top);
    QVERIFY2(listed.contains(top + "/deep/on usb.txt"), listed.constData());
    trashCli(QStringLiteral("restore"), top + "/deep", "0\n");
    QCOMPARE(contents(top + "/deep/on usb.txt"), "on the second drive");
}

// A test killed while its second drive is mounted (a crash, ctest's timeout) leaves no mount
// on the machine: trash tools that list every mount would go on finding its trash.
void tst_HostTrash::killedWithTheDriveMounted()
{
    if (::getuid() != 0)
        QSKIP("mounting the second drive needs root");
    // The test plays two parts. The parent starts this same program for this one test with the
    // variable set; the child, finding it, mounts the drive, reports the path and kills itself.
    if (qEnvironmentVariableIsSet("SHELLBENCH_KILLED_CHILD")) {
        if (!mountSecondDrive())
            return;
        std::printf("mounted on %s\n", path("usb").constData());
        // SIGKILL runs no exit handlers, so a line still in the buffer would be lost. Cleanup is
        // not reached either, which is the point of the test.
        std::fflush(stdout);
        ::raise(SIGKILL);
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SHELLBENCH_KILLED_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("killedWithTheDriveMounted")});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAllStandardOutput();
    // QProcess reports death by a signal as CrashExit. A child that ended in the normal way has
    // not shown what a killed one leaves behind.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    const qsizetype at = output.indexOf("mounted on ");
    QVERIFY2(at >= 0, output.constData());
    // Qt Test prints its own lines around the message, so the path is cut out: "mounted on " has
    // 11 characters, and the path runs to the next newline.
    const QByteArray usb = output.mid(at + 11).split('\n').first();
    // What the killed child left: its mount where it leaked, and its directory.
    const auto removeLeft = qScopeGuard([&] {
        ::umount2(usb.constData(), MNT_DETACH);
        // Dropping the last 4 characters, "/usb", leaves the child's root directory. The unmount
        // comes first, since the mount point could not be removed otherwise. As a guard this also
        // runs when a check below fails.
        fixture::removeTree(usb.chopped(4));
    });
    // This process's own namespace, and the machine's (init's).
    for (const char* table : {"/proc/self/mountinfo", "/proc/1/mountinfo"}) {
        QFile file(QString::fromLatin1(table));
        QVERIFY(file.open(QIODevice::ReadOnly));
        for (const QByteArray& line : file.readAll().split('\n')) {
            // The mount point is the fifth field of a line. Shorter pieces, such as the empty one
            // after the last newline, hold no mount and pass.
            const QList<QByteArray> fields = line.split(' ');
            QVERIFY2(fields.size() < 5 || fields.at(4) != usb, line.constData());
        }
    }
}

void tst_HostTrash::noTrashChangesNothing_data()
{
    QTest::addColumn<QByteArray>("where"); // "readonly": an item on a read-only drive
    QTest::addColumn<QString>("reason");   // ROOT: the test's directory
    QTest::newRow("read-only drive")
        << QByteArray("readonly")
        << "its drive has no trash, and \"ROOT/usb/.Trash-0\" cannot be made: the drive is "
           "read-only";
    QTest::newRow("home trash below a file")
        << QByteArray("blocked")
        << "the trash folder \"ROOT/blocker/share/Trash\" cannot be made: it is not a folder";
}

void tst_HostTrash::noTrashChangesNothing()
{
    QFETCH(QByteArray, where);
    QFETCH(QString, reason);
    QByteArray item;
    QString parsingName;
    if (where == "readonly") {
        if (::getuid() != 0)
            QSKIP("mounting the second drive needs root");
        if (!mountSecondDrive())
            return;
        // Has to be written before the remount, after which the drive accepts no more files.
        write(path("usb/kept.txt"), "kept");
        // A remount changes the flags of an existing mount, so source and type are ignored and can
        // be null.
        QCOMPARE(
            ::mount(nullptr, path("usb").constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
        item = path("usb/kept.txt");
        parsingName = QStringLiteral("U:\\kept.txt");
    } else {
        m_space = std::make_unique<Namespace>(fixture::description(m_root));
        // A regular file cannot have anything below it, so blocker/share/Trash cannot be created
        // even by root. The variable set next is removed again by the init of the following test.
        write(path("blocker"), "a file where the data home would be");
        qputenv("XDG_DATA_HOME", path("blocker/share"));
        write(path("c/kept.txt"), "kept");
        item = path("c/kept.txt");
        parsingName = QStringLiteral("C:\\kept.txt");
    }
    try {
        fixture::moveToTrash(*m_space, m_space->waitForItem(parsingName));
        QFAIL("moved to a trash that cannot be used");
    } catch (const ShellError& failure) {
        // The full message is compared, with the item's parsing name in front and the reason's
        // ROOT replaced by this run's directory.
        QCOMPARE(failure.message(), "Cannot move \"" + parsingName + "\" to the trash: " +
                                        QString(reason).replace("ROOT", QFile::decodeName(m_root)));
    }
    QCOMPARE(contents(item), "kept");
    // Neither case may fall back to the default home trash or leave a half-made folder behind.
    QCOMPARE(::access((m_home + "/.local").constData(), F_OK), -1);
    QCOMPARE(::access(path("blocker/share").constData(), F_OK), -1);
}

void tst_HostTrash::encodePath()
{
    // Letters, digits, the slash and the marks ~ - _ . stay as they are. Other bytes become a
    // percent sign and two uppercase hex digits: the space %20, the byte E9 %E9, the percent sign
    // %25 and the backslash %5C.
    QCOMPARE(HostTrash::encodePath("/a b/caf\xe9/x%y\\z~-_.txt"), "/a%20b/caf%E9/x%25y%5Cz~-_.txt");
}

void tst_HostTrash::reasonsSaidPlainly_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("deeper than PATH_MAX")
        << "deep"
        << "it lies too deep: the trash notes where each item came from, and its path is "
           "longer than the system allows";
    QTest::newRow("a folder that holds the home trash")
        << "holder"
        << "it holds the trash itself (\"%1/c/sub/holder/data/Trash\"), which cannot "
           "be moved into itself";
}

// Failures that the system words misleadingly ("cannot be found", "invalid argument") are
// said as what they are; nothing moves.
void tst_HostTrash::reasonsSaidPlainly()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    m_space = std::make_unique<Namespace>(fixture::description(m_root));
    QString parsingName = QStringLiteral("C:\\sub");
    QList<int> fds;
    // Short enough for a single name, whose usual limit is 255 bytes, while 20 levels with their
    // slashes make 20 × 251 = 5020 bytes, beyond the 4096 of PATH_MAX.
    const QByteArray segment(250, 'd');
    // Takes the chain down from the deepest level, since a directory must be empty to be removed
    // and the full path is too long to use. fds[0] is c/sub and fds[i] the folder at level i,
    // removed through its parent fds[i - 1]. Only the last level holds a leaf; elsewhere that
    // unlinkat fails without effect. In the holder case the list is empty and nothing happens.
    auto removeChain = qScopeGuard([&] {
        for (qsizetype i = fds.size() - 1; i > 0; --i) {
            ::unlinkat(fds.at(i), "leaf", 0);
            ::close(fds.at(i));
            ::unlinkat(fds.at(i - 1), segment.constData(), AT_REMOVEDIR);
        }
        if (!fds.isEmpty())
            ::close(fds.first());
    });
    if (kind == "deep") {
        // 20 levels of 250-byte names, made relative to open descriptors.
        fds.append(::open(path("c/sub").constData(), O_RDONLY | O_DIRECTORY));
        for (int level = 0; level < 20; ++level) {
            QCOMPARE(::mkdirat(fds.last(), segment.constData(), 0755), 0);
            // Each call names a single segment relative to the last descriptor, so no call ever
            // sees a path near the limit.
            fds.append(::openat(fds.last(), segment.constData(), O_RDONLY | O_DIRECTORY));
            QVERIFY(fds.last() >= 0);
            parsingName += '\\' + QString::fromLatin1(segment);
        }
        const int leaf = ::openat(fds.last(), "leaf", O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(leaf >= 0);
        ::close(leaf);
        parsingName += QStringLiteral("\\leaf");
    } else {
        fixture::make(path("c/sub/holder/"));
        fixture::make(path("c/sub/holder/data/"));
        // Puts the home trash at holder/data/Trash, inside the very folder that is about to be
        // moved.
        qputenv("XDG_DATA_HOME", path("c/sub/holder/data"));
        parsingName += QStringLiteral("\\holder");
    }
    const auto restore = qScopeGuard([] { qunsetenv("XDG_DATA_HOME"); });
    const ItemIdList item = m_space->waitForItem(parsingName);
    try {
        fixture::moveToTrash(*m_space, item);
        QFAIL("moved to the trash");
    } catch (const ShellError& failure) {
        // Keeps what follows the first ": ", which drops the opening words with the item's name.
        // The colon in "C:\" is followed by a backslash and does not count, and later ones, as in
        // "it lies too deep: the trash notes", stay.
        QCOMPARE(failure.message().section(QStringLiteral(": "), 1),
                 reason.contains("%1") ? reason.arg(QString::fromUtf8(m_root)) : reason);
    }
    // The leaf is looked up from its folder's descriptor, as its full path is too long for access.
    // In both cases the item must still be in its place.
    if (kind == "deep")
        QCOMPARE(::faccessat(fds.last(), "leaf", F_OK, 0), 0);
    else
        QCOMPARE(::access(path("c/sub/holder/data").constData(), F_OK), 0);
}

// Creates the application object that killedWithTheDriveMounted needs to find its own program
// file.
QTEST_GUILESS_MAIN(tst_HostTrash)
#include "tst_hosttrash.moc"
