/*
 * Runs the folder list model against real files in a temporary directory and checks its rows,
 * their order and texts, and the selection kept over it. A test writes files below the fixture's
 * drive C:, hands that folder to the model, and waits for a signal or a state, since listing,
 * sorting and detail reads finish later on other threads. The fixture, the model and a model
 * tester are made anew around each test, in that order, because the model takes its folders from
 * the namespace the fixture installs. Options such as order, filter or columns are mostly set
 * before the folder, so that the first fill already follows them.
 */
#include "FaultMount.h"
#include "ViewHelpers.h"
#include <models/FolderListModel.h>
#include <models/NameOrder.h>

#include <shell/Folder.h>
#include <shell/Namespace.h>

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMimeDatabase>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <fcntl.h>
#include <sys/stat.h>

using controls::FolderListModel;

// Qt Test pairs each slot with the `_data` slot of the same name and runs init() and cleanup()
// around each data row, not just around each function. So a row starts with an empty drive C:, and
// one row's files can't clash with the next one's.
class tst_FolderListModel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fillsInOrder_data();
    void fillsInOrder();
    void refreshKeepsSelection_data();
    void refreshKeepsSelection();
    void heldFillKeepsSelection_data();
    void heldFillKeepsSelection();
    void staleFillIsDropped();
    void renameMovesRow();
    void unwatchableFolderIsSignalled();
    void sortsByColumn_data();
    void sortsByColumn();
    void resortKeepsSelection();
    void resortKeepingTheLastRow();
    void sortedBySizeFollowsRefresh();
    void failedListingLeavesNoRows();
    void showsColumnTexts_data();
    void showsColumnTexts();
    void stuckDetailsLeaveThePaintingPoolFree();

private:
    // Turns a parsing name into the folder that setFolder() takes. "C:\dir" stands for the
    // fixture's host directory c/dir, so tests make the files there before they ask for it.
    std::shared_ptr<shell::Folder> folderOf(const QString& parsingName)
    {
        auto& space = shell::Namespace::instance();
        return space.folder(space.waitForItem(parsingName));
    }
    // Reads the rows through item() from the top down, so a comparison with a list checks the
    // order as well as the content.
    QStringList names() const
    {
        QStringList result;
        for (int row = 0; row < m_model->rowCount(); ++row)
            result << m_model->item(row).name().toString();
        return result;
    }

    // Held by pointer so that init() can build a new set for each run. Declared in the order they
    // depend on each other: the tester watches the model, the model uses folders of the fixture's
    // namespace.
    std::unique_ptr<ShellFixture> m_fixture;
    std::unique_ptr<FolderListModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

// The fixture comes first because its constructor installs the process's namespace.
void tst_FolderListModel::init()
{
    m_fixture = std::make_unique<ShellFixture>();
    m_model = std::make_unique<FolderListModel>();
    // The tester checks the model's indexes and signals at each change the model announces, and in
    // this mode a broken rule fails the running test. So even a test that compares only names also
    // checks that rows are inserted, moved and removed by the rules of QAbstractItemModel.
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

// Takes things down in the reverse order of init(): the tester must not outlive the model it
// watches, and the model goes while the namespace is still installed, since the fixture's
// destructor removes it and its directories.
void tst_FolderListModel::cleanup()
{
    m_tester.reset();
    m_model.reset();
    m_fixture.reset();
}

void tst_FolderListModel::fillsInOrder_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("sorted");
    QTest::newRow("empty") << 0 << true;
    QTest::newRow("a few") << 7 << true;
    // Enough for several batches merged in many places.
    QTest::newRow("many") << 5000 << true;
    QTest::newRow("many unsorted") << 5000 << false;
    // Past the first screens: the later batches are held and merged in at the end.
    QTest::newRow("held to the end") << 40000 << true;
    QTest::newRow("held to the end unsorted") << 40000 << false;
}

// The folder also holds a subfolder and a dotfile, neither of which is in `expected`, so a row for
// either one fails the comparison.
void tst_FolderListModel::fillsInOrder()
{
    QFETCH(int, files);
    QFETCH(bool, sorted);
    m_fixture->makeDir(QStringLiteral("c/dir/sub"));
    m_fixture->makeFile(QStringLiteral("c/dir/.hidden"));
    QStringList expected;
    // The step 7919 shares no factor with files + 1 for the counts used, so the names are all
    // different. With 7 files the numbers come as 0, 7, 6, 5, 4, 3, 2; 1 is left out.
    for (int i = 0; i < files; ++i) {
        // Creation order differs from name order.
        const QString name = QStringLiteral("File %1.txt").arg((i * 7919) % (files + 1));
        m_fixture->makeFile(QStringLiteral("c/dir/") + name);
        expected << name;
    }
    // Both are set before the folder, so they hold from the first batch on.
    m_model->setSorted(sorted);
    m_model->setFilter(
        [](const shell::ChildItem& item) { return item.matches(shell::ObjectType::NonFolders); });
    QSignalSpy filled(m_model.get(), &FolderListModel::filled);
    m_model->setFolder(folderOf(QStringLiteral("C:\\dir")));
    // The signal may have come before this line, and wait() looks only for a further one, so the
    // count is asked first. Without that, a fill that was done at once would time out here.
    QVERIFY(filled.count() == 1 || filled.wait(10000));
    QVERIFY(!m_model->isFilling());
    // Indexes are made for the rows there are, in one column, at the top level only.
    const int rows = m_model->rowCount();
    QVERIFY(!m_model->index(rows).isValid());
    QVERIFY(!m_model->index(-1).isValid());
    // In the empty case `rows` is 0, so index(0) had to be invalid above and there is no row left
    // to probe.
    if (rows > 0) {
        QVERIFY(m_model->index(rows - 1).isValid());
        QVERIFY(!m_model->index(0, 1).isValid());
        QVERIFY(!m_model->index(0, 0, m_model->index(0)).isValid());
    }
    QStringList shown = names();
    // Sorted rows must match one by one in the order of nameLess. Unsorted rows have no promised
    // order, so both lists are sorted the same plain way and only their content is compared, which
    // still catches a lost or doubled row.
    if (sorted) {
        std::sort(expected.begin(), expected.end(), controls::nameLess);
        QCOMPARE(shown, expected);
    } else {
        std::sort(shown.begin(), shown.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(shown, expected);
    }
}

// `every` is 2 when new names fall between the old ones and 1 when they all come before them. The
// file counts pick how the model has to bring the rows in.
void tst_FolderListModel::refreshKeepsSelection_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("every");
    // Every other name is new: each new file is a run of its own. A few runs are inserted as
    // they are; many are appended and put in place by one layout change.
    QTest::newRow("new files in a few places") << 6 << 2;
    QTest::newRow("new files in many places") << 80 << 2;
    QTest::newRow("new files before all") << 80 << 1;
    // A long list: the worker makes the whole next list, swapped in within one change.
    QTest::newRow("many new files in a long list") << 20000 << 2;
}

// Fills the model, selects a middle row, then adds as many new files as there were and removes the
// first old one. The selection and a persistent index on the last row must follow their items.
// With 6 files and every == 2 the old ones are 1, 3, 5, 7, 9, 11, f00007 is chosen, 0, 2, 4, 6, 8,
// 10 are added and 1 goes, which leaves 11 rows.
void tst_FolderListModel::refreshKeepsSelection()
{
    QFETCH(int, files);
    QFETCH(int, every);
    // Padded to five digits, so that name order is number order and the expected list can be built
    // by counting. The longest case reaches 39999, which still fits.
    const auto name = [](int i) {
        return QStringLiteral("f%1.txt").arg(i, 5, 10, QLatin1Char('0'));
    };
    // Old files: 1, 3, 5, ... (or, with every == 1, files.. 2 * files - 1, after all new).
    QStringList old;
    QStringList all;
    for (int i = 0; i < files; ++i) {
        const int number = every == 2 ? 2 * i + 1 : files + i;
        old << name(number);
        m_fixture->makeFile(QStringLiteral("c/dir/") + name(number));
    }
    QSignalSpy filled(m_model.get(), &FolderListModel::filled);
    m_model->setFolder(folderOf(QStringLiteral("C:\\dir")));
    QVERIFY(filled.wait(10000));
    QCOMPARE(names(), old);
    QItemSelectionModel selection(m_model.get());
    const QString chosen = old.at(old.size() / 2);
    selection.setCurrentIndex(m_model->index(m_model->rowOf(QFile::encodeName(chosen))),
                              QItemSelectionModel::ClearAndSelect);
    // A second item to follow besides the selected one: new rows go in above it, so its row number
    // must change while its name stays.
    const QPersistentModelIndex last = m_model->index(m_model->rowCount() - 1);

    for (int i = 0; i < files; ++i)
        m_fixture->makeFile(QStringLiteral("c/dir/") + name(every == 2 ? 2 * i : i));
    // And one old file goes.
    QVERIFY(QFile::remove(m_fixture->host(QStringLiteral("c/dir/") + old.first())));
    for (int i = 0; i < 2 * files; ++i)
        all << name(i);
    all.removeOne(old.first());
    // The model isn't told to watch the folder here, so the refresh is asked for. Its result
    // arrives later, hence the repeated comparison below.
    m_model->folder()->refresh();
    QTRY_COMPARE(names(), all);
    // The selection model stores persistent indexes. Had the model removed the chosen row and
    // inserted it again, the selection would be empty or on a neighbour.
    QCOMPARE(selection.currentIndex().data().toString(), chosen);
    QCOMPARE(selection.selectedIndexes().size(), 1);
    QCOMPARE(selection.selectedIndexes().first().data().toString(), chosen);
    QVERIFY(last.isValid());
    QCOMPARE(last.data().toString(), old.last());
}

void tst_FolderListModel::heldFillKeepsSelection_data()
{
    QTest::addColumn<bool>("sorted");
    QTest::newRow("sorted") << true;
    QTest::newRow("unsorted") << false;
}

// A row chosen while a big folder fills is still chosen, on the same item, once the batches
// held to the end (sorted as they came, some merged into runs on the way) are merged in.
void tst_FolderListModel::heldFillKeepsSelection()
{
    QFETCH(bool, sorted);
    constexpr int files = 60000;
    QStringList expected;
    // Multiplying by 7919 modulo 60000 gives each number from 0 to 59999 once, in a scattered
    // order: f0, f7919, f15838 and so on. Batches therefore overlap in name order and have to be
    // merged.
    for (int i = 0; i < files; ++i) {
        const QString name = QStringLiteral("f%1").arg((i * 7919) % files);
        m_fixture->makeFile(QStringLiteral("c/dir/") + name);
        expected << name;
    }
    m_model->setSorted(sorted);
    QItemSelectionModel selection(m_model.get());
    QPersistentModelIndex chosen;
    QString chosenName;
    // Picks the middle row of the first rows that appear, once only, so that later batches can
    // land on both sides of it. The name is kept apart from the index, to tell afterwards whether
    // the index still points at the same item.
    connect(
        m_model.get(), &QAbstractItemModel::rowsInserted, this,
        [&] {
            chosen = m_model->index(m_model->rowCount() / 2);
            chosenName = chosen.data().toString();
            selection.setCurrentIndex(chosen, QItemSelectionModel::ClearAndSelect);
        },
        Qt::SingleShotConnection);
    QSignalSpy filled(m_model.get(), &FolderListModel::filled);
    m_model->setFolder(folderOf(QStringLiteral("C:\\dir")));
    QVERIFY(filled.wait(20000));
    QCOMPARE(m_model->rowCount(), files);
    const int row = chosen.row();
    QVERIFY(!chosenName.isEmpty());
    QCOMPARE(chosen.data().toString(), chosenName);
    QCOMPARE(selection.currentIndex().data().toString(), chosenName);
    QCOMPARE(selection.selectedIndexes().size(), 1);
    QCOMPARE(selection.selectedIndexes().first().data().toString(), chosenName);
    // When sorted, the chosen row's final number can be foretold as well. Unsorted, only its item
    // is known, and that has been checked above.
    if (sorted) {
        std::sort(expected.begin(), expected.end(), controls::nameLess);
        QCOMPARE(names(), expected);
        QCOMPARE(row, expected.indexOf(chosenName));
    }
}

// Changes the folder while a fill is under way. Nothing of the first folder may arrive after that:
// `filled` must be told for the small folder, whose one file is the only row.
void tst_FolderListModel::staleFillIsDropped()
{
    for (int i = 0; i < 3000; ++i)
        m_fixture->makeFile(QStringLiteral("c/big/%1").arg(i));
    m_fixture->makeFile(QStringLiteral("c/small/only.txt"));
    const auto big = folderOf(QStringLiteral("C:\\big"));
    const auto small = folderOf(QStringLiteral("C:\\small"));
    QSignalSpy filled(m_model.get(), &FolderListModel::filled);
    m_model->setFolder(big);
    // The user leaves the big folder just as its first batch has gone to be merged: the
    // model heard the batch before this later connection, so the merge is under way.
    bool left = false;
    // Slots connected directly run in the order of their connection, so this one must be connected
    // after setFolder(big), when the model's own is already in place.
    connect(
        big.get(), &shell::Folder::childrenAdded, m_model.get(),
        [&] {
            left = true;
            m_model->setFolder(small);
        },
        Qt::SingleShotConnection);
    QTRY_VERIFY_WITH_TIMEOUT(left, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(filled.count(), 1, 10000);
    QCOMPARE(m_model->folder(), small);
    QCOMPARE(names(), QStringList{"only.txt"});
}

// Renames through applyRename() alone, with no change on disk: the old id says which row, the item
// says what it becomes. "a" turned into "zz" goes from row 0 to row 2, and the persistent index
// must go along, so the row has to be moved rather than removed and inserted.
void tst_FolderListModel::renameMovesRow()
{
    for (const char* name : {"a", "m", "z"})
        m_fixture->makeFile(QStringLiteral("c/dir/") + QLatin1String(name));
    QSignalSpy filled(m_model.get(), &FolderListModel::filled);
    m_model->setFolder(folderOf(QStringLiteral("C:\\dir")));
    QVERIFY(filled.wait(10000));
    const QPersistentModelIndex first = m_model->index(0);
    shell::ChildItem renamed = m_model->item(0);
    renamed.setId("zz");
    renamed.setName(QStringLiteral("zz"));
    m_model->applyRename("a", renamed);
    QCOMPARE(names(), (QStringList{"m", "z", "zz"}));
    QCOMPARE(first.row(), 2);
}

// The model says so; reporting it is the component's part.
void tst_FolderListModel::unwatchableFolderIsSignalled()
{
    m_fixture->makeFile(QStringLiteral("c/dir/a"));
    // With no watches allowed, the folder can't get one. The limit is set before the model is
    // asked to watch, and the signal must carry a text saying why.
    shell::Namespace::instance().setWatchLimit(0);
    QSignalSpy unwatchable(m_model.get(), &FolderListModel::watchUnavailable);
    m_model->setWatching(true);
    m_model->setFolder(folderOf(QStringLiteral("C:\\dir")));
    QTRY_COMPARE(unwatchable.count(), 1);
    QVERIFY(!unwatchable.first().first().toString().isEmpty());
}

namespace {

// Sets the access and the modification time to the same whole second. A failed QCOMPARE in a
// helper returns from the helper only: the test is marked as failed but its next line still runs.
void setTime(const ShellFixture& fixture, const QString& relative, int seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(fixture.host(relative)).constData(), times, 0),
             0);
}

// A file of `size` bytes last changed `seconds` after the epoch.
void makeFileOf(const ShellFixture& fixture, const QString& relative, int size, int seconds)
{
    fixture.makeFile(relative);
    QFile file(fixture.host(relative));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
    file.close();
    setTime(fixture, relative, seconds);
}

} // namespace

void tst_FolderListModel::sortsByColumn_data()
{
    using controls::RowOrder;
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QStringList>("expected");
    // Folders come first in either direction; names differ in case and digits only; two
    // files have one size, two one time: ties go by name, backwards when descending.
    QTest::newRow("name") << int(RowOrder::Name) << false
                          << QStringList{"alpha dir", "Zeta",    "a.txt",
                                         "B2.txt",    "b10.txt", "c.png"};
    QTest::newRow("name descending")
        << int(RowOrder::Name) << true
        << QStringList{"Zeta", "alpha dir", "c.png", "b10.txt", "B2.txt", "a.txt"};
    // a.txt has 5 bytes, B2.txt and b10.txt 30 each, c.png 100. The two folders go by name, as
    // they have no size to sort by.
    QTest::newRow("size") << int(RowOrder::Size) << false
                          << QStringList{"alpha dir", "Zeta",    "a.txt",
                                         "B2.txt",    "b10.txt", "c.png"};
    QTest::newRow("size descending")
        << int(RowOrder::Size) << true
        << QStringList{"Zeta", "alpha dir", "c.png", "b10.txt", "B2.txt", "a.txt"};
    // Here the folders have an order of their own: Zeta is from 4000, alpha dir from 5000. Of the
    // files, B2.txt and b10.txt share 1000, c.png has 2000 and a.txt 3000.
    QTest::newRow("date") << int(RowOrder::Date) << false
                          << QStringList{"Zeta",    "alpha dir", "B2.txt",
                                         "b10.txt", "c.png",     "a.txt"};
    QTest::newRow("date descending")
        << int(RowOrder::Date) << true
        << QStringList{"alpha dir", "Zeta", "a.txt", "c.png", "b10.txt", "B2.txt"};
    // "plain text document" before "PNG image".
    QTest::newRow("type") << int(RowOrder::Type) << false
                          << QStringList{"alpha dir", "Zeta",    "a.txt",
                                         "B2.txt",    "b10.txt", "c.png"};
    QTest::newRow("type descending")
        << int(RowOrder::Type) << true
        << QStringList{"Zeta", "alpha dir", "c.png", "b10.txt", "B2.txt", "a.txt"};
}

// The same order whether the rows are sorted again once filled or filled in it.
void tst_FolderListModel::sortsByColumn()
{
    QFETCH(int, column);
    QFETCH(bool, descending);
    QFETCH(QStringList, expected);
    m_fixture->makeDir(QStringLiteral("c/dir/Zeta"));
    m_fixture->makeDir(QStringLiteral("c/dir/alpha dir"));
    setTime(*m_fixture, QStringLiteral("c/dir/Zeta"), 4000);
    setTime(*m_fixture, QStringLiteral("c/dir/alpha dir"), 5000);
    makeFileOf(*m_fixture, QStringLiteral("c/dir/b10.txt"), 30, 1000);
    makeFileOf(*m_fixture, QStringLiteral("c/dir/B2.txt"), 30, 1000);
    makeFileOf(*m_fixture, QStringLiteral("c/dir/a.txt"), 5, 3000);
    makeFileOf(*m_fixture, QStringLiteral("c/dir/c.png"), 100, 2000);
    const controls::RowOrder order(controls::RowOrder::Column(column),
                                   descending ? Qt::DescendingOrder : Qt::AscendingOrder, true);

    QSignalSpy filled(m_model.get(), &FolderListModel::filled);
    m_model->setFolder(folderOf(QStringLiteral("C:\\dir")));
    QVERIFY(filled.wait(10000));
    // Set after the fill, so rows already shown have to be sorted again.
    m_model->setOrder(order);
    QTRY_COMPARE(names(), expected);

    // A second model gets the order before its folder, so its rows must come in sorted as they are
    // filled. It is declared before its tester, which is thus destroyed first.
    FolderListModel inOrder;
    QAbstractItemModelTester tester(&inOrder,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    inOrder.setOrder(order);
    QSignalSpy inOrderFilled(&inOrder, &FolderListModel::filled);
    inOrder.setFolder(folderOf(QStringLiteral("C:\\dir")));
    QVERIFY(inOrderFilled.count() == 1 || inOrderFilled.wait(10000));
    QStringList shown;
    for (int row = 0; row < inOrder.rowCount(); ++row)
        shown << inOrder.item(row).name().toString();
    QCOMPARE(shown, expected);
}

// A new order over a long list is one layout change, the selection on the same item.
void tst_FolderListModel::resortKeepsSelection()
{
    constexpr int files = 30000;
    for (int i = 0; i < files; ++i)
        m_fixture->makeFile(QStringLiteral("c/dir/f%1").arg(i));
    QSignalSpy filled(m_model.get(), &FolderListModel::filled);
    m_model->setFolder(folderOf(QStringLiteral("C:\\dir")));
    QVERIFY(filled.wait(20000));
    QItemSelectionModel selection(m_model.get());
    const QString chosen = QStringLiteral("f12345");
    selection.setCurrentIndex(m_model->index(m_model->rowOf(QFile::encodeName(chosen))),
                              QItemSelectionModel::ClearAndSelect);
    QSignalSpy layouts(m_model.get(), &QAbstractItemModel::layoutChanged);
    QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(m_model.get(), &QAbstractItemModel::rowsRemoved);
    m_model->setOrder({controls::RowOrder::Name, Qt::DescendingOrder, true});
    QVERIFY(layouts.wait(20000));
    QCOMPARE(layouts.count(), 1);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(removed.count(), 0);
    // Digits compare as numbers: f29999 comes first when descending, where a comparison by
    // characters would put f9999 there.
    QCOMPARE(m_model->item(0).name().toString(), QStringLiteral("f29999"));
    QCOMPARE(selection.currentIndex().data().toString(), chosen);
    QCOMPARE(selection.selectedIndexes().size(), 1);
    QCOMPARE(selection.selectedIndexes().first().data().toString(), chosen);
    QCOMPARE(selection.currentIndex().row(), m_model->rowOf(QFile::encodeName(chosen)));
}

// A new order that leaves the last row where it was still moves the others.
void tst_FolderListModel::resortKeepingTheLastRow()
{
    makeFileOf(*m_fixture, QStringLiteral("c/dir/a"), 5, 1000);
    makeFileOf(*m_fixture, QStringLiteral("c/dir/b"), 1, 1000);
    makeFileOf(*m_fixture, QStringLiteral("c/dir/c"), 9, 1000);
    QSignalSpy filled(m_model.get(), &FolderListModel::filled);
    m_model->setFolder(folderOf(QStringLiteral("C:\\dir")));
    QVERIFY(filled.wait(10000));
    QSignalSpy applied(m_model.get(), &FolderListModel::orderApplied);
    m_model->setOrder({controls::RowOrder::Size, Qt::AscendingOrder, true});
    QVERIFY(applied.wait(10000));
    QCOMPARE(names(), (QStringList{"b", "a", "c"}));
}

// Sorted by size, a file added, one removed and one grown go where their sizes say.
void tst_FolderListModel::sortedBySizeFollowsRefresh()
{
    makeFileOf(*m_fixture, QStringLiteral("c/dir/small"), 1, 1000);
    makeFileOf(*m_fixture, QStringLiteral("c/dir/middle"), 10, 1000);
    makeFileOf(*m_fixture, QStringLiteral("c/dir/large"), 100, 1000);
    makeFileOf(*m_fixture, QStringLiteral("c/dir/gone"), 50, 1000);
    m_model->setOrder({controls::RowOrder::Size, Qt::AscendingOrder, true});
    QSignalSpy filled(m_model.get(), &FolderListModel::filled);
    m_model->setFolder(folderOf(QStringLiteral("C:\\dir")));
    QVERIFY(filled.count() == 1 || filled.wait(10000));
    // Sizes 1, 10, 50 and 100. After the changes below they are 10 (middle), 20 (new), 100 (large)
    // and 1000 (small), so small goes from the first row to the last.
    QCOMPARE(names(), (QStringList{"small", "middle", "gone", "large"}));

    makeFileOf(*m_fixture, QStringLiteral("c/dir/new"), 20, 1000);
    QVERIFY(QFile::remove(m_fixture->host(QStringLiteral("c/dir/gone"))));
    // The name and the modification time stay the same and only the size grows, so the details
    // have to be asked for again besides the listing.
    makeFileOf(*m_fixture, QStringLiteral("c/dir/small"), 1000, 1000);
    m_model->folder()->refresh();
    m_model->refreshDetails();
    QTRY_COMPARE(names(), (QStringList{"middle", "new", "large", "small"}));
    QCOMPARE(m_model->item(3).size(), 1000);
}

// A listing that fails after its first rows were shown (the folder is deleted while it is
// read) leaves no row of it behind, and says why.
void tst_FolderListModel::failedListingLeavesNoRows()
{
    // Enough files that the listing isn't over with the first batch, so deleting the folder hits
    // it half way.
    for (int i = 0; i < 3000; ++i)
        m_fixture->makeFile(QStringLiteral("c/doomed/%1").arg(i));
    const auto folder = folderOf(QStringLiteral("C:\\doomed"));
    // The hook co-owns the semaphores: the worker may still be in it when the test returns.
    struct Pause {
        QSemaphore firstBatch;
        QSemaphore resume;
    };
    const auto pause = std::make_shared<Pause>();
    // Stops the worker after its first batch: it releases `firstBatch` to say it is there, then
    // waits on `resume`. In between, the test can see the first rows and delete the folder with no
    // race against the reading.
    shell::Namespace::instance().setFirstBatchHook([pause] {
        pause->firstBatch.release();
        pause->resume.acquire();
    });
    QSignalSpy failed(m_model.get(), &FolderListModel::listingFailed);
    m_model->setFolder(folder);
    QVERIFY(pause->firstBatch.tryAcquire(1, 5000));
    QTRY_VERIFY(m_model->rowCount() > 0);
    // The outcome is kept and checked only after `resume` is released, so that a failed removal
    // doesn't end the test with the worker still waiting.
    const bool removed = QDir(m_fixture->host(QStringLiteral("c/doomed"))).removeRecursively();
    pause->resume.release();
    shell::Namespace::instance().setFirstBatchHook({});
    QVERIFY(removed);
    QVERIFY(failed.wait());
    QVERIFY2(failed.first().first().toString().contains("deleted while it was being read"),
             qPrintable(failed.first().first().toString()));
    // The first rows were already shown, so the model has to take them back; this may happen after
    // the failure is told.
    QTRY_COMPARE(m_model->rowCount(), 0);
}

void tst_FolderListModel::showsColumnTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("expected");
    // Expected texts are built with the same locale and MIME database as the running system has,
    // so the test doesn't depend on its language. The time is 31536000 seconds, the start of 1971
    // in UTC, shown in local time; 1536 bytes are one and a half units of 1024.
    const QMimeDatabase types;
    const QLocale locale;
    const QString time = locale.toString(QDateTime::fromSecsSinceEpoch(86400 * 365).toLocalTime(),
                                         QLocale::ShortFormat);
    QTest::newRow("name") << "notes.TXT" << int(FolderListModel::NameColumn) << "notes.TXT";
    QTest::newRow("size in the desktop's units")
        << "notes.TXT" << int(FolderListModel::SizeColumn) << locale.formattedDataSize(1536);
    QTest::newRow("type by name, whatever the case")
        << "notes.TXT" << int(FolderListModel::TypeColumn)
        << types.mimeTypeForName(QStringLiteral("text/plain")).comment();
    QTest::newRow("time in the user's locale")
        << "notes.TXT" << int(FolderListModel::DateColumn) << time;
    // By name, not by content: the bytes are text, the name says image.
    QTest::newRow("type by name, not by content")
        << "photo.png" << int(FolderListModel::TypeColumn)
        << types.mimeTypeForName(QStringLiteral("image/png")).comment();
    QTest::newRow("a folder has no size") << "folder" << int(FolderListModel::SizeColumn) << "";
    QTest::newRow("a folder's type")
        << "folder" << int(FolderListModel::TypeColumn)
        << types.mimeTypeForName(QStringLiteral("inode/directory")).comment();
    QTest::newRow("a folder's time") << "folder" << int(FolderListModel::DateColumn) << time;
    // By the inode's type, whatever the name says.
    QTest::newRow("a pipe's type") << "pipe.txt" << int(FolderListModel::TypeColumn)
                                   << types.mimeTypeForName(QStringLiteral("inode/fifo")).comment();
}

void tst_FolderListModel::showsColumnTexts()
{
    QFETCH(QString, name);
    QFETCH(int, column);
    QFETCH(QString, expected);
    makeFileOf(*m_fixture, QStringLiteral("c/dir/notes.TXT"), 1536, 86400 * 365);
    makeFileOf(*m_fixture, QStringLiteral("c/dir/photo.png"), 1536, 86400 * 365);
    m_fixture->makeDir(QStringLiteral("c/dir/folder"));
    // Set last, since making anything inside the folder would change its time.
    setTime(*m_fixture, QStringLiteral("c/dir/folder"), 86400 * 365);
    // A named pipe with a .txt ending, so that a type taken from the name alone would come out as
    // plain text. Opening a pipe to look at its content could also block, with no writer at the
    // other end.
    QCOMPARE(
        ::mkfifo(QFile::encodeName(m_fixture->host(QStringLiteral("c/dir/pipe.txt"))).constData(),
                 0644),
        0);
    m_model->setDetailsColumns(true);
    QSignalSpy filled(m_model.get(), &FolderListModel::filled);
    m_model->setFolder(folderOf(QStringLiteral("C:\\dir")));
    QVERIFY(filled.count() == 1 || filled.wait(10000));
    QCOMPARE(m_model->columnCount(), int(FolderListModel::DetailsColumns));
    // rowOf() takes the file name in its encoded bytes, not the text shown. A negative row means
    // the name isn't listed.
    const int row = m_model->rowOf(QFile::encodeName(name));
    QVERIFY(row >= 0);
    // The details of the rows shown are read on a worker, then told.
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    m_model->readDetails(0, m_model->rowCount() - 1);
    QTRY_VERIFY(m_model->item(row).hasDetails());
    // `expected` is for one column, but the details of all rows are read, so the folder and the
    // pipe go through the same reading as the files.
    QTRY_COMPARE(m_model->index(row, column).data().toString(), expected);
    QTRY_VERIFY(changed.count() >= 1);
    QCOMPARE(m_model->headerData(column, Qt::Horizontal).toString(),
             (QStringList{"Name", "Size", "Type", "Date Modified"}.at(column)));
}

void tst_FolderListModel::stuckDetailsLeaveThePaintingPoolFree()
{
    // The toolkit's painting waits on the global pool, which a tight thread budget bounds to
    // a thread or two: a details read stuck on a drive that does not answer must not take
    // that thread.
    fixture::FaultMount mount(QFile::encodeName(m_fixture->host(QStringLiteral("c/hung"))));
    // The mount may not be possible on the machine that runs the tests; then the test is skipped
    // with the reason rather than failed.
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    // Written into the directory behind the mount, from where it shows up as c/hung/a.txt.
    QFile file(QFile::decodeName(mount.backing()) + QStringLiteral("/a.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    m_model->setDetailsColumns(true);
    QSignalSpy filled(m_model.get(), &FolderListModel::filled);
    m_model->setFolder(folderOf(QStringLiteral("C:\\hung")));
    QVERIFY(filled.count() == 1 || filled.wait(10000));
    QCOMPARE(names(), QStringList{"a.txt"});
    // Asked for only after the fill, so that the listing itself gets through and just the later
    // read of details is caught.
    const QByteArray held = mount.hang("getattr", "/a.txt");
    QVERIFY(!held.isEmpty());
    QThreadPool* painting = QThreadPool::globalInstance();
    const int bound = painting->maxThreadCount();
    // With a single thread in the pool, a details read that ran there would hold it, and the job
    // started below would never get its turn.
    painting->setMaxThreadCount(1);
    // Runs on each way out, a failed check included: it lets the held read go and gives the pool
    // its old size back. Declared after the mount, it runs before the mount is destroyed.
    const auto restore = qScopeGuard([&] {
        mount.releaseAll();
        painting->setMaxThreadCount(bound);
    });
    m_model->readDetails(0, 0);
    // The read must be known to be stuck before the job is started. Otherwise the job could run
    // first and prove nothing.
    QTRY_VERIFY(mount.held(held) > 0);
    std::atomic<bool> ran{false};
    painting->start([&ran] { ran = true; });
    QTRY_VERIFY(ran);
    // Once let go, the read must still finish and deliver its details: being stuck for a while
    // doesn't lose them. The guard's second call comes after this.
    mount.releaseAll();
    QTRY_VERIFY(m_model->item(0).hasDetails());
}

QTEST_MAIN(tst_FolderListModel)
#include "tst_folderlistmodel.moc"
