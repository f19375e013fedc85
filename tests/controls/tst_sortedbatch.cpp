#include "WithoutThreads.h"
#include <models/MergedRows.h>
#include <models/NameOrder.h>
#include <models/SortedBatch.h>

#include <QTest>
#include <algorithm>

// A batch prepared against a list and merged into it must give the list's items and the
// batch's new ones, each once, in name order (or, unsorted, the list then the new ones in
// arrival order), with the row numbers the views are told.
class tst_SortedBatch : public QObject {
    Q_OBJECT
private slots:
    void mergesIntoList_data();
    void mergesIntoList();
    void sortsAndMergesWithoutThreads();
};

namespace {

// "name|id" gives a child whose id is not its name: children of one name with other ids.
shell::ChildItems items(const QStringList& names)
{
    shell::ChildItems result;
    for (const QString& entry : names) {
        const QString name = entry.section(u'|', 0, 0);
        const QString id = entry.contains(u'|') ? entry.section(u'|', 1) : name;
        result.append({id.toUtf8(), name, {}, shell::FileType::Regular});
    }
    return result;
}

QStringList names(const shell::ChildItems& items)
{
    QStringList result;
    for (const auto& item : items)
        result << item.name().toString();
    return result;
}

} // namespace

void tst_SortedBatch::mergesIntoList_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("batch");
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<QStringList>("merged");

    QTest::newRow("into an empty list")
        << QStringList{} << QStringList{"c", "a", "b"} << true << QStringList{"a", "b", "c"};
    QTest::newRow("all after the list") << QStringList{"a", "b"} << QStringList{"d", "c"} << true
                                        << QStringList{"a", "b", "c", "d"};
    QTest::newRow("interleaved") << QStringList{"b", "d", "f"} << QStringList{"g", "a", "e", "c"}
                                 << true << QStringList{"a", "b", "c", "d", "e", "f", "g"};
    QTest::newRow("items the list holds are dropped")
        << QStringList{"b", "d"} << QStringList{"d", "c", "b", "a"} << true
        << QStringList{"a", "b", "c", "d"};
    QTest::newRow("an item named twice in the batch is kept once")
        << QStringList{"m"} << QStringList{"x", "a", "x", "a", "x"} << true
        << QStringList{"a", "m", "x"};
    QTest::newRow("one of several of a name that the list holds is dropped")
        << QStringList{"a", "n|1", "n|2", "z"} << QStringList{"n|2", "n|3", "n|1"} << true
        << QStringList{"a", "n", "n", "n", "z"};
    QTest::newRow("one of several of a name named twice in the batch is kept once")
        << QStringList{"z"} << QStringList{"n|1", "n|2", "n|1", "n|3", "n|2"} << true
        << QStringList{"n", "n", "n", "z"};
    QTest::newRow("nothing new") << QStringList{"a", "b"} << QStringList{"b", "a", "b"} << true
                                 << QStringList{"a", "b"};
    QTest::newRow("unsorted keeps arrival order")
        << QStringList{"z", "b"} << QStringList{"y", "b", "a", "y", "c"} << false
        << QStringList{"z", "b", "y", "a", "c"};
    QTest::newRow("many, in several threads") <<
        [] {
            QStringList even;
            for (int i = 0; i < 30000; i += 2)
                even << QStringLiteral("item %1").arg(i);
            return even;
        }() <<
        [] {
            QStringList all;
            for (int i = 29999; i >= 0; --i)
                all << QStringLiteral("item %1").arg(i);
            return all;
        }() << true
                                              << [] {
                                                     QStringList all;
                                                     for (int i = 0; i < 30000; ++i)
                                                         all << QStringLiteral("item %1").arg(i);
                                                     return all;
                                                 }();
}

void tst_SortedBatch::mergesIntoList()
{
    QFETCH(QStringList, existing);
    QFETCH(QStringList, batch);
    QFETCH(bool, sorted);
    QFETCH(QStringList, merged);

    const shell::ChildItems old = items(existing);
    const controls::RowOrder byName;
    controls::SortedBatch prepared =
        controls::SortedBatch::prepare(old, items(batch), sorted ? &byName : nullptr);
    const qsizetype added = prepared.items.size();
    QCOMPARE(old.size() + added, merged.size());
    if (!sorted) {
        QCOMPARE(names(old) + names(prepared.items), merged);
        return;
    }

    QCOMPARE(prepared.before.size(), added);
    QVERIFY(std::is_sorted(prepared.before.cbegin(), prepared.before.cend()));
    // The rows the views are told must be the rows the items end up in.
    for (qsizetype i = 0; i < added; ++i)
        QCOMPARE(merged.at(prepared.newRowOfNew(i)), prepared.items.at(i).name().toString());
    for (qsizetype row = 0; row < old.size(); ++row)
        QCOMPARE(merged.at(prepared.newRowOfOld(row)), old.at(row).name().toString());

    // The same batch given as runs in name order, each a third of it, merged with the list in
    // one piece or in parts cut at names found in the runs: the same rows, each old row
    // where it goes, the same longest names.
    QList<shell::ChildItems> runs;
    for (int third = 0; third < 3; ++third) {
        shell::ChildItems run = items(batch.mid(
            batch.size() * third / 3, batch.size() * (third + 1) / 3 - batch.size() * third / 3));
        controls::sortRows(run, byName);
        runs.append(run);
    }
    for (const qsizetype parts : {1, 3, 0}) {
        const controls::MergedRows whole = controls::MergedRows::merge(old, runs, byName, parts);
        QCOMPARE(names(whole.rows), merged);
        QCOMPARE(whole.oldRows.size(), old.size());
        for (qsizetype row = 0; row < old.size(); ++row)
            QCOMPARE(whole.oldRows.at(row), prepared.newRowOfOld(row));
        QCOMPARE(names(whole.longest), names(prepared.longest));
    }

    shell::ChildItems rows = old;
    rows.append(prepared.items);
    prepared.mergeInto(rows, old.size());
    QCOMPARE(names(rows), merged);
    QVERIFY(std::is_sorted(rows.cbegin(), rows.cend(), [](const auto& a, const auto& b) {
        return controls::nameLess(a.name(), b.name());
    }));
}

void tst_SortedBatch::sortsAndMergesWithoutThreads()
{
    // Where the host makes no thread for the pool (another process of the user took the
    // room), sorting and merging in parts are done on the asking thread: nothing waits for
    // a helper that was never made.
    const QByteArray said = fixture::inChild(fixture::ChildThreads::HostRefuses, [] {
        QStringList shuffled;
        for (int i = 0; i < 40000; ++i)
            shuffled << QStringLiteral("item %1").arg((i * 7919) % 40000);
        QStringList expected = shuffled;
        std::sort(expected.begin(), expected.end(), controls::nameLess);
        const controls::RowOrder byName;
        shell::ChildItems sorted = items(shuffled);
        controls::sortRows(sorted, byName);
        if (names(sorted) != expected)
            return QByteArray("not sorted");
        QList<shell::ChildItems> runs{sorted.mid(0, 20000), sorted.mid(20000)};
        const controls::MergedRows whole = controls::MergedRows::merge({}, runs, byName, 4);
        return names(whole.rows) == expected ? QByteArray() : QByteArray("not merged");
    });
    if (said == "skip")
        QSKIP("the host makes threads beyond its bound here");
    QCOMPARE(said, QByteArray("ok"));
}

QTEST_GUILESS_MAIN(tst_SortedBatch)
#include "tst_sortedbatch.moc"
