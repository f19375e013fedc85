/*
 * Drives a file list box against a real directory tree that stands in for drives C: and D:, and
 * checks which files it lists, where it starts, what it selects and how it reports failures. Each
 * test sets the process's current directory first and then builds the box, because the box takes
 * its first directory from there. The listing, directory checks and disk changes arrive through
 * the event loop, so most expectations are retried until they hold. Some tests mount a file system
 * whose look-ups can be delayed or hung, to show that the box does not wait for a drive that does
 * not answer.
 */
#include "LoopTurns.h"
#include "PermissionsEnforced.h"
#include "ViewHelpers.h"
#include <controls/TFileListBox.h>
#include <models/FolderListModel.h>
#include <views/ItemListView.h>

#include <FaultMount.h>
#include <forms/TApplication.h>
#include <names/DescriptionReader.h>
#include <shell/DirectoryCheck.h>
#include <shell/ShellError.h>

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <optional>
#include <sys/stat.h>

// Qt Test calls init() and cleanup() around each data row, not just each function, so a row never
// sees the files, box or selection another row left behind.
class tst_TFileListBox : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startsInTheCurrentDirectory_data();
    void startsInTheCurrentDirectory();
    void listsOrdinaryFilesInOrder_data();
    void listsOrdinaryFilesInOrder();
    void applyFilePath_data();
    void applyFilePath();
    void passingOverFoldersThatCannotBeEntered();
    void followsChangesOnDisk();
    void outsideChangeNeverSelectsANeighbour_data();
    void outsideChangeNeverSelectsANeighbour();
    void nameCutShortShowsAsToolTip();
    void drivesThatDoNotAnswerAtOnce_data();
    void drivesThatDoNotAnswerAtOnce();
    void startWaitsOneBoundInAll_data();
    void startWaitsOneBoundInAll();

private:
    // Reads the names from the model in row order, not from the painted view, so it works for a
    // box that was never shown.
    QStringList shown() const
    {
        QStringList names;
        for (int row = 0; row < m_box->model()->rowCount(); ++row)
            names << m_box->model()->item(row).name().toString();
        return names;
    }
    // Call this only after the current directory is set. It returns once the first fill has ended,
    // which lets callers compare shown() directly; the model tester is attached before that, so it
    // also watches the rows being inserted.
    void create()
    {
        m_box = new TFileListBox(m_owner.get());
        m_box->SetName(QStringLiteral("FileListBox1"));
        m_box->loaded();
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_box->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_VERIFY(!m_box->model()->isFilling());
    }

    // The members depend on one another in this order: the box is created with the owner as its
    // parent component, and the tester refers to the box's model. m_box is a plain pointer that
    // the tests never delete themselves.
    std::unique_ptr<ShellFixture> m_fixture;
    std::unique_ptr<forms::Component> m_owner;
    TFileListBox* m_box = nullptr;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    QString m_startDirectory;
};

// Runs once, before the first init(). A failure found after ApplyFilePath() has returned has no
// caller left to throw to, so the tests expect it as a message box instead.
void tst_TFileListBox::initTestCase()
{
    new TApplication(nullptr); // the application's report shows what is known late
}

void tst_TFileListBox::init()
{
    // Saved before a test moves the process elsewhere; cleanup() needs it to leave the fixture's
    // tree.
    m_startDirectory = QDir::currentPath();
    m_fixture = std::make_unique<ShellFixture>();
    // The names exercise the order as well as the filter: A9.txt must come before A10.txt, which
    // plain character order would reverse, and lower-case "a" before both.
    for (const char* file : {"c/one/b.txt", "c/one/a", "c/one/.hidden", "c/one/A10.txt",
                             "c/one/A9.txt", "c/two/x.txt", "c/two/y.doc", "d/disc.txt"})
        m_fixture->makeFile(QString::fromLatin1(file));
    m_fixture->makeDir(QStringLiteral("c/one/sub"));
    // A pipe has a name like a file but is not a regular one. mkfifo() returns 0 on success, so a
    // host that cannot make it fails here and not later in a listing.
    QCOMPARE(mkfifo(QFile::encodeName(m_fixture->host(QStringLiteral("c/one/pipe"))), 0600), 0);
    // Links: to a file (listed), to nothing (a dangling link is no file), to a directory.
    for (const auto& [link, target] :
         {std::pair{"c/one/l.txt", "b.txt"}, std::pair{"c/one/dead.txt", "missing.txt"},
          std::pair{"c/one/ldir.txt", "sub"}})
        QVERIFY(QFile::link(QLatin1String(target), m_fixture->host(QLatin1String(link))));
    m_owner = std::make_unique<forms::Component>(nullptr);
}

void tst_TFileListBox::cleanup()
{
    // The tester goes first because it is connected to the model of a box that belongs to the
    // owner; the files go only after the box that watches them.
    m_tester.reset();
    m_owner.reset();
    m_fixture.reset();
    QDir::setCurrent(m_startDirectory);
}

void tst_TFileListBox::startsInTheCurrentDirectory_data()
{
    QTest::addColumn<QString>("cwd");
    QTest::addColumn<QString>("directory");
    QTest::newRow("on a drive") << "c/two"
                                << "C:\\two";
    QTest::newRow("a drive's root") << "d"
                                    << "D:\\";
    // Not below any drive: the first drive root that can be entered.
    QTest::newRow("on no drive") << "home"
                                 << "C:\\";
}

void tst_TFileListBox::startsInTheCurrentDirectory()
{
    QFETCH(QString, cwd);
    QFETCH(QString, directory);
    // This must come before create(): changing the directory afterwards would not test the start.
    QVERIFY(QDir::setCurrent(m_fixture->host(cwd)));
    create();
    QCOMPARE(m_box->Directory(), directory);
    QCOMPARE(m_box->Mask(), QStringLiteral("*.*"));
    QCOMPARE(m_box->ItemHeight(), 13);
}

void tst_TFileListBox::listsOrdinaryFilesInOrder_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("expected");
    // No hidden file, directory, pipe, dangling link or link to a directory; names without a
    // dot match "*.*".
    QTest::newRow("every file") << "*.*" << QStringList{"a", "A9.txt", "A10.txt", "b.txt", "l.txt"};
    // Upper-case TXT matches lower-case .txt, so case does not count. The file "a" drops out
    // because this pattern, unlike "*.*", asks for a real extension.
    QTest::newRow("one pattern") << "*.TXT" << QStringList{"A9.txt", "A10.txt", "b.txt", "l.txt"};
    // A semicolon separates patterns, and each must match the whole name: "a" takes the file a but
    // not A9.txt, while "b*" takes b.txt.
    QTest::newRow("two patterns") << "a;b*" << QStringList{"a", "b.txt"};
}

void tst_TFileListBox::listsOrdinaryFilesInOrder()
{
    QFETCH(QString, mask);
    QFETCH(QStringList, expected);
    QVERIFY(QDir::setCurrent(m_fixture->host(QStringLiteral("c/one"))));
    create();
    // The box has already filled with its default mask, so this also tests refilling; the new rows
    // may come later, hence the retried comparison.
    m_box->SetMask(mask);
    QTRY_COMPARE(shown(), expected);
    QCOMPARE(m_box->view()->sizeHintForRow(0), 13);
    // The rows carry no icon: the model gives a null value for the decoration.
    QVERIFY(m_box->model()->index(0).data(Qt::DecorationRole).isNull());
}

void tst_TFileListBox::applyFilePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("directory"); // afterwards
    QTest::addColumn<QStringList>("files"); // afterwards
    QTest::addColumn<QString>("selected");  // afterwards
    // Known from the namespace alone, thrown by ApplyFilePath; or known once the drive has
    // answered, through the application's report.
    QTest::addColumn<bool>("raises");
    QTest::addColumn<bool>("reported");
    // What C:\one shows under the default mask. Rows that fail or change nothing expect this same
    // list, so a refused path must leave the old contents in place.
    const QStringList one{"a", "A9.txt", "A10.txt", "b.txt", "l.txt"};
    QTest::newRow("empty") << ""
                           << "C:\\one" << one << "" << false << false;
    QTest::newRow("same directory") << "C:\\one"
                                    << "C:\\one" << one << "" << false << false;
    QTest::newRow("new directory")
        << "C:\\two"
        << "C:\\two" << QStringList{"x.txt", "y.doc"} << "" << false << false;
    QTest::newRow("a drive's root") << "D:\\"
                                    << "D:\\" << QStringList{"disc.txt"} << "" << false << false;
    // A path naming a file is split: the box moves to C:\two and selects y.doc there, with its
    // neighbours still listed.
    QTest::newRow("a file path") << "C:\\two\\y.doc"
                                 << "C:\\two" << QStringList{"x.txt", "y.doc"} << "y.doc" << false
                                 << false;
    QTest::newRow("a file in the directory shown") << "C:\\one\\b.txt"
                                                   << "C:\\one" << one << "b.txt" << false << false;
    // The namespace has no drive Q:, so the call itself throws and no box is expected. A missing
    // folder on an existing drive, further down, is learned only from the disk and so takes the
    // other way.
    QTest::newRow("no such drive") << "Q:\\"
                                   << "C:\\one" << one << "" << true << false;
    QTest::newRow("no medium") << "E:\\"
                               << "C:\\one" << one << "" << true << false;
    QTest::newRow("missing directory") << "C:\\nowhere"
                                       << "C:\\one" << one << "" << false << true;
    QTest::newRow("below a file") << "C:\\one\\b.txt\\x"
                                  << "C:\\one" << one << "" << false << true;
    QTest::newRow("unreadable") << "C:\\locked"
                                << "C:\\one" << one << "" << false << true;
}

void tst_TFileListBox::applyFilePath()
{
    QFETCH(QString, path);
    QFETCH(QString, directory);
    QFETCH(QStringList, files);
    QFETCH(QString, selected);
    QFETCH(bool, raises);
    QFETCH(bool, reported);
    // Root reads any directory: the row drops that power, for a namespace whose workers
    // start without it.
    std::optional<fixture::PermissionsEnforced> enforced;
    // The order matters: the folder is made and stripped of its permissions first, then the power
    // to bypass them is dropped, and only then is the namespace renewed so that its workers start
    // without that power.
    if (QByteArray(QTest::currentDataTag()) == "unreadable") {
        m_fixture->makeDir(QStringLiteral("c/locked"));
        QVERIFY(QFile::setPermissions(m_fixture->host(QStringLiteral("c/locked")), {}));
        enforced.emplace();
        QVERIFY2(enforced->isActive(), "the capabilities to read any directory cannot be dropped");
        m_fixture->renewNamespace();
    }
    QVERIFY(QDir::setCurrent(m_fixture->host(QStringLiteral("c/one"))));
    create();
    // Attached after create(), so removals during the first fill are not counted.
    QSignalSpy removed(m_box->model(), &QAbstractItemModel::rowsRemoved);
    // Must exist before the path is applied: a modal box that nobody answers would hold up the
    // test.
    ModalAnswerer answer;
    QString message;
    try {
        m_box->ApplyFilePath(path);
    } catch (const shell::ShellError& error) {
        message = error.message();
    }
    // Checks both directions: a row that should throw must give a message, and one that should not
    // must leave it empty, even if it is reported later.
    QCOMPARE(!message.isEmpty(), raises);
    if (reported) {
        QTRY_COMPARE(answer.texts().size(), 1);
        message = answer.texts().first();
    }
    if (raises || reported)
        QVERIFY2(message.contains(path), qPrintable(message));
    // For a valid path the directory changes only after the drive has answered, so it is retried;
    // the filling that follows is waited for separately before the rows are compared.
    QTRY_COMPARE(m_box->Directory(), directory);
    QTRY_VERIFY(!m_box->model()->isFilling());
    QCOMPARE(shown(), files);
    if (directory == QLatin1String("C:\\one"))
        QCOMPARE(removed.count(), 0); // unchanged, not refilled
    QTRY_COMPARE(m_box->view()->currentIndex().data().toString(), selected);
    // Counted again at the end, so a second box for the same failure, or a box beside a thrown
    // error, fails the row.
    QCOMPARE(answer.texts().size(), reported ? 1 : 0);
}

// The user passes over a folder that cannot be entered (a tree's key moves on): no box
// stands in the way for it; the one where the user stays says why, once.
void tst_TFileListBox::passingOverFoldersThatCannotBeEntered()
{
    // Two locked folders are needed: one to pass over and one to stay on. Their different names
    // show which of them a box is about.
    for (const char* locked : {"c/locked", "c/locked2"}) {
        m_fixture->makeDir(QLatin1String(locked));
        QVERIFY(QFile::setPermissions(m_fixture->host(QLatin1String(locked)), {}));
    }
    fixture::PermissionsEnforced enforced;
    QVERIFY2(enforced.isActive(), "the capabilities to read any directory cannot be dropped");
    m_fixture->renewNamespace();
    QVERIFY(QDir::setCurrent(m_fixture->host(QStringLiteral("c/one"))));
    create();
    ModalAnswerer answer;
    m_box->ApplyFilePath(QStringLiteral("C:\\locked"));
    // The drive has answered: the check is over; the user moves on before the box.
    QTRY_VERIFY(!m_box->view()->findChild<shell::DirectoryCheck*>());
    // Moving on within the report's delay is what must cancel the message for C:\locked.
    m_box->ApplyFilePath(QStringLiteral("C:\\two"));
    QTRY_COMPARE(shown(), (QStringList{"x.txt", "y.doc"}));
    // A box for the folder left would come within the report's delay.
    QVERIFY2(!QTest::qWaitFor([&] { return !answer.texts().isEmpty(); },
                              2 * TFileListBox::failureReportAfter.count()),
             qPrintable(answer.texts().value(0)));
    // No further path follows this one, so its failure must be reported, and the box must stay on
    // C:\two, the last folder that could be entered.
    m_box->ApplyFilePath(QStringLiteral("C:\\locked2"));
    QTRY_COMPARE(answer.texts().size(), 1);
    QVERIFY2(answer.texts().first().contains(QStringLiteral("\"C:\\locked2\"")),
             qPrintable(answer.texts().first()));
    QCOMPARE(m_box->Directory(), QStringLiteral("C:\\two"));
}

void tst_TFileListBox::followsChangesOnDisk()
{
    QVERIFY(QDir::setCurrent(m_fixture->host(QStringLiteral("c/two"))));
    create();
    QCOMPARE(shown(), (QStringList{"x.txt", "y.doc"}));
    // One file is added and one removed without telling the box. The new w.txt must also land
    // before x.txt, so a row merely appended at the end would fail.
    m_fixture->makeFile(QStringLiteral("c/two/w.txt"));
    QVERIFY(QFile::remove(m_fixture->host(QStringLiteral("c/two/y.doc"))));
    QTRY_COMPARE(shown(), (QStringList{"w.txt", "x.txt"}));
}

void tst_TFileListBox::outsideChangeNeverSelectsANeighbour_data()
{
    QTest::addColumn<QString>("renamedTo"); // empty: removed
    QTest::addColumn<QString>("selectedAfter");
    QTest::newRow("renamed: the selection follows it") << "w.txt"
                                                       << "w.txt";
    QTest::newRow("renamed past the mask: nothing is selected") << "w.doc" << QString();
    QTest::newRow("removed: nothing is selected") << QString() << QString();
}

// The selected file changed by another program never hands the selection to its neighbour.
void tst_TFileListBox::outsideChangeNeverSelectsANeighbour()
{
    QFETCH(QString, renamedTo);
    QFETCH(QString, selectedAfter);
    // Neighbours on both sides of x.txt, so a selection that slips either up or down is caught.
    for (const char* file : {"c/two/a.txt", "c/two/z.txt"})
        m_fixture->makeFile(QString::fromLatin1(file));
    QVERIFY(QDir::setCurrent(m_fixture->host(QStringLiteral("c/two"))));
    create();
    m_box->SetMask(QStringLiteral("*.txt"));
    QTRY_COMPARE(shown(), (QStringList{"a.txt", "x.txt", "z.txt"}));
    auto* view = m_box->view();
    view->resize(300, 200);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    // Watched once a first change has come through.
    m_fixture->makeFile(QStringLiteral("c/two/b.txt"));
    QTRY_COMPARE(shown(), (QStringList{"a.txt", "b.txt", "x.txt", "z.txt"}));
    // Row 2 is x.txt now that b.txt has come in at row 1. A real click needs the window exposed
    // and laid out, hence the wait above.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(m_box->model()->index(2)).center());
    // Asks the selection, not the current index: a view may keep a current item while nothing is
    // selected.
    const auto selected = [view] {
        const QModelIndexList indexes = view->selectionModel()->selectedIndexes();
        return indexes.isEmpty() ? QString() : indexes.first().data().toString();
    };
    QCOMPARE(selected(), QStringLiteral("x.txt"));
    const QByteArray from = QFile::encodeName(m_fixture->host(QStringLiteral("c/two/x.txt")));
    if (renamedTo.isEmpty())
        QCOMPARE(::unlink(from.constData()), 0);
    else
        QCOMPARE(::rename(from.constData(),
                          QFile::encodeName(m_fixture->host(QStringLiteral("c/two/") + renamedTo))
                              .constData()),
                 0);
    // Once the old name is gone from the model, the selection is compared without a retry, so it
    // must be right by then and not settle later.
    QTRY_COMPARE(m_box->model()->rowOf("x.txt"), -1);
    QCOMPARE(selected(), selectedAfter);
}

// The items share the size of the names longest in characters: a shorter name of wide letters
// is cut with an ellipsis, and shows in full as its tool tip.
void tst_TFileListBox::nameCutShortShowsAsToolTip()
{
    // A name of wide letters wider than the list, and more names longer in characters.
    QString wide;
    // Grown by measured width because the font differs between hosts; 400 pixels is well beyond
    // the 300 given to the view.
    while (QFontMetrics(QApplication::font()).horizontalAdvance(wide) < 400)
        wide += QLatin1Char('W');
    // Each of these names is six characters longer than the wide one: "z", a digit and four more
    // letters than it has. With 30 W's, for example, they have 36 characters, yet the narrow i's
    // take less room. They sort after the W's, so the wide name is row 0.
    for (int i = 0; i < 9; ++i)
        m_fixture->makeFile(
            QStringLiteral("c/cut/z%1%2").arg(i).arg(QString(wide.size() + 4, QLatin1Char('i'))));
    m_fixture->makeFile(QStringLiteral("c/cut/") + wide);
    QVERIFY(QDir::setCurrent(m_fixture->host(QStringLiteral("c/cut"))));
    create();
    auto* view = m_box->view();
    view->resize(300, 200);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    const QModelIndex cut = m_box->model()->index(0);
    QCOMPARE(cut.data().toString(), wide);
    QTRY_VERIFY(view->visualRect(cut).width() > 0);
    QVERIFY(view->visualRect(cut).width() < view->fontMetrics().horizontalAdvance(wide));
    QTRY_COMPARE(toolTipOf(view, cut), wide);
    // Row 1 is one of the long but narrow names: it fits, so it must have no tool tip.
    QTRY_COMPARE(toolTipOf(view, m_box->model()->index(1)), QString());
}

void tst_TFileListBox::drivesThatDoNotAnswerAtOnce_data()
{
    QTest::addColumn<int>("delay"); // of each look-up below the mount; -1: it never answers
    QTest::newRow("hung") << -1;
    // Each look-up answers well within the bound, though the whole path takes longer.
    QTest::newRow("slow") << 600;
}

void tst_TFileListBox::drivesThatDoNotAnswerAtOnce()
{
    QFETCH(int, delay);
    const bool hung = delay < 0;
    m_fixture->makeDir(QStringLiteral("c/mount"));
    fixture::FaultMount mount(QFile::encodeName(m_fixture->host(QStringLiteral("c/mount/fs"))));
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    // Written to the backing directory, not through the mount, so preparing the files does not
    // depend on the mount's answers.
    QVERIFY(QDir().mkpath(QFile::decodeName(mount.backing()) + QStringLiteral("/a/b/c")));
    QFile file(QFile::decodeName(mount.backing()) + QStringLiteral("/a/b/c/found.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QDir::setCurrent(m_fixture->host(QStringLiteral("c/two"))));
    create();
    // Set only after create(), and only for /a and what lies below it. The box starts in C:\two,
    // outside the mount, so its first fill is not slowed.
    const QByteArray rule =
        hung ? mount.hang("getattr", "/a*") : mount.delay("getattr", "/a*", delay);
    QVERIFY(!rule.isEmpty());

    ModalAnswerer answer;
    const LoopTurns stalls;
    const QString path = QStringLiteral("C:\\mount\\fs\\a\\b\\c");
    m_box->ApplyFilePath(path);
    // The call has returned while the drive still owes its answer, so the old directory must stand
    // until the new one is confirmed.
    QCOMPARE(m_box->Directory(), QStringLiteral("C:\\two"));
    if (hung) {
        // No box: the list lets the folder it showed go and says that it is reading the
        // one asked for, then that the drive is slow to answer.
        QTRY_COMPARE(m_box->view()->emptyNote(), QStringLiteral("Reading \"%1\"...").arg(path));
        QCOMPARE(shown(), QStringList());
        QTRY_VERIFY_WITH_TIMEOUT(
            m_box->view()->emptyNote().startsWith(
                QStringLiteral("Reading \"%1\": the drive is slow to answer").arg(path)),
            10000);
        // Lets the waiting look-up finish. The box must then open the folder by itself, since the
        // path is not applied a second time.
        QVERIFY(mount.release(rule));
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_box->Directory(), path, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(shown(), QStringList{"found.txt"}, 20000);
    QVERIFY2(answer.texts().isEmpty(), qPrintable(answer.texts().join(QLatin1Char('\n'))));
    QTRY_VERIFY2(m_box->view()->emptyNote().isEmpty(), qPrintable(m_box->view()->emptyNote()));
    // The limit of 500 lies below the slow row's delay of 600, so waiting in the event loop's
    // thread for even one look-up would show.
    QVERIFY2(stalls.longest() < 500, qPrintable(QString::number(stalls.longest())));
    mount.releaseAll();
}

void tst_TFileListBox::startWaitsOneBoundInAll_data()
{
    QTest::addColumn<bool>("everyDrive"); // every drive root hangs too, not only the cwd's folder
    QTest::addColumn<QString>("directory");
    // The root of C: lies outside the mount and still answers, so it is the fallback. In the other
    // row no root answers, and the directory stays empty.
    QTest::newRow("the current folder's drive") << false << "C:\\";
    QTest::newRow("every drive") << true << "";
}

// Start-up waits for the start directory at most one bound in all, however many drives do
// not answer; when the current directory's does not, the first drive root that can be
// entered is shown, within that bound.
void tst_TFileListBox::startWaitsOneBoundInAll()
{
    QFETCH(bool, everyDrive);
    QFETCH(QString, directory);
    m_fixture->makeDir(QStringLiteral("c/mount"));
    fixture::FaultMount mount(QFile::encodeName(m_fixture->host(QStringLiteral("c/mount/fs"))));
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    QString start = QStringLiteral("/here");
    if (everyDrive) {
        QString drives;
        // Makes 24 drives, C to Z, each a folder on the mount. Waiting one bound for each in turn
        // would take 24 bounds, far over the limit checked below.
        for (char letter = 'C'; letter <= 'Z'; ++letter) {
            QVERIFY(QDir().mkpath(QFile::decodeName(mount.backing()) + QLatin1Char('/') + letter));
            // Builds the list entry by entry; the comma goes before each entry but the first, as
            // JSON allows none at the end.
            drives += QStringLiteral(R"(%1{"letter": "%2", "kind": "fixed", "path": "%3/%2"})")
                          .arg(drives.isEmpty() ? QString() : QStringLiteral(","))
                          .arg(QLatin1Char(letter))
                          .arg(QFile::decodeName(mount.path()));
        }
        const QString json = QStringLiteral(R"({"desktop": "%1/desktop", "home": "%1/home",
                                                "drives": [%2]})")
                                 .arg(m_fixture->host(), drives);
        shell::Namespace::setInstance(std::make_unique<shell::Namespace>(
            shell::parseNamespaceDescription(json.toUtf8(), QStringLiteral("hung.json"))));
        start = QStringLiteral("/C");
    } else {
        QVERIFY(QDir().mkpath(QFile::decodeName(mount.backing()) + start));
        m_fixture->makeFile(QStringLiteral("c/root.txt"));
    }
    // Entered before the rule holds: this thread must never wait on the mount.
    QVERIFY(QDir::setCurrent(QFile::decodeName(mount.path()) + start));
    // Declared after the mount, so it runs before the mount is destroyed, also when a check
    // returns early: the process must leave the mount and the hung look-ups be released first.
    const auto leave = qScopeGuard([&] {
        QDir::setCurrent(m_startDirectory);
        mount.releaseAll();
    });
    // The pattern needs at least one character after the slash, so it covers the start folder and
    // the drive folders but not the mount's own root.
    QVERIFY(!mount.hang("getattr", "/?*").isEmpty());

    QElapsedTimer clock;
    clock.start();
    // create() is not used because it waits for the filling to end, while only the time spent in
    // the constructor and loaded() is to be measured here.
    m_box = new TFileListBox(m_owner.get());
    m_box->loaded();
    const qint64 waited = clock.elapsed();
    // The extra 1000 ms allows for a busy host; it is slack for the one bound, not room for a
    // second wait.
    QVERIFY2(waited < TFileListBox::startBound.count() + 1000,
             qPrintable(QStringLiteral("start-up waited %1 ms").arg(waited)));
    QCOMPARE(m_box->Directory(), directory);
    // With no directory to show, the view must at least say something in place of the rows.
    if (everyDrive)
        QVERIFY(!m_box->view()->emptyNote().isEmpty());
    else
        QTRY_COMPARE(shown(), QStringList{"root.txt"});
}

// The view is a widget and needs a QApplication, which this macro creates before the tests run.
QTEST_MAIN(tst_TFileListBox)
#include "tst_tfilelistbox.moc"
