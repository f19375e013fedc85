#include "FolderListModel.h"
#include "NameOrder.h"
#include "ShellFixture.h"

#include <Folder.h>
#include <Namespace.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using controls::FolderListModel;

class tst_FolderListModel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fillsInOrder_data();
    void fillsInOrder();
    void refreshKeepsSelection();
    void staleFillIsDropped();
    void renameMovesRow();

private:
    std::shared_ptr<shell::Folder> folderOf(const QString& parsingName)
    {
        auto& space = shell::Namespace::instance();
        return space.folder(space.parseDisplayName(parsingName));
    }
    QStringList names() const
    {
        QStringList result;
        for (int row = 0; row < m_model->rowCount(); ++row)
            result << m_model->item(row).name().toString();
        return result;
    }

    std::unique_ptr<ShellFixture> m_fixture;
    std::unique_ptr<FolderListModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void tst_FolderListModel::init()
{
    m_fixture = std::make_unique<ShellFixture>();
    m_model = std::make_unique<FolderListModel>();
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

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
}

void tst_FolderListModel::fillsInOrder()
{
    QFETCH(int, files);
    QFETCH(bool, sorted);
    m_fixture->makeDir(QStringLiteral("c/dir/sub"));
    m_fixture->makeFile(QStringLiteral("c/dir/.hidden"));
    QStringList expected;
    for (int i = 0; i < files; ++i) {
        // Creation order differs from name order.
        const QString name = QStringLiteral("File %1.txt").arg((i * 7919) % (files + 1));
        m_fixture->makeFile(QStringLiteral("c/dir/") + name);
        expected << name;
    }
    m_model->setSorted(sorted);
    m_model->setFilter(
        [](const shell::ChildItem& item) { return item.matches(shell::ObjectType::NonFolders); });
    QSignalSpy filled(m_model.get(), &FolderListModel::filled);
    m_model->setFolder(folderOf(QStringLiteral("C:\\dir")));
    QVERIFY(filled.count() == 1 || filled.wait(10000));
    QVERIFY(!m_model->isFilling());
    QStringList shown = names();
    if (sorted) {
        std::sort(expected.begin(), expected.end(), controls::nameLess);
        QCOMPARE(shown, expected);
    } else {
        std::sort(shown.begin(), shown.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(shown, expected);
    }
}

void tst_FolderListModel::refreshKeepsSelection()
{
    for (const char* name : {"b.txt", "d.txt", "f.txt"})
        m_fixture->makeFile(QStringLiteral("c/dir/") + QLatin1String(name));
    QSignalSpy filled(m_model.get(), &FolderListModel::filled);
    m_model->setFolder(folderOf(QStringLiteral("C:\\dir")));
    QVERIFY(filled.wait(10000));
    const QPersistentModelIndex selected = m_model->index(m_model->rowOf("d.txt"));
    QVERIFY(selected.isValid());

    m_fixture->makeFile(QStringLiteral("c/dir/a.txt"));
    m_fixture->makeFile(QStringLiteral("c/dir/e.txt"));
    QVERIFY(QFile::remove(m_fixture->host(QStringLiteral("c/dir/b.txt"))));
    m_model->folder()->refresh();
    QTRY_COMPARE(names(), (QStringList{"a.txt", "d.txt", "e.txt", "f.txt"}));
    QVERIFY(selected.isValid());
    QCOMPARE(selected.data().toString(), QStringLiteral("d.txt"));
}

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

QTEST_MAIN(tst_FolderListModel)
#include "tst_folderlistmodel.moc"
