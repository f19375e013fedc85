#include <names/PlacedNames.h>

#include <QHash>
#include <QtTest>

using namespace shell;

class tst_PlacedNames : public QObject {
    Q_OBJECT
private slots:
    void findsEveryNamePlacedAcrossGrowth();
    void collidingHashesStayApart();
};

namespace {

// Places a child named `id`, made in `arena`, and lets it go: the table keeps what it needs.
void placeName(PlacedNames& names, ChildArena& arena, const QByteArray& id)
{
    const ChildItem item(arena, id, QLatin1StringView(id), Attribute::FileSystem,
                         FileType::Regular);
    names.insert(item, PlacedNames::hashOf(id));
}

} // namespace

// Many names, over many chunks and several growths of the table, each found afterwards,
// and none that was not placed.
void tst_PlacedNames::findsEveryNamePlacedAcrossGrowth()
{
    constexpr int count = 300000;
    ChildArena arena;
    PlacedNames names;
    for (int i = 0; i < count; ++i) {
        const QByteArray id = "Data " + QByteArray::number(i) + ".JPG";
        QVERIFY(!names.contains(id, PlacedNames::hashOf(id)));
        placeName(names, arena, id);
    }
    int missing = 0;
    int extra = 0;
    for (int i = 0; i < count; ++i) {
        const QByteArray id = "Data " + QByteArray::number(i) + ".JPG";
        missing += !names.contains(id, PlacedNames::hashOf(id));
        const QByteArray other = "Data " + QByteArray::number(i) + ".PNG";
        extra += names.contains(other, PlacedNames::hashOf(other));
    }
    QCOMPARE(missing, 0);
    QCOMPARE(extra, 0);
}

// Two names with the same hash: the one placed is found, the other is not taken for it.
void tst_PlacedNames::collidingHashesStayApart()
{
    QHash<quint32, QByteArray> seen;
    QByteArray first, second;
    for (int i = 0; second.isEmpty(); ++i) {
        QVERIFY(i < 4000000);
        const QByteArray id = "n" + QByteArray::number(i);
        const auto found = seen.constFind(PlacedNames::hashOf(id));
        if (found != seen.cend()) {
            first = *found;
            second = id;
        }
        seen.insert(PlacedNames::hashOf(id), id);
    }
    const quint32 hash = PlacedNames::hashOf(first);
    QCOMPARE(PlacedNames::hashOf(second), hash);
    ChildArena arena;
    PlacedNames names;
    placeName(names, arena, first);
    QVERIFY(names.contains(first, hash));
    QVERIFY(!names.contains(second, hash));
    placeName(names, arena, second);
    QVERIFY(names.contains(second, hash));
}

QTEST_GUILESS_MAIN(tst_PlacedNames)
#include "tst_placednames.moc"
