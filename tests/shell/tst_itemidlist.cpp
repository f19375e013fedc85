/*
 * Checks how shell item lists relate to one another and how they serve as hash keys, on lists
 * built directly from byte-array ids. A table of pairs feeds one test, which compares startsWith()
 * with the expected answer, then splits the first list with parent() and last() and joins it again
 * with child(). The hash test needs lists to differ by where one id ends and the next begins, and
 * by order.
 */
#include <shell/ItemIdList.h>

#include <QtTest>

using namespace shell;

class tst_ItemIdList : public QObject {
    Q_OBJECT
private slots:
    void relations_data();
    void relations();
    void hashKey();
};

void tst_ItemIdList::relations_data()
{
    QTest::addColumn<QList<QByteArray>>("ids");
    QTest::addColumn<QList<QByteArray>>("other");
    QTest::addColumn<bool>("startsWith");
    const QByteArray computer("\0{20D04FE0-3AEA-1069-A2D8-08002B30309D}", 40);
    // The length is spelled out because the id begins with a NUL: from the literal alone the array
    // would stop there and be empty.
    const QByteArray drive("\0C", 2);
    QTest::newRow("desktop starts with desktop")
        << QList<QByteArray>{} << QList<QByteArray>{} << true;
    QTest::newRow("anything starts with desktop")
        << QList<QByteArray>{computer, drive} << QList<QByteArray>{} << true;
    QTest::newRow("below its parent")
        << QList<QByteArray>{computer, drive, "a"} << QList<QByteArray>{computer, drive} << true;
    QTest::newRow("not below a sibling")
        << QList<QByteArray>{computer, drive, "a"} << QList<QByteArray>{computer, "a"} << false;
    // Ids are compared whole: "ab" begins with the byte "a", yet {"ab"} does not start with {"a"}.
    QTest::newRow("not below a longer name")
        << QList<QByteArray>{"ab"} << QList<QByteArray>{"a"} << false;
    QTest::newRow("a parent is not below its child")
        << QList<QByteArray>{"a"} << QList<QByteArray>{"a", "b"} << false;
    QTest::newRow("NUL-tagged id differs from the plain name")
        << QList<QByteArray>{QByteArray("\0C", 2)} << QList<QByteArray>{"C"} << false;
}

void tst_ItemIdList::relations()
{
    QFETCH(QList<QByteArray>, ids);
    QFETCH(QList<QByteArray>, other);
    QFETCH(bool, startsWith);
    const ItemIdList list(ids);
    QCOMPARE(list.startsWith(ItemIdList(other)), startsWith);
    QCOMPARE(list.isDesktop(), ids.isEmpty());
    if (!ids.isEmpty()) {
        QCOMPARE(list.parent().child(list.last()), list);
        QCOMPARE(list.parent().size(), ids.size() - 1);
        QVERIFY(list.startsWith(list.parent()));
    } else {
        // The empty list is the desktop and its own parent, so a walk upwards has to stop at
        // isDesktop().
        QCOMPARE(list.parent(), list);
    }
}

void tst_ItemIdList::hashKey()
{
    QHash<ItemIdList, int> hash;
    hash.insert(ItemIdList({"a", "b"}), 1);
    hash.insert(ItemIdList({"ab"}), 2);
    hash.insert(ItemIdList({"a"}).child("b"), 3); // the same list as the first
    // Three insertions leave two entries: the third key equals the first, so its 3 replaces the 1.
    // {"a", "b"} and {"ab"} join to the same bytes and still are two keys.
    QCOMPARE(hash.size(), 2);
    QCOMPARE(hash.value(ItemIdList({"a", "b"})), 3);
    QCOMPARE(hash.value(ItemIdList({"ab"})), 2);
    QVERIFY(!hash.contains(ItemIdList({"b", "a"})));
}

QTEST_GUILESS_MAIN(tst_ItemIdList)
#include "tst_itemidlist.moc"
