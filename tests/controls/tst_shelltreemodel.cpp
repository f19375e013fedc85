#include "RevealPath.h"
#include "ViewHelpers.h"
#include <models/ShellTreeModel.h>

#include <shell/Namespace.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <unistd.h>

using controls::ShellTreeModel;

class tst_ShellTreeModel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void desktopIsTheOneTopLevelNode();
    void folderListedElsewhereKeepsItsOrder();
    void listsFoldersInOrder_data();
    void listsFoldersInOrder();
    void arrowsSettle();
    void unreadableFolderSaysWhy();
    void unreadableFolderIsMarkedBeforeItIsChosen();
    void arrowsInSightFollowTheHost();
    void watchedFolderFollowsDisk_data();
    void watchedFolderFollowsDisk();
    void refreshKeepsSelection_data();
    void becomingFolderKeepsNamespaceOrder();
    void mixedChangeRepaintsItsRows();
    void refreshKeepsSelection();
    void hostBytesReadWrittenOut();

private:
    // The listed node of a parsing name, each node on the way fetched.
    QModelIndex expandPath(const QString& parsingName)
    {
        const auto fetch = [this](const QModelIndex& index) {
            if (m_model->canFetchMore(index))
                m_model->fetchMore(index);
        };
        const QModelIndex index = revealPath(*m_model, parsingName, fetch);
        [&] { QVERIFY2(index.isValid(), qPrintable(parsingName)); }();
        if (!index.isValid())
            return {};
        fetch(index);
        [&] { QTRY_VERIFY(m_model->isListed(index)); }();
        return m_model->isListed(index) ? index : QModelIndex();
    }
    static bool settled(const QModelIndex& index)
    {
        return shell::Attributes::fromInt(index.data(ShellTreeModel::AttributesRole).toUInt())
            .testFlag(shell::Attribute::SubfoldersSettled);
    }
    QStringList childNames(const QModelIndex& parent) const
    {
        QStringList names;
        for (int row = 0; row < m_model->rowCount(parent); ++row)
            names << m_model->index(row, 0, parent).data().toString();
        return names;
    }

    // The order of these members matters: they are destroyed from last to first, so the tester
    // goes before the model it observes, and the model before the fixture.
    std::unique_ptr<ShellFixture> m_fixture;
    std::unique_ptr<ShellTreeModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void tst_ShellTreeModel::init()
{
    m_fixture = std::make_unique<ShellFixture>();
    m_model = std::make_unique<ShellTreeModel>();
    // Attached before the root is set, so that the signals of the first root change are checked
    // for consistency as well.
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_model->setWatching(true);
    m_model->setRoot(shell::Namespace::desktop());
}

void tst_ShellTreeModel::cleanup()
{
    m_tester.reset();
    m_model.reset();
    m_fixture.reset();
}

// The model has a single top-level row, the desktop, and everything else hangs below it. The plain
// file notes.txt must not show up, and the folder made on disk comes after the four fixed entries.
void tst_ShellTreeModel::desktopIsTheOneTopLevelNode()
{
    m_fixture->makeDir(QStringLiteral("desktop/Projects"));
    m_fixture->makeFile(QStringLiteral("desktop/notes.txt"));
    QCOMPARE(m_model->rowCount(), 1);
    const QModelIndex desktop =
        expandPath(QStringLiteral("::{6D8A1C3E-52B4-4F0A-9C7E-3B1F0D2A4E01}"));
    QVERIFY(desktop.isValid());
    QVERIFY(!desktop.parent().isValid());
    QCOMPARE(childNames(desktop),
             (QStringList{"home", "Computer", "Network", "Samples", "Projects"}));
}

// A folder another view has listed is taken over on the next turn of the loop; the checks
// of its subfolders that land before then must not put the children they name first.
void tst_ShellTreeModel::folderListedElsewhereKeepsItsOrder()
{
    m_fixture->makeDir(QStringLiteral("desktop/Projects/inner"));
    m_fixture->makeDir(QStringLiteral("home/inner"));
    m_fixture->makeDir(QStringLiteral("samples/inner"));
    const QStringList expected{"home", "Computer", "Network", "Samples", "Projects"};
    // The check's reports and the take-over race: a few rounds give the reports their turn.
    for (int round = 0; round < 10; ++round) {
        // The tester and the model of the previous round go before the namespace is renewed, in
        // the order cleanup uses.
        m_tester.reset();
        m_model.reset();
        m_fixture->renewNamespace();
        auto& space = shell::Namespace::instance();
        const auto desktop = space.folder(shell::Namespace::desktop());
        // The spy has to exist before populate is called, or a listing that finishes early would
        // be missed and the wait would time out.
        QSignalSpy listed(desktop.get(), &shell::Folder::listed);
        desktop->settleSubfolders();
        desktop->populate();
        QVERIFY(listed.wait());
        // A local model without a tester, since a tester may fetch nodes by itself and change the
        // timing this test depends on. It ends with the round, before the next renewal.
        ShellTreeModel model;
        model.setRoot(shell::Namespace::desktop());
        const QModelIndex top = model.index(0, 0);
        model.fetchMore(top);
        QTRY_VERIFY(model.isListed(top));
        QStringList names;
        for (int row = 0; row < model.rowCount(top); ++row)
            names << model.index(row, 0, top).data().toString();
        QCOMPARE(names, expected);
    }
}

void tst_ShellTreeModel::listsFoldersInOrder_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("none") << QStringList{} << QStringList{};
    // Digits compare by value: 9 comes before 10, where a comparison character by character would
    // put disk10 ahead of disk9.
    QTest::newRow("numeric") << QStringList{"disk10", "disk9", "Disk1"}
                             << QStringList{"Disk1", "disk9", "disk10"};
    QTest::newRow("hidden left out") << QStringList{".cache", "b", "a"} << QStringList{"a", "b"};
}

void tst_ShellTreeModel::listsFoldersInOrder()
{
    QFETCH(QStringList, folders);
    QFETCH(QStringList, expected);
    m_fixture->makeDir(QStringLiteral("c/top"));
    // The file is there in each row, so the "none" row also shows that a folder holding only a
    // file lists no children.
    m_fixture->makeFile(QStringLiteral("c/top/file.txt"));
    for (const QString& folder : folders)
        m_fixture->makeDir(QStringLiteral("c/top/") + folder);
    const QModelIndex top = expandPath(QStringLiteral("C:\\top"));
    QCOMPARE(childNames(top), expected);
}

void tst_ShellTreeModel::arrowsSettle()
{
    m_fixture->makeDir(QStringLiteral("c/top/full/inner"));
    m_fixture->makeDir(QStringLiteral("c/top/empty"));
    m_fixture->makeFile(QStringLiteral("c/top/filesonly/a.txt"));
    // Created before anything is expanded, because the signal for the folder may be sent while the
    // drive is still being opened.
    QSignalSpy settled(m_model.get(), &ShellTreeModel::subfoldersSettled);
    const QModelIndex c = expandPath(QStringLiteral("C:\\"));
    QVERIFY(c.isValid());
    // Taken by position, so this relies on no other folder of the drive sorting before it.
    const QModelIndex top = m_model->index(0, 0, c);
    // The model tester may have listed it already, in which case the signal has been said.
    if (m_model->canFetchMore(top))
        m_model->fetchMore(top);
    const auto allSettled = [&] {
        for (int row = 0; row < m_model->rowCount(top); ++row) {
            const auto attributes = shell::Attributes::fromInt(
                m_model->index(row, 0, top).data(ShellTreeModel::AttributesRole).toUInt());
            if (!attributes.testFlag(shell::Attribute::SubfoldersSettled))
                return false;
        }
        // With no rows yet the loop above finds nothing unsettled, so the listing itself must also
        // be finished before the answer counts.
        return m_model->isListed(top);
    };
    QTRY_VERIFY(allSettled());
    QTRY_VERIFY(std::any_of(settled.cbegin(), settled.cend(), [&](const QList<QVariant>& args) {
        return args.first().toModelIndex() == top;
    }));
    QCOMPARE(childNames(top), (QStringList{"empty", "filesonly", "full"}));
    // Rows follow the order just compared: 0 is "empty", 1 is "filesonly", 2 is "full". Files
    // alone give no arrow; only a subfolder does.
    QCOMPARE(m_model->hasChildren(m_model->index(0, 0, top)), false);
    QCOMPARE(m_model->hasChildren(m_model->index(1, 0, top)), false);
    QCOMPARE(m_model->hasChildren(m_model->index(2, 0, top)), true);
}

void tst_ShellTreeModel::unreadableFolderSaysWhy()
{
    // E: is a CD drive without a disc: its node exists, its listing cannot.
    auto& space = shell::Namespace::instance();
    const shell::ItemIdList drive = space.waitForItem(QStringLiteral("E:\\"));
    // The drive's parent is opened through its parsing name, so the test does not have to spell
    // out the identifier of that virtual folder.
    const QModelIndex computer =
        expandPath(space.displayName(drive.parent(), shell::DisplayNameFlag::ForParsing));
    QVERIFY(computer.isValid());
    QModelIndex e;
    // The macro evaluates its expression again on each poll, so the assignment inside it leaves in
    // e the index from the successful try.
    QTRY_VERIFY((e = m_model->indexOf(drive)).isValid());
    // The error belongs to an attempted listing: it is empty until fetchMore is called, and is
    // filled in afterwards.
    QVERIFY(m_model->data(e, ShellTreeModel::ErrorRole).toString().isEmpty());
    m_model->fetchMore(e);
    QTRY_VERIFY(!e.data(ShellTreeModel::ErrorRole).toString().isEmpty());
    QCOMPARE(e.data(Qt::ToolTipRole), e.data(ShellTreeModel::ErrorRole));
    QVERIFY(!m_model->hasChildren(e));
    QVERIFY(!e.data(Qt::DecorationRole).isNull());
    QVERIFY(e.data(Qt::ForegroundRole).isValid());
}

// A folder the user may not open is marked before it is chosen: grey, with the emblem and a
// tool tip that says why. Root opens any folder, so this runs without that power.
void tst_ShellTreeModel::unreadableFolderIsMarkedBeforeItIsChosen()
{
    m_fixture->makeDir(QStringLiteral("c/top/locked/inner"));
    m_fixture->makeDir(QStringLiteral("c/top/open"));
    QCOMPARE(::chmod(QFile::encodeName(m_fixture->host(QStringLiteral("c/top/locked"))), 0), 0);
    fixture::PermissionsEnforced enforced;
    QVERIFY2(enforced.isActive(), "the capabilities to read any directory cannot be dropped");
    m_tester.reset();
    m_model.reset();
    m_fixture->renewNamespace();
    m_model = std::make_unique<ShellTreeModel>();
    m_model->setRoot(shell::Namespace::desktop());
    const QModelIndex top = expandPath(QStringLiteral("C:\\top"));
    QVERIFY(top.isValid());
    QCOMPARE(childNames(top), (QStringList{"locked", "open"}));
    const QModelIndex locked = m_model->index(0, 0, top);
    const QModelIndex open = m_model->index(1, 0, top);
    QTRY_VERIFY(settled(locked) && settled(open));
    // The model tester lists every node with an arrow, the settling's first hint too: it
    // comes once the arrows are settled, as a node that was tried and failed is marked too.
    QVERIFY(m_model->canFetchMore(locked));
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(!m_model->hasChildren(locked));
    QVERIFY(locked.data(Qt::ForegroundRole).isValid());
    QCOMPARE(locked.data(Qt::ToolTipRole).toString(),
             QStringLiteral("Cannot open \"C:\\top\\locked\": access is denied"));
    QVERIFY(!locked.data(Qt::DecorationRole).isNull());
    for (const int role : {int(Qt::ForegroundRole), int(Qt::ToolTipRole), int(Qt::DecorationRole)})
        QVERIFY2(open.data(role).isNull(), qPrintable(QString::number(role)));
}

// A collapsed folder in sight follows the host's subfolders through its parent's check,
// without being listed, and the view is told to ask again; one no longer in sight is not
// watched. The model tester lists every node with an arrow, the settling's first hint too:
// it comes once the arrows are settled, and sees the new ones come.
void tst_ShellTreeModel::arrowsInSightFollowTheHost()
{
    m_fixture->makeDir(QStringLiteral("c/top/beta"));
    m_fixture->makeDir(QStringLiteral("c/top/gamma"));
    m_tester.reset();
    const QModelIndex top = expandPath(QStringLiteral("C:\\top"));
    QVERIFY(top.isValid());
    const QModelIndex beta = m_model->index(0, 0, top);
    const QModelIndex gamma = m_model->index(1, 0, top);
    QTRY_VERIFY(settled(beta) && settled(gamma));
    QVERIFY(!m_model->hasChildren(beta) && !m_model->hasChildren(gamma));
    QVERIFY(m_model->canFetchMore(beta) && m_model->canFetchMore(gamma)); // not listed
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_model->setNodesInSight({beta, gamma});
    m_model->setNodesInSight({beta});
    QSignalSpy layout(m_model.get(), &QAbstractItemModel::layoutChanged);
    QVERIFY(QDir().mkdir(m_fixture->host(QStringLiteral("c/top/beta/newsub"))));
    QVERIFY(QDir().mkdir(m_fixture->host(QStringLiteral("c/top/gamma/newsub"))));
    QTRY_VERIFY(m_model->hasChildren(beta));
    QVERIFY(std::any_of(layout.cbegin(), layout.cend(), [&](const QList<QVariant>& args) {
        return args.first().value<QList<QPersistentModelIndex>>().contains(top);
    }));
    QVERIFY(!QTest::qWaitFor([&] { return m_model->hasChildren(gamma); }, 700));
}

void tst_ShellTreeModel::watchedFolderFollowsDisk_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("created") << "create" << QStringList{"a", "b", "c"};
    QTest::newRow("renamed") << "rename" << QStringList{"a", "z"};
    QTest::newRow("deleted") << "delete" << QStringList{"a"};
}

void tst_ShellTreeModel::watchedFolderFollowsDisk()
{
    QFETCH(QString, change);
    QFETCH(QStringList, expected);
    m_fixture->makeDir(QStringLiteral("c/w/a"));
    m_fixture->makeDir(QStringLiteral("c/w/b"));
    const QModelIndex w = expandPath(QStringLiteral("C:\\w"));
    // Waits for the first listing to be complete before touching the disk, so that what follows is
    // a change to a listed folder and not part of its first reading.
    QTRY_COMPARE(childNames(w), (QStringList{"a", "b"}));
    // Must survive the change: a model that reset itself or replaced all the rows would show the
    // right names and still lose this index.
    const QPersistentModelIndex a = m_model->index(0, 0, w);
    if (change == QLatin1String("create"))
        m_fixture->makeDir(QStringLiteral("c/w/c"));
    else if (change == QLatin1String("rename"))
        QVERIFY(QDir().rename(m_fixture->host(QStringLiteral("c/w/b")),
                              m_fixture->host(QStringLiteral("c/w/z"))));
    else
        QVERIFY(QDir().rmdir(m_fixture->host(QStringLiteral("c/w/b"))));
    // No refresh is requested here. The watching switched on in init has to bring the change in.
    QTRY_COMPARE(childNames(w), expected);
    QVERIFY(a.isValid());
    QCOMPARE(a.data().toString(), QStringLiteral("a"));
}

void tst_ShellTreeModel::refreshKeepsSelection_data()
{
    QTest::addColumn<int>("folders");
    // Every other name is new: each new folder is a run of its own. A few runs are inserted
    // as they are; many are appended and put in place by one layout change.
    QTest::newRow("new folders in a few places") << 6;
    QTest::newRow("new folders in many places") << 80;
}

void tst_ShellTreeModel::refreshKeepsSelection()
{
    QFETCH(int, folders);
    // Padded to three digits, so the names sort the same way as text and as numbers; the larger
    // case goes up to d159.
    const auto name = [](int i) { return QStringLiteral("d%1").arg(i, 3, 10, QLatin1Char('0')); };
    QStringList old;
    for (int i = 0; i < folders; ++i) {
        old << name(2 * i + 1);
        m_fixture->makeDir(QStringLiteral("c/w/") + old.last());
    }
    // With 6 folders the old names are d001, d003 up to d011 and the chosen one is old.at(3),
    // d007. The new even names push it from row 3 to row 7; with 80 folders, d081 moves from row
    // 40 to row 81.
    const QString chosen = old.at(old.size() / 2);
    m_fixture->makeDir(QStringLiteral("c/w/%1/inner").arg(chosen));
    const QModelIndex w = expandPath(QStringLiteral("C:\\w"));
    QTRY_COMPARE(childNames(w), old);
    QItemSelectionModel selection(m_model.get());
    const QModelIndex chosenIndex = m_model->index(int(old.indexOf(chosen)), 0, w);
    selection.setCurrentIndex(chosenIndex, QItemSelectionModel::ClearAndSelect);
    // A node below the chosen one keeps its place under it.
    m_model->fetchMore(chosenIndex);
    QTRY_COMPARE(m_model->rowCount(chosenIndex), 1);
    const QPersistentModelIndex inner = m_model->index(0, 0, chosenIndex);

    QStringList all;
    for (int i = 0; i < 2 * folders; ++i) {
        all << name(i);
        if (i % 2 == 0)
            m_fixture->makeDir(QStringLiteral("c/w/") + all.last());
    }
    auto& space = shell::Namespace::instance();
    space.folder(space.waitForItem(QStringLiteral("C:\\w")))->refresh();
    QTRY_COMPARE(childNames(w), all);
    // Asked through the selection model, which keeps persistent indexes; chosenIndex is a plain
    // one and still carries the row from before the refresh.
    QCOMPARE(selection.currentIndex().data().toString(), chosen);
    QCOMPARE(selection.selectedIndexes().size(), 1);
    QCOMPARE(selection.selectedIndexes().first().data().toString(), chosen);
    QVERIFY(inner.isValid());
    QCOMPARE(inner.data().toString(), QStringLiteral("inner"));
    QCOMPARE(inner.parent(), selection.currentIndex());
}

// A file of a virtual folder that becomes a folder takes its place in the folder's own order,
// not the last one.
void tst_ShellTreeModel::becomingFolderKeepsNamespaceOrder()
{
    for (int i = 0; i < 10; ++i) {
        m_fixture->makeDir(QStringLiteral("desktop/d%1").arg(i));
        m_fixture->makeFile(QStringLiteral("desktop/p%1").arg(i));
    }
    // Listed anew, with every child of the fixture.
    m_model->setRoot(shell::Namespace::desktop());
    const QModelIndex desktop = m_model->index(0, 0);
    m_model->fetchMore(desktop);
    QTRY_VERIFY(m_model->isListed(desktop));
    auto& space = shell::Namespace::instance();
    const auto folder = space.folder(shell::Namespace::desktop());
    // The expected order is read from the namespace folder itself, keeping only children that
    // count as folders, because the order in which the host lists them is not fixed by the test.
    const auto shownOrder = [&] {
        QStringList names;
        for (const shell::ChildItem& child : folder->children()) {
            if (child.matches(shell::ObjectType::Folders))
                names << child.name().toString();
        }
        return names;
    };
    // Four fixed entries and the ten d folders; the ten p files stay out.
    QTRY_COMPARE(childNames(desktop).size(), 14);
    QCOMPARE(childNames(desktop), shownOrder());
    // A file listed before the last folder becomes a folder.
    QString turned;
    bool folderAfter = false;
    // Walks the listing backwards, so a p file met after a d folder stands before it in the
    // listing. Later matches overwrite earlier ones: for d0, p0, p1, d1, p2 the walk skips p2,
    // sees d1, takes p1 and ends with p0.
    for (auto child = folder->children().crbegin(); child != folder->children().crend(); ++child) {
        const QString name = child->name().toString();
        folderAfter |= name.startsWith(QLatin1Char('d'));
        if (folderAfter && name.startsWith(QLatin1Char('p')))
            turned = name;
    }
    if (turned.isEmpty())
        QSKIP("the host lists every folder of the fixture before its files");
    QVERIFY(QFile::remove(m_fixture->host(QStringLiteral("desktop/") + turned)));
    m_fixture->makeDir(QStringLiteral("desktop/") + turned);
    folder->refresh();
    QTRY_VERIFY(childNames(desktop).contains(turned));
    QCOMPARE(childNames(desktop), shownOrder());
}

// One change that takes some children out of the tree and changes others repaints the rows
// those others stand in once the first are gone.
void tst_ShellTreeModel::mixedChangeRepaintsItsRows()
{
    const auto name = [](int i) { return QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0')); };
    // Unwatched, so that the whole change comes in one refresh.
    m_model->setWatching(false);
    m_model->setRoot(shell::Namespace::desktop());
    m_fixture->makeDir(QStringLiteral("c/target"));
    m_fixture->makeDir(QStringLiteral("c/m"));
    const auto host = [&](int i) { return m_fixture->host(QStringLiteral("c/m/") + name(i)); };
    // Every other child is a link to a folder, the others folders.
    for (int i = 0; i < 40; ++i) {
        // The relative target is resolved from the directory holding the link, so it leads from
        // c/m to c/target.
        if (i % 2 == 0)
            QCOMPARE(::symlink("../target", QFile::encodeName(host(i)).constData()), 0);
        else
            m_fixture->makeDir(QStringLiteral("c/m/") + name(i));
    }
    const QModelIndex m = expandPath(QStringLiteral("C:\\m"));
    QTRY_COMPARE(m_model->rowCount(m), 40);
    QList<std::pair<QStringList, bool>> repainted; // the names repainted, all rows valid
    connect(m_model.get(), &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                QStringList names;
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                    names << m_model->index(row, 0, m).data().toString();
                // The names are read while the signal is being delivered, so they are the ones
                // standing in the announced rows at that time. A signal about another parent
                // records false and fails the loop at the end.
                repainted.append(
                    {names, topLeft.isValid() && bottomRight.isValid() && topLeft.parent() == m});
            });
    // The links become folders of their own, which the tree shows in their places; the
    // folders become files, which leave it. The host lists them mixed.
    for (int i = 0; i < 40; ++i) {
        if (i % 2 == 0) {
            QVERIFY(QFile::remove(host(i)));
            m_fixture->makeDir(QStringLiteral("c/m/") + name(i));
        } else {
            QVERIFY(QDir().rmdir(host(i)));
            // Opening for writing creates the empty file, and the temporary object closes it at
            // the end of the statement.
            QVERIFY(QFile(host(i)).open(QIODevice::WriteOnly));
        }
    }
    auto& space = shell::Namespace::instance();
    space.folder(space.waitForItem(QStringLiteral("C:\\m")))->refresh();
    // The twenty odd names leave and the even ones move up: f10 goes from row 10 to row 5. A
    // repaint sent for the old row 10 would name f20 instead, and one for old row 38 would lie
    // past the end.
    QTRY_COMPARE(m_model->rowCount(m), 20);
    for (int i = 0; i < 40; i += 2) {
        QTRY_VERIFY2(std::any_of(repainted.cbegin(), repainted.cend(),
                                 [&](const auto& seen) { return seen.first.contains(name(i)); }),
                     qPrintable(name(i)));
    }
    for (const auto& seen : std::as_const(repainted))
        QVERIFY(seen.second);
}

// A screen reader reads a byte that is no character of its own as the tree draws it; the
// node's name stays the display name.
void tst_ShellTreeModel::hostBytesReadWrittenOut()
{
    m_fixture->makeDir(QStringLiteral("c/bytes"));
    const QByteArray hostPath =
        QFile::encodeName(m_fixture->host(QStringLiteral("c/bytes"))) + "/caf\xe9/";
    fixture::make(hostPath);
    // The fixture's QTemporaryDir removes only names that decode.
    const auto removeFolder = qScopeGuard([&] { ::rmdir(hostPath.constData()); });
    const QModelIndex bytes = expandPath(QStringLiteral("C:\\bytes"));
    QVERIFY(bytes.isValid());
    QTRY_COMPARE(m_model->rowCount(bytes), 1);
    const QModelIndex folder = m_model->index(0, 0, bytes);
    QCOMPARE(folder.data().toString(), QStringLiteral(u"caf\uF0E9"));
    QCOMPARE(folder.data(Qt::AccessibleTextRole).toString(), QStringLiteral("caf\\xE9"));
}

QTEST_MAIN(tst_ShellTreeModel)
#include "tst_shelltreemodel.moc"
