#include "FolderListModel.h"
#include "ItemListView.h"
#include "ShellFixture.h"
#include "TFileListBox.h"

#include <ShellError.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

class tst_TFileListBox : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startsInTheCurrentDirectory_data();
    void startsInTheCurrentDirectory();
    void listsOrdinaryFilesInOrder_data();
    void listsOrdinaryFilesInOrder();
    void applyFilePath_data();
    void applyFilePath();
    void followsChangesOnDisk();

private:
    QStringList shown() const
    {
        QStringList names;
        for (int row = 0; row < m_box->model()->rowCount(); ++row)
            names << m_box->model()->item(row).name().toString();
        return names;
    }
    void create()
    {
        m_box = new TFileListBox(m_owner.get());
        m_box->setName(QStringLiteral("FileListBox1"));
        m_box->loaded();
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_box->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_VERIFY(!m_box->model()->isFilling());
    }

    std::unique_ptr<ShellFixture> m_fixture;
    std::unique_ptr<forms::Component> m_owner;
    TFileListBox* m_box = nullptr;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    QString m_startDirectory;
};

void tst_TFileListBox::init()
{
    m_startDirectory = QDir::currentPath();
    m_fixture = std::make_unique<ShellFixture>();
    for (const char* file : {"c/one/b.txt", "c/one/a", "c/one/.hidden", "c/one/A10.txt",
                             "c/one/A9.txt", "c/two/x.txt", "c/two/y.doc", "d/disc.txt"})
        m_fixture->makeFile(QString::fromLatin1(file));
    m_fixture->makeDir(QStringLiteral("c/one/sub"));
    QCOMPARE(mkfifo(QFile::encodeName(m_fixture->host(QStringLiteral("c/one/pipe"))), 0600), 0);
    m_owner = std::make_unique<forms::Component>(nullptr);
}

void tst_TFileListBox::cleanup()
{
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
    QVERIFY(QDir::setCurrent(m_fixture->host(cwd)));
    create();
    QCOMPARE(m_box->Directory(), directory);
    QCOMPARE(m_box->mask(), QStringLiteral("*.*"));
    QCOMPARE(m_box->itemHeight(), 13);
}

void tst_TFileListBox::listsOrdinaryFilesInOrder_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("expected");
    // No hidden file, directory or pipe; names without a dot match "*.*".
    QTest::newRow("every file") << "*.*" << QStringList{"a", "A9.txt", "A10.txt", "b.txt"};
    QTest::newRow("one pattern") << "*.TXT" << QStringList{"A9.txt", "A10.txt", "b.txt"};
    QTest::newRow("two patterns") << "a;b*" << QStringList{"a", "b.txt"};
}

void tst_TFileListBox::listsOrdinaryFilesInOrder()
{
    QFETCH(QString, mask);
    QFETCH(QStringList, expected);
    QVERIFY(QDir::setCurrent(m_fixture->host(QStringLiteral("c/one"))));
    create();
    m_box->setMask(mask);
    QTRY_COMPARE(shown(), expected);
    QCOMPARE(m_box->view()->sizeHintForRow(0), 13);
    QVERIFY(m_box->model()->index(0).data(Qt::DecorationRole).isNull());
}

void tst_TFileListBox::applyFilePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("directory"); // afterwards
    QTest::addColumn<QStringList>("files"); // afterwards
    QTest::addColumn<QString>("selected");  // afterwards
    QTest::addColumn<bool>("raises");
    const QStringList one{"a", "A9.txt", "A10.txt", "b.txt"};
    QTest::newRow("empty") << ""
                           << "C:\\one" << one << "" << false;
    QTest::newRow("same directory") << "C:\\one"
                                    << "C:\\one" << one << "" << false;
    QTest::newRow("new directory") << "C:\\two"
                                   << "C:\\two" << QStringList{"x.txt", "y.doc"} << "" << false;
    QTest::newRow("a drive's root") << "D:\\"
                                    << "D:\\" << QStringList{"disc.txt"} << "" << false;
    QTest::newRow("a file path") << "C:\\two\\y.doc"
                                 << "C:\\two" << QStringList{"x.txt", "y.doc"} << "y.doc" << false;
    QTest::newRow("missing directory") << "C:\\nowhere"
                                       << "C:\\one" << one << "" << true;
    QTest::newRow("no medium") << "E:\\"
                               << "C:\\one" << one << "" << true;
    QTest::newRow("unreadable") << "C:\\locked"
                                << "C:\\one" << one << "" << true;
}

void tst_TFileListBox::applyFilePath()
{
    QFETCH(QString, path);
    QFETCH(QString, directory);
    QFETCH(QStringList, files);
    QFETCH(QString, selected);
    QFETCH(bool, raises);
    if (QByteArray(QTest::currentDataTag()) == "unreadable") {
        if (geteuid() == 0)
            QSKIP("running as root: file modes do not deny root, so no directory is unreadable");
        m_fixture->makeDir(QStringLiteral("c/locked"));
        QVERIFY(QFile::setPermissions(m_fixture->host(QStringLiteral("c/locked")), {}));
    }
    QVERIFY(QDir::setCurrent(m_fixture->host(QStringLiteral("c/one"))));
    create();
    QSignalSpy removed(m_box->model(), &QAbstractItemModel::rowsRemoved);
    QString message;
    try {
        m_box->ApplyFilePath(path);
    } catch (const shell::ShellError& error) {
        message = error.message();
    }
    QCOMPARE(!message.isEmpty(), raises);
    if (raises)
        QVERIFY2(message.contains(path.left(2)), qPrintable(message));
    QCOMPARE(m_box->Directory(), directory);
    QTRY_VERIFY(!m_box->model()->isFilling());
    QCOMPARE(shown(), files);
    if (directory == QLatin1String("C:\\one"))
        QCOMPARE(removed.count(), 0); // unchanged, not refilled
    const QModelIndex current = m_box->view()->currentIndex();
    QCOMPARE(current.isValid() ? current.data().toString() : QString(), selected);
}

void tst_TFileListBox::followsChangesOnDisk()
{
    QVERIFY(QDir::setCurrent(m_fixture->host(QStringLiteral("c/two"))));
    create();
    QCOMPARE(shown(), (QStringList{"x.txt", "y.doc"}));
    m_fixture->makeFile(QStringLiteral("c/two/w.txt"));
    QVERIFY(QFile::remove(m_fixture->host(QStringLiteral("c/two/y.doc"))));
    QTRY_COMPARE(shown(), (QStringList{"w.txt", "x.txt"}));
}

QTEST_MAIN(tst_TFileListBox)
#include "tst_tfilelistbox.moc"
