/*
 * Runs FileOperation on small real trees and judges it by what is on disk afterwards as well as by
 * what it reports. Most tests build sources under from/, hand them to run(), which answers the
 * operation's questions from a prepared list while the event loop turns, and then compare the text
 * listings made by tree() and names(). init() gives every test row a fresh root, and cleanup()
 * unmounts before it removes it. Tests that must act in the middle of a copy drive the operation
 * themselves, and one starts this program again as a separate process, which the custom main()
 * serves.
 */
#include "PrivateMounts.h"
#include "ShellFixture.h"
#include <host/ThreadBudget.h>
#include <shell/FileOperation.h>

#include "FaultMount.h"

#include <QScopeGuard>
#include <QtTest>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

using namespace shell;

// Lets a test row carry a whole rule as the value of a column.
Q_DECLARE_METATYPE(fixture::FaultRule)

// File operations on real trees made in a temporary directory, a tmpfs mounted beside it
// for a second file system (as root), and the fault file system for a hung, failing or
// filling destination.
struct FileAnswers {
    // Taken from the front, one for each question. Once the list is empty, run() answers Skip, so
    // a test need only list the answers that matter to it.
    QList<ConflictAnswer> conflicts;
    // Passed along with every conflict answer of the run, not just the first.
    bool conflictsForAll = false;
    QList<ErrorAnswer> errors;
};

class tst_FileOperation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void copies_data();
    void copies();
    void conflicts_data();
    void conflicts();
    void copyBesideItself();
    void folderIntoItselfRefused();
    void noThreadToBeHad();
    void failures_data();
    void failures();
    void specialFiles();
    void moves_data();
    void moves();
    void movesReplacing_data();
    void movesReplacing();
    void movesMerging_data();
    void movesMerging();
    void links();
    void hungDestinationCancelled();
    void driveFaults_data();
    void driveFaults();
    void killLeavesOnlyATemporaryItem_data();
    void killLeavesOnlyATemporaryItem();

private:
    using Answers = FileAnswers;
    // What one operation reported, in the order it came. finished stays false when the wait in
    // run() times out, and the other fields then hold only what had arrived by that time.
    struct Outcome {
        bool finished = false;
        FileOperationSummary summary;
        QList<FileConflict> conflicts;
        QList<FileItemError> errors;
        // Overwritten by each report, so after the end it holds the final one.
        FileOperationProgress last;
    };
    Outcome run(FileOperationKind kind, const QList<QByteArray>& sources,
                const QByteArray& destination, Answers answers = Answers());
    QByteArray path(const QByteArray& relative) const { return m_root + '/' + relative; }
    // Mounts a small tmpfs on root/other; false (after QSKIP) where it cannot.
    bool mountOtherDrive();

    // Owns the directory that m_root names. It is replaced for every test row, so no row sees the
    // files of another.
    std::unique_ptr<fixture::TemporaryTree> m_dir;
    QByteArray m_root;
    QByteArray m_trash;
    // Tells cleanup() whether there is a mount to detach. It is set only after mounting succeeded.
    bool m_mounted = false;
};

namespace {

// The mode is set a second time on the open descriptor, because the umask trims the one given to
// open(). A mode of 0000 works as well: permissions are checked when a file is opened, and this
// descriptor is already open for writing. A failed check marks the test as failed but returns only
// from this helper.
void write(const QByteArray& file, const QByteArray& bytes, mode_t mode = 0644)
{
    const int fd = ::open(file.constData(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, mode);
    QVERIFY2(fd >= 0, file.constData());
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::fchmod(fd, mode);
    ::close(fd);
}

QByteArray contents(const QByteArray& file)
{
    QFile f(QFile::decodeName(file));
    // A file that cannot be opened gives a marker instead of nothing, so it is not mistaken for an
    // empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Sorted by bytes, because readdir() promises no order and the tests compare whole lists. A
// directory that does not exist gives an empty list, which the tests rely on for a trash that was
// never created.
QList<QByteArray> names(const QByteArray& directory)
{
    QList<QByteArray> found;
    if (DIR* dir = ::opendir(directory.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                found.append(name);
        }
        ::closedir(dir);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Every entry below root, one line each: relative path, kind, mode, and the contents of a
// file or the target of a link, so that two trees compare as wholes.
QStringList tree(const QByteArray& root, const QByteArray& below = {})
{
    // Paths are relative to root and start with a slash, and a folder's own line comes before
    // those of its contents. The names come sorted, so equal trees give equal lists. An entry
    // below gives only what lies inside it, never a line for the item itself.
    QStringList lines;
    for (const QByteArray& name : names(root + below)) {
        const QByteArray relative = below + '/' + name;
        // lstat() describes a link itself, so a link to a folder is listed as a link and not
        // entered, and a dangling one is still listed.
        struct stat st;
        if (::lstat((root + relative).constData(), &st) != 0)
            continue;
        // The mask drops the file type bits and the number is written in octal: a plain file with
        // st_mode 0100644 gives "644".
        QString line =
            QString::fromUtf8(relative) + QStringLiteral(" %1").arg(st.st_mode & 07777, 0, 8);
        if (S_ISDIR(st.st_mode)) {
            lines << line + QStringLiteral(" folder") << tree(root, relative);
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            // readlink() writes no terminating zero, so the length it returns bounds the text. A
            // failure returns -1, which is turned into an empty target.
            const ssize_t n = ::readlink((root + relative).constData(), target, sizeof target);
            line += QStringLiteral(" link ") + QString::fromUtf8(target, int(qMax<ssize_t>(n, 0)));
        } else if (S_ISFIFO(st.st_mode))
            line += QStringLiteral(" fifo");
        else
            line += QStringLiteral(" file ") + QString::fromUtf8(contents(root + relative));
        lines << line;
    }
    return lines;
}

// A sample tree: files of several modes, a folder in a folder, an empty folder, a link.
void makeSample(const QByteArray& root)
{
    // The folders come first, since write() creates no missing parents.
    fixture::make(root + '/');
    write(root + "/a.txt", "alpha");
    write(root + "/run.sh", "#!/bin/sh\n", 0755);
    write(root + "/secret", "s", 0600);
    fixture::make(root + "/sub/");
    fixture::make(root + "/sub/deeper/");
    fixture::make(root + "/empty/");
    write(root + "/sub/deeper/b.bin", QByteArray(300000, 'b'));
    // A relative target that still resolves inside a copy of the tree. The other link points
    // nowhere, so it can be reproduced only by copying the link and not what it points to.
    QCOMPARE(::symlink("../a.txt", (root + "/sub/link").constData()), 0);
    QCOMPARE(::symlink("/nowhere/at/all", (root + "/dangling").constData()), 0);
}

// Looks at the direct entries of the directory only, for the prefix that
// killLeavesOnlyATemporaryItem() also expects of unfinished items.
bool hasTemporary(const QByteArray& directory)
{
    for (const QByteArray& name : names(directory)) {
        if (name.startsWith(".copying-"))
            return true;
    }
    return false;
}

} // namespace

void tst_FileOperation::initTestCase()
{
    fixture::ownMountNamespace(); // before any thread; mountOtherDrive() says why it failed
}

// The umask is fixed because the expected listings spell out modes such as 755 and 644, which must
// not depend on the environment the tests are started from.
void tst_FileOperation::init()
{
    m_dir = std::make_unique<fixture::TemporaryTree>();
    QVERIFY(m_dir->isValid());
    m_root = m_dir->path();
    fixture::make(path("from/"));
    fixture::make(path("to/"));
    fixture::make(path("home/"));
    // Only the parent folder is created. The trash itself is missing until an operation needs it,
    // and a test that trashes nothing finds it empty.
    m_trash = path("home/Trash");
    ::umask(022);
}

void tst_FileOperation::cleanup()
{
    // The mount has to go before the directory around it is removed. A detaching unmount succeeds
    // even while something on the mount is still open.
    if (m_mounted)
        ::umount2(path("other").constData(), MNT_DETACH);
    m_mounted = false;
    m_dir.reset();
}

bool tst_FileOperation::mountOtherDrive()
{
    fixture::make(path("other/"));
    if (const QString failure = fixture::mountTmpfs(path("other"), "size=16m,mode=0755");
        !failure.isEmpty()) {
        // Called as a function because the QSKIP macro contains a plain return, which does not
        // compile in a function that returns bool. The caller must therefore return by itself when
        // it gets false.
        QTest::qSkip(qPrintable(failure), __FILE__, __LINE__);
        return false;
    }
    m_mounted = true;
    return true;
}

// Runs one operation to its end and collects what it reports. The answers are taken by value,
// since they are used up on the way. The connections use this object as their context, so the
// handlers run on the test's thread while the wait below turns the event loop.
tst_FileOperation::Outcome tst_FileOperation::run(FileOperationKind kind,
                                                  const QList<QByteArray>& sources,
                                                  const QByteArray& destination, Answers answers)
{
    // Declared before the operation and so still alive when that is destroyed, as the handlers
    // write into it through references.
    Outcome outcome;
    FileOperation operation({kind, sources, destination, m_trash});
    connect(&operation, &FileOperation::conflictAsked, this, [&](const FileConflict& conflict) {
        outcome.conflicts.append(conflict);
        // With the answers Replace, Skip and three conflicts, the first gets Replace, the second
        // Skip, and the third Skip again because the list has run out.
        operation.answerConflict(answers.conflicts.isEmpty() ? ConflictAnswer::Skip
                                                             : answers.conflicts.takeFirst(),
                                 answers.conflictsForAll);
    });
    connect(&operation, &FileOperation::errorAsked, this, [&](const FileItemError& error) {
        outcome.errors.append(error);
        operation.answerError(answers.errors.isEmpty() ? ErrorAnswer::Skip
                                                       : answers.errors.takeFirst());
    });
    connect(&operation, &FileOperation::progressed, this,
            [&](const FileOperationProgress& progress) { outcome.last = progress; });
    connect(&operation, &FileOperation::finished, this, [&](const FileOperationSummary& summary) {
        outcome.summary = summary;
        outcome.finished = true;
    });
    operation.start();
    // The result of the wait is not looked at here. After a minute without an end,
    // outcome.finished is still false, which is why callers check it before anything else.
    QTest::qWaitFor([&] { return outcome.finished; }, 60000);
    return outcome;
}

void tst_FileOperation::copies_data()
{
    QTest::addColumn<QList<QByteArray>>("sources"); // below from/
    QTest::newRow("a file") << QList<QByteArray>{"a.txt"};
    QTest::newRow("a folder with files, folders, links") << QList<QByteArray>{"tree"};
    QTest::newRow("several, a link among them")
        << QList<QByteArray>{"a.txt", "tree", "link", "b.bin"};
}

void tst_FileOperation::copies()
{
    QFETCH(QList<QByteArray>, sources);
    makeSample(path("from/tree"));
    write(path("from/a.txt"), "top");
    write(path("from/b.bin"), QByteArray(1 << 20, 'x'));
    // The target is relative, so the copied link leads to tree/sub beside the copy, if that was
    // copied too.
    QCOMPARE(::symlink("tree/sub", path("from/link").constData()), 0);
    QList<QByteArray> full;
    for (const QByteArray& source : sources)
        full.append(path("from/" + source));
    const Outcome outcome = run(FileOperationKind::Copy, full, path("to"));
    QVERIFY(outcome.finished);
    QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errors.value(0).message));
    // One path for each source, not one for each file inside a folder.
    QCOMPARE(outcome.summary.made.size(), sources.size());
    QVERIFY(!outcome.summary.cancelled);
    for (const QByteArray& source : sources) {
        QVERIFY(outcome.summary.made.contains(path("to/" + source)));
        QCOMPARE(tree(path("to"), '/' + source), tree(path("from"), '/' + source));
        struct stat from, to;
        QCOMPARE(::lstat(path("from/" + source).constData(), &from), 0);
        QCOMPARE(::lstat(path("to/" + source).constData(), &to), 0);
        // tree() lists only what lies below an item, so the type and permissions of the item
        // itself are compared here.
        QCOMPARE(to.st_mode, from.st_mode);
    }
    // Nothing but the sources may be left, which rules out temporary items as well. The list is
    // sorted to match names(): a.txt, tree, link, b.bin becomes a.txt, b.bin, link, tree.
    QCOMPARE(names(path("to")), [&] {
        auto s = sources;
        std::sort(s.begin(), s.end());
        return s;
    }());
    // The last report must show the work complete, with the totals settled and counting over.
    QCOMPARE(outcome.last.itemsDone, outcome.last.itemsTotal);
    QCOMPARE(outcome.last.bytesDone, outcome.last.bytesTotal);
    QVERIFY(!outcome.last.counting);
}

// Each row answers the same three clashes, which come in the order of the sources: a.txt, b.txt,
// then dir. The expected lists are in the byte order of tree(), and its line format.
void tst_FileOperation::conflicts_data()
{
    QTest::addColumn<QList<ConflictAnswer>>("answers");
    QTest::addColumn<bool>("forAll");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QStringList>("expected"); // to/ afterwards
    QTest::addColumn<QStringList>("trashed");  // the trash's files/ afterwards

    const QString oldA = QStringLiteral("/a.txt 644 file old");
    const QString newA = QStringLiteral("/a.txt 644 file new");
    const QString oldB = QStringLiteral("/b.txt 644 file old b");
    const QString newB = QStringLiteral("/b.txt 644 file new b");
    const QString folder = QStringLiteral("/dir 755 folder");
    const QString oldInside = QStringLiteral("/dir/old 644 file kept");
    const QString inside = QStringLiteral("/dir/x 644 file x");
    // Replacing a folder swaps it as a whole: dir then holds only x, and the old dir goes to the
    // trash with the file that was in it.
    QTest::newRow("replace: the old ones go to the trash")
        << QList<ConflictAnswer>{ConflictAnswer::Replace, ConflictAnswer::Replace,
                                 ConflictAnswer::Replace}
        << false << 3 << QStringList{newA, newB, folder, inside}
        << QStringList{QStringLiteral("/a.txt 644 file old"),
                       QStringLiteral("/b.txt 644 file old b"), QStringLiteral("/dir 755 folder"),
                       QStringLiteral("/dir/old 644 file kept")};
    QTest::newRow("skip") << QList<ConflictAnswer>{ConflictAnswer::Skip, ConflictAnswer::Skip,
                                                   ConflictAnswer::Skip}
                          << false << 3 << QStringList{oldA, oldB, folder, oldInside}
                          << QStringList{};
    // A space sorts before a full stop, so "a (2).txt" stands before "a.txt", while "dir (2)"
    // comes after "dir" and its contents.
    QTest::newRow("keep both: numbered names")
        << QList<ConflictAnswer>{ConflictAnswer::KeepBoth, ConflictAnswer::KeepBoth,
                                 ConflictAnswer::KeepBoth}
        << false << 3
        << QStringList{QStringLiteral("/a (2).txt 644 file new"),
                       oldA,
                       QStringLiteral("/b (2).txt 644 file new b"),
                       oldB,
                       folder,
                       oldInside,
                       QStringLiteral("/dir (2) 755 folder"),
                       QStringLiteral("/dir (2)/x 644 file x")}
        << QStringList{};
    // Merging keeps /dir/old and adds /dir/x. Nothing is displaced, so the trash stays empty.
    QTest::newRow("merge the folders, skip the files")
        << QList<ConflictAnswer>{ConflictAnswer::Skip, ConflictAnswer::Skip, ConflictAnswer::Merge}
        << false << 3 << QStringList{oldA, oldB, folder, oldInside, inside} << QStringList{};
    // The first Replace, given for all, settles b.txt without a question. The folder is a
    // different kind of clash and is still asked about, which takes the second answer, Skip: two
    // questions for three clashes.
    QTest::newRow("replace for all files: asked once for the files")
        << QList<ConflictAnswer>{ConflictAnswer::Replace, ConflictAnswer::Skip} << true << 2
        << QStringList{newA, newB, folder, oldInside}
        << QStringList{QStringLiteral("/a.txt 644 file old"),
                       QStringLiteral("/b.txt 644 file old b")};
}

void tst_FileOperation::conflicts()
{
    QFETCH(QList<ConflictAnswer>, answers);
    QFETCH(bool, forAll);
    QFETCH(int, asked);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, trashed);
    write(path("from/a.txt"), "new");
    write(path("from/b.txt"), "new b");
    fixture::make(path("from/dir/"));
    write(path("from/dir/x"), "x");
    write(path("to/a.txt"), "old");
    write(path("to/b.txt"), "old b");
    fixture::make(path("to/dir/"));
    write(path("to/dir/old"), "kept");
    const Outcome outcome =
        run(FileOperationKind::Copy, {path("from/a.txt"), path("from/b.txt"), path("from/dir")},
            path("to"), {answers, forAll, {}});
    QVERIFY(outcome.finished);
    QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errors.value(0).message));
    QCOMPARE(outcome.conflicts.size(), asked);
    QCOMPARE(outcome.conflicts.first().existing, path("to/a.txt"));
    // The name offered for keeping both is already worked out when the question is asked, whatever
    // the answer will be.
    QCOMPARE(outcome.conflicts.first().keptBothName, QByteArray("a (2).txt"));
    // The three bytes of "old".
    QCOMPARE(outcome.conflicts.first().existingSize, 3);
    QCOMPARE(tree(path("to")), expected);
    QCOMPARE(tree(m_trash + "/files"), trashed);
    // There is one info record for each trashed item, but tree() also lists what is inside a
    // trashed folder. In the replace row its four lines are a.txt, b.txt, dir and dir/old, and the
    // last has no record of its own, leaving three. In the other rows each line is an item: two
    // give two, none gives none.
    QCOMPARE(names(m_trash + "/info").size(), trashed.size() - (trashed.size() == 4 ? 1 : 0));
    // The four lines are a.txt, b.txt, dir and dir/x.
    QCOMPARE(tree(path("from")).size(), 4); // the sources stay
}

// Copying into the folder the source lies in asks nothing and numbers the copy instead. The name
// with (2) is taken here, so the next free number, 3, must be found.
void tst_FileOperation::copyBesideItself()
{
    write(path("from/a.txt"), "alpha");
    write(path("from/a (2).txt"), "taken");
    const Outcome outcome = run(FileOperationKind::Copy, {path("from/a.txt")}, path("from"));
    QVERIFY(outcome.finished);
    QVERIFY(outcome.conflicts.isEmpty());
    QCOMPARE(outcome.summary.made, QList<QByteArray>{path("from/a (3).txt")});
    QCOMPARE(contents(path("from/a (3).txt")), QByteArray("alpha"));
}

void tst_FileOperation::folderIntoItselfRefused()
{
    makeSample(path("from/tree"));
    const QStringList before = tree(path("from"));
    // The folder itself and one two levels down, since the check has to catch any depth and not
    // just the same path.
    for (const QByteArray& destination : {path("from/tree"), path("from/tree/sub/deeper")}) {
        for (FileOperationKind kind : {FileOperationKind::Copy, FileOperationKind::Move}) {
            const Outcome outcome = run(kind, {path("from/tree")}, destination);
            QVERIFY(outcome.finished);
            // One error, answered with Skip by default, so the operation ends normally with
            // nothing made.
            QCOMPARE(outcome.errors.size(), 1);
            QVERIFY2(outcome.errors.first().message.contains(u"cannot be put into itself"),
                     qPrintable(outcome.errors.first().message));
            QVERIFY(outcome.summary.made.isEmpty());
            // Compared after each of the four runs, so a refusal that left a half-made folder
            // behind would show here.
            QCOMPARE(tree(path("from")), before);
        }
    }
}

void tst_FileOperation::noThreadToBeHad()
{
    // The operation cannot run on the caller (it waits for the user's answers): it ends at
    // once, says why, and touches nothing.
    write(path("from/a.txt"), "top");
    ThreadBudget::refuseForTests(true);
    // Lifts the refusal on every way out, including the early return of a failed check. Otherwise
    // the tests that follow would get no thread either.
    const auto allow = qScopeGuard([] { ThreadBudget::refuseForTests(false); });
    const Outcome outcome = run(FileOperationKind::Copy, {path("from/a.txt")}, path("to"));
    QVERIFY(outcome.finished);
    QVERIFY(outcome.summary.made.isEmpty());
    QCOMPARE(outcome.summary.failed.size(), 1);
    QCOMPARE(outcome.summary.failed.first().source, path("from/a.txt"));
    QVERIFY2(outcome.summary.message.contains(u"no more threads"),
             qPrintable(outcome.summary.message));
    QCOMPARE(names(path("to")), QList<QByteArray>());
}

// The first source does not exist. Skip goes on to the two after it, while Stop ends the operation
// before either has been started.
void tst_FileOperation::failures_data()
{
    QTest::addColumn<ErrorAnswer>("answer");
    QTest::addColumn<QList<QByteArray>>("made");
    QTest::newRow("skip: the rest is copied")
        << ErrorAnswer::Skip << QList<QByteArray>{"to/b.txt", "to/dir"};
    QTest::newRow("stop: nothing after it") << ErrorAnswer::Stop << QList<QByteArray>{};
}

void tst_FileOperation::failures()
{
    QFETCH(ErrorAnswer, answer);
    QFETCH(QList<QByteArray>, made);
    fixture::make(path("from/dir/"));
    // A failure inside a folder, to be met only after the folder has been begun.
    write(path("from/dir/unreadable"), "u", 0000);
    write(path("from/dir/fine"), "f");
    write(path("from/b.txt"), "b");
    // Root may read a file of mode 0000, yet the test expects EACCES. The object stays alive until
    // the test returns, and so throughout the operation.
    fixture::PermissionsEnforced enforced;
    const Outcome outcome =
        run(FileOperationKind::Copy, {path("from/gone"), path("from/b.txt"), path("from/dir")},
            path("to"), {{}, false, {answer, answer}});
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.errors.first().source, path("from/gone"));
    QVERIFY2(outcome.errors.first().message.contains(u"it no longer exists"),
             qPrintable(outcome.errors.first().message));
    QList<QByteArray> expected;
    for (const QByteArray& relative : made)
        expected.append(path(relative));
    // With Skip, dir counts as made even though one file inside it failed.
    QCOMPARE(outcome.summary.made, expected);
    QCOMPARE(outcome.summary.stopped, answer == ErrorAnswer::Stop);
    // Only this row gets as far as the unreadable file. With Stop, the missing source is the one
    // error and the second prepared answer is never used.
    if (answer == ErrorAnswer::Skip) {
        QCOMPARE(outcome.errors.size(), 2);
        QCOMPARE(outcome.errors.at(1).error, EACCES);
        QCOMPARE(names(path("to/dir")), QList<QByteArray>{"fine"});
        QCOMPARE(outcome.summary.failed.size(), 2);
    }
    QVERIFY(!hasTemporary(path("to")));
    QVERIFY(outcome.summary.message.contains(u"failed"));
}

// A pipe is made anew at the destination, since opening one to read its contents would wait for a
// writer. A socket cannot be copied in a useful way and is reported as an error, while the pipe
// beside it still arrives.
void tst_FileOperation::specialFiles()
{
    QCOMPARE(::mkfifo(path("from/pipe").constData(), 0640), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = path("from/sock");
    // Strictly smaller, so that at least one byte of the zeroed array is left to end the path.
    QVERIFY(size_t(socketPath.size()) < sizeof address.sun_path);
    memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    // Binding is what creates the socket's entry in from/.
    QCOMPARE(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const Outcome outcome =
        run(FileOperationKind::Copy, {path("from/pipe"), path("from/sock")}, path("to"));
    ::close(sock);
    QVERIFY(outcome.finished);
    struct stat st;
    QCOMPARE(::lstat(path("to/pipe").constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
    QCOMPARE(outcome.errors.size(), 1);
    QVERIFY2(outcome.errors.first().message.contains(u"socket"),
             qPrintable(outcome.errors.first().message));
    QCOMPARE(names(path("to")), QList<QByteArray>{"pipe"});
}

void tst_FileOperation::moves_data()
{
    QTest::addColumn<bool>("otherDrive");
    QTest::newRow("on one file system: renamed") << false;
    QTest::newRow("to another file system: copied, then removed") << true;
}

void tst_FileOperation::moves()
{
    QFETCH(bool, otherDrive);
    if (otherDrive && !mountOtherDrive())
        return;
    const QByteArray destination = otherDrive ? path("other") : path("to");
    makeSample(path("from/tree"));
    write(path("from/a.txt"), "alpha");
    // Access and modification time, both far in the past: a file that merely got the time of its
    // copying could not pass the check further down.
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, path("from/a.txt").constData(), old, 0), 0);
    const QStringList before = tree(path("from"));
    struct stat was;
    QCOMPARE(::lstat(path("from/tree").constData(), &was), 0);
    const Outcome outcome =
        run(FileOperationKind::Move, {path("from/tree"), path("from/a.txt")}, destination);
    QVERIFY(outcome.finished);
    QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errors.value(0).message));
    // Only the lines of the moved items are compared, so anything else the destination may hold
    // does not matter.
    QCOMPARE(tree(destination).filter(QRegularExpression(QStringLiteral("^/(tree|a)"))), before);
    QCOMPARE(names(path("from")), QList<QByteArray>{});
    struct stat now;
    QCOMPARE(::lstat((destination + "/a.txt").constData(), &now), 0);
    QCOMPARE(now.st_mtim.tv_sec, 1000000000);
    QCOMPARE(::lstat((destination + "/tree").constData(), &now), 0);
    // A rename keeps the inode and a copy gets a new one, so this shows which way was taken: the
    // same number in to/, a different one on the other drive.
    QCOMPARE(now.st_ino == was.st_ino, !otherDrive);
    QVERIFY(!hasTemporary(destination));
}

void tst_FileOperation::movesReplacing_data()
{
    // The same two rows, which serve any test that fetches otherDrive.
    moves_data();
}

void tst_FileOperation::movesReplacing()
{
    QFETCH(bool, otherDrive);
    if (otherDrive && !mountOtherDrive())
        return;
    const QByteArray destination = otherDrive ? path("other") : path("to");
    // The trash of the destination's drive: the home trash lies on another one.
    const QByteArray trash =
        otherDrive ? destination + "/.Trash-" + QByteArray::number(::getuid()) : m_trash;
    write(path("from/a.txt"), "new");
    fixture::make(path("from/dir/"));
    write(path("from/dir/inside"), "new inside");
    write(destination + "/a.txt", "old");
    fixture::make(destination + "/dir/");
    write(destination + "/dir/old", "old inside");
    const Outcome outcome =
        run(FileOperationKind::Move, {path("from/a.txt"), path("from/dir")}, destination,
            {{ConflictAnswer::Replace, ConflictAnswer::Replace}, false, {}});
    QVERIFY(outcome.finished);
    QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errors.value(0).message));
    QCOMPARE(outcome.conflicts.size(), 2);
    // On the other drive the trash lies inside the destination. Its paths start with "/.Trash-",
    // which the pattern leaves out.
    QCOMPARE(tree(destination).filter(QRegularExpression(QStringLiteral("^/(a|dir)"))),
             (QStringList{QStringLiteral("/a.txt 644 file new"), QStringLiteral("/dir 755 folder"),
                          QStringLiteral("/dir/inside 644 file new inside")}));
    // The old folder must arrive whole, with the file it held, and not be mixed with the new one.
    QCOMPARE(tree(trash + "/files"),
             (QStringList{QStringLiteral("/a.txt 644 file old"), QStringLiteral("/dir 755 folder"),
                          QStringLiteral("/dir/old 644 file old inside")}));
    QCOMPARE(names(path("from")), QList<QByteArray>{});
    QVERIFY(!hasTemporary(destination));
}

void tst_FileOperation::movesMerging_data()
{
    moves_data();
}

void tst_FileOperation::movesMerging()
{
    QFETCH(bool, otherDrive);
    if (otherDrive && !mountOtherDrive())
        return;
    const QByteArray destination = otherDrive ? path("other") : path("to");
    fixture::make(path("from/dir/"));
    write(path("from/dir/x"), "x");
    write(path("from/dir/taken"), "new");
    fixture::make(destination + "/dir/");
    write(destination + "/dir/old", "old");
    write(destination + "/dir/taken", "kept");
    // The first answer is for dir, the second for the file "taken" inside it. "x" and "old" have
    // no counterpart on the other side and raise no question.
    const Outcome outcome = run(FileOperationKind::Move, {path("from/dir")}, destination,
                                {{ConflictAnswer::Merge, ConflictAnswer::Skip}, false, {}});
    QVERIFY(outcome.finished);
    QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errors.value(0).message));
    QCOMPARE(outcome.conflicts.size(), 2);
    QCOMPARE(tree(destination + "/dir"), (QStringList{QStringLiteral("/old 644 file old"),
                                                      QStringLiteral("/taken 644 file kept"),
                                                      QStringLiteral("/x 644 file x")}));
    // What was skipped stays where it was, in its folder; what moved is gone from there.
    QCOMPARE(tree(path("from")), (QStringList{QStringLiteral("/dir 755 folder"),
                                              QStringLiteral("/dir/taken 644 file new")}));
    // The merged folder is listed once, and the file moved into it is not listed separately.
    QCOMPARE(outcome.summary.made, QList<QByteArray>{destination + "/dir"});
}

void tst_FileOperation::links()
{
    write(path("from/a.txt"), "alpha");
    fixture::make(path("from/dir/"));
    const Outcome outcome =
        run(FileOperationKind::Link, {path("from/a.txt"), path("from/dir")}, path("to"));
    QVERIFY(outcome.finished);
    QVERIFY(outcome.errors.isEmpty());
    // The targets are the full source paths, so the links do not depend on where they lie. Linux
    // reports mode 777 for a symbolic link.
    QCOMPARE(
        tree(path("to")),
        (QStringList{QStringLiteral("/a.txt 777 link ") + QString::fromUtf8(path("from/a.txt")),
                     QStringLiteral("/dir 777 link ") + QString::fromUtf8(path("from/dir"))}));
}

// Drives the operation directly and not through run(), because it has to be cancelled while one of
// its writes is held.
void tst_FileOperation::hungDestinationCancelled()
{
    write(path("from/big"), QByteArray(4 << 20, 'z'));
    write(path("from/small"), "s");
    fixture::FaultMount mount(path("slow"));
    // A reason given here means that the mount could not be set up, and the test is skipped with
    // it.
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    // Every write on the mount is held from now on. The returned value names this rule when asking
    // how many calls it holds and when letting them go.
    const QByteArray held = mount.hang("write", "/*");
    bool finished = false;
    FileOperationSummary summary;
    FileOperation operation(
        {FileOperationKind::Copy, {path("from/big"), path("from/small")}, mount.path(), m_trash});
    connect(&operation, &FileOperation::finished, this, [&](const FileOperationSummary& s) {
        summary = s;
        finished = true;
    });
    operation.start();
    // The event loop turns while the copy's thread is held in a write.
    QTRY_VERIFY_WITH_TIMEOUT(mount.held(held) > 0, 10000);
    QVERIFY(operation.isRunning());
    operation.cancel();
    // Lets waiting events be delivered once, so that a finished signal sent too early would be
    // seen by the next check.
    QTest::qWait(0);
    QVERIFY(!finished); // it cannot end while the call is held
    // Must come before the wait for the end, which cannot arrive while the write is held.
    QVERIFY(mount.release(held));
    QTRY_VERIFY_WITH_TIMEOUT(finished, 10000);
    QVERIFY(summary.cancelled);
    QVERIFY(summary.made.isEmpty());
    // Looks at the directory behind the mount: neither the partly written file nor the second
    // source may be there.
    QCOMPARE(names(mount.backing()), QList<QByteArray>{});
    QVERIFY(summary.message.startsWith(u"Cancelled"));
}

// Each row gives the rule, the side the mount is on, and the error expected. An error of 0 means
// that the copy must succeed.
void tst_FileOperation::driveFaults_data()
{
    QTest::addColumn<bool>("sourceOnMount");
    QTest::addColumn<fixture::FaultRule>("rule");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason");
    QTest::newRow("the destination full part way")
        << false << fixture::FaultRule{"full", "write", "/*", "100000"} << ENOSPC
        << QStringLiteral("the drive is full");
    // The pattern has to match the temporary name under which the copy is written, which ends in
    // the source's name. It does not match small, which can therefore be copied after the failure.
    QTest::newRow("the destination failing to write")
        << false << fixture::FaultRule{"fail", "write", "/*big", "EIO"} << EIO
        << QStringLiteral("input/output error");
    // The source is read under its own name, so no wildcard is needed.
    QTest::newRow("the source failing to read")
        << true << fixture::FaultRule{"fail", "read", "/big", "EIO"} << EIO
        << QStringLiteral("input/output error");
    QTest::newRow("a slow destination: slower, no fault")
        << false << fixture::FaultRule{"delay", "write", "/*", "20"} << 0 << QString();
}

void tst_FileOperation::driveFaults()
{
    QFETCH(bool, sourceOnMount);
    QFETCH(fixture::FaultRule, rule);
    QFETCH(int, error);
    QFETCH(QString, reason);
    fixture::FaultMount mount(path("faulty"));
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    // The sources are written to the directory behind the mount, so preparing them does not go
    // through it. The operation itself is given the path on the mount, and thus meets the rule.
    const QByteArray from = sourceOnMount ? mount.backing() : path("from");
    const QByteArray to = sourceOnMount ? path("to") : mount.path();
    const QByteArray shownFrom = sourceOnMount ? mount.path() : path("from");
    write(from + "/big", QByteArray(1 << 20, 'z'));
    write(from + "/small", "s");
    // An empty result means that the rule was not accepted, and the test would then prove nothing.
    QVERIFY(!mount.add(rule).isEmpty());
    const Outcome outcome =
        run(FileOperationKind::Copy, {shownFrom + "/big", shownFrom + "/small"}, to);
    QVERIFY(outcome.finished);
    const QByteArray written = sourceOnMount ? to : mount.backing();
    if (!error) {
        QVERIFY(outcome.errors.isEmpty());
        QCOMPARE(names(written), (QList<QByteArray>{"big", "small"}));
        // Slow writes must not lose or shorten anything, so all of the 1 MiB is compared.
        QCOMPARE(contents(written + "/big"), QByteArray(1 << 20, 'z'));
        return;
    }
    QCOMPARE(outcome.errors.size(), 1);
    QCOMPARE(outcome.errors.first().error, error);
    QVERIFY2(outcome.errors.first().message.contains(reason),
             qPrintable(outcome.errors.first().message));
    // The failing file is answered with Skip by default, and the next one still has to arrive.
    QCOMPARE(outcome.summary.made, QList<QByteArray>{to + "/small"});
    // The failed copy leaves neither a shortened big nor a temporary item.
    QCOMPARE(names(written), QList<QByteArray>{"small"});
}

void tst_FileOperation::killLeavesOnlyATemporaryItem_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::newRow("a file") << QByteArray("big");
    QTest::newRow("a folder") << QByteArray("tree");
}

// An item must not appear under its final name before it is complete, even when the process dies
// and has no chance to clean up.
void tst_FileOperation::killLeavesOnlyATemporaryItem()
{
    QFETCH(QByteArray, source);
    write(path("from/big"), QByteArray(1 << 20, 'z'));
    makeSample(path("from/tree"));
    fixture::FaultMount mount(path("killed"));
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    const QByteArray held = mount.hang("write", "/*");
    // This program again, copying in a process of its own, killed in the middle of a write.
    QProcess copier;
    // Started with the path of this test program, whose main() recognises the first argument and
    // copies without running any tests.
    copier.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--copy"), QFile::decodeName(path("from/" + source)),
                  QFile::decodeName(mount.path())});
    QVERIFY(copier.waitForStarted());
    // The mount is served from outside the copying process, so the held write is visible here.
    // Killing earlier could hit the process before it had created anything.
    QTRY_VERIFY_WITH_TIMEOUT(mount.held(held) > 0, 10000);
    // A write into FUSE cannot be interrupted: the process dies as the held call returns.
    copier.kill();
    // Has to follow the kill. Released first, the copy could go on and finish.
    QVERIFY(mount.release(held));
    QVERIFY(copier.waitForFinished(10000));
    // This is how QProcess reports an end by a signal. A normal exit would mean that the copy had
    // got through.
    QCOMPARE(copier.exitStatus(), QProcess::CrashExit);
    const QList<QByteArray> left = names(mount.backing());
    // Just one entry even for the folder, so a tree is built up inside a single temporary folder
    // and not item by item at its final place.
    QCOMPARE(left.size(), 1);
    QVERIFY2(left.first().startsWith(".copying-") && left.first().endsWith("-" + source),
             left.first().constData());
}

// "--copy SOURCE DESTINATION": copies and quits, for a test to kill in the middle.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Four arguments with the program's own name. Any other command line goes to Qt Test
    // unchanged.
    if (argc == 4 && qstrcmp(argv[1], "--copy") == 0) {
        FileOperation operation({FileOperationKind::Copy, {argv[2]}, argv[3], {}});
        // Connected before the start, so that the end cannot be missed. It is what makes exec()
        // below return.
        QObject::connect(&operation, &FileOperation::finished, &app, &QCoreApplication::quit);
        operation.start();
        return app.exec();
    }
    tst_FileOperation test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_fileoperation.moc"
