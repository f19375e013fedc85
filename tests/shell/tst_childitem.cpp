#include <ShellTypes.h>

#include <QtTest>

using namespace shell;

// A child is a shared block: copies must stay independent values.
class tst_ChildItem : public QObject {
    Q_OBJECT
private slots:
    void holdsItsValues_data();
    void holdsItsValues();
    void copiesAreIndependent();
    void nullItem();
};

void tst_ChildItem::holdsItsValues_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QString>("name");
    QTest::newRow("ascii") << QByteArray("Data 0000001.JPG") << QStringLiteral("Data 0000001.JPG");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("not utf-8") << QByteArray("caf\xe9") << QStringLiteral(u"caf\uF0E9");
    QTest::newRow("long") << QByteArray(255, 'x') << QString(255, QLatin1Char('x'));
}

void tst_ChildItem::holdsItsValues()
{
    QFETCH(QByteArray, id);
    QFETCH(QString, name);
    const ChildItem item(id, name, Attribute::Folder | Attribute::Hidden, FileType::Directory);
    QCOMPARE(item.id().toByteArray(), id);
    QCOMPARE(item.name().toString(), name);
    QCOMPARE(item.attributes(), Attribute::Folder | Attribute::Hidden);
    QCOMPARE(item.type(), FileType::Directory);
    // The id is followed by a NUL byte, so it can be handed to the host as it is.
    QCOMPARE(item.id().data()[id.size()], '\0');
}

void tst_ChildItem::copiesAreIndependent()
{
    ChildItem original("a", u"a", Attribute::FileSystem, FileType::Regular);
    ChildItem copy = original;
    copy.setAttribute(Attribute::ReadOnly);
    copy.setType(FileType::Symlink);
    QCOMPARE(original.attributes(), Attribute::FileSystem);
    QCOMPARE(original.type(), FileType::Regular);
    QCOMPARE(copy.attributes(), Attribute::FileSystem | Attribute::ReadOnly);

    ChildItem renamed = original;
    renamed.setName(u"a longer name than before");
    renamed.setId("b");
    QCOMPARE(original.name().toString(), QStringLiteral("a"));
    QCOMPARE(original.id().toByteArray(), QByteArray("a"));
    QCOMPARE(renamed.name().toString(), QStringLiteral("a longer name than before"));
    QCOMPARE(renamed.id().toByteArray(), QByteArray("b"));
    QCOMPARE(renamed.attributes(), Attribute::FileSystem);

    // A name set from the child's own storage survives the block being replaced.
    renamed.setName(renamed.name().left(1));
    QCOMPARE(renamed.name().toString(), QStringLiteral("a"));

    ChildItems list{original, copy, renamed};
    ChildItem moved = std::move(list[0]);
    QVERIFY(list[0].isNull());
    QCOMPARE(moved.name().toString(), QStringLiteral("a"));
    list[1] = list[2];
    QCOMPARE(list[1].id().toByteArray(), QByteArray("b"));
    QCOMPARE(copy.id().toByteArray(), QByteArray("a"));
}

void tst_ChildItem::nullItem()
{
    ChildItem item;
    QVERIFY(item.isNull());
    QVERIFY(item.id().isEmpty());
    QVERIFY(item.name().isEmpty());
    QCOMPARE(item.attributes(), Attributes());
    item.setAttribute(Attribute::Folder);
    QVERIFY(!item.isNull());
    QVERIFY(item.matches(ObjectType::Folders));
    QVERIFY(!item.matches(ObjectType::NonFolders));
}

QTEST_GUILESS_MAIN(tst_ChildItem)
#include "tst_childitem.moc"
