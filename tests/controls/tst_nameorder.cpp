/*
 * Checks controls::compareNames against references that fail in different ways. Sorted lists are
 * held against a QCollator, fixed pairs pin down digit runs and the tie-break on case, and two
 * randomized tests hold compareNames against compareNamesInFull and Latin-1 input against the same
 * names in UTF-16. The randomized tests show only that the paths agree with each other; that the
 * order itself is right rests on the collator lists and the fixed pairs. The data functions feed
 * the test of the same name through QFETCH.
 */
#include <models/NameOrder.h>

#include <QCollator>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>

// compareNames must put names in an order the collator agrees with, and be a total order.
class tst_NameOrder : public QObject {
    Q_OBJECT
private slots:
    void agreesWithCollator_data();
    void agreesWithCollator();
    void numericRuns_data();
    void numericRuns();
    void totalOrder();
    void shortcutAgreesWithFullComparison();
    void latin1ComparesAsUtf16();
};

void tst_NameOrder::agreesWithCollator_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::newRow("plain words") << QStringList{"pear", "apple", "Zebra", "mango", "banana"};
    QTest::newRow("case") << QStringList{"b", "A", "a", "B", "Ab", "aB", "abc", "ABD"};
    QTest::newRow("digits in numeric order")
        << QStringList{"file10", "file2", "file1", "file100", "file20", "file3"};
    QTest::newRow("photo names") << QStringList{"Data 0000010.JPG", "Data 0000002.JPG",
                                                "data 0000001.jpg", "Data 0000100.JPG"};
    QTest::newRow("digits before letters") << QStringList{"a", "1", "b", "9", "10", "z"};
    QTest::newRow("punctuation") << QStringList{"a-b", "a_b", "a b", "a.b", "ab",
                                                "a(b", "a~b", "a$b", "a#b", "a+b"};
    // Each printable character, from the space to the tilde, stands between the same two letters,
    // so 95 names differ in the middle place alone and that character decides the order.
    QTest::newRow("all printable ascii") << [] {
        QStringList all;
        for (char c = 0x20; c < 0x7f; ++c)
            all << QStringLiteral("x%1y").arg(QChar(c));
        return all;
    }();
    QTest::newRow("accents") << QStringList{"eb", "éa", "ea", "ec", "Été", "ete", "zed"};
    QTest::newRow("prefixes") << QStringList{"abc", "ab", "a", "abcd", "a1", "a01"};
}

void tst_NameOrder::agreesWithCollator()
{
    QFETCH(QStringList, names);
    // The locale is fixed so that the order does not depend on the settings of the machine the
    // test runs on.
    QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(), controls::nameLess);
    for (qsizetype i = 1; i < names.size(); ++i) {
        // Equality is allowed because the collator ignores case: "a" and "A" are equal to it, and
        // compareNames may put either first. Neighbours are enough, as the collator's own order is
        // transitive.
        QVERIFY2(collator.compare(names[i - 1], names[i]) <= 0,
                 qPrintable(QStringLiteral("\"%1\" before \"%2\"").arg(names[i - 1], names[i])));
    }
}

void tst_NameOrder::numericRuns_data()
{
    QTest::addColumn<QString>("smaller");
    QTest::addColumn<QString>("larger");
    QTest::newRow("longer number") << "a9"
                                   << "a10";
    // Comparing runs by their number of digits would put the three of 002 after the two of 10, so
    // leading zeros must be left out before lengths count.
    QTest::newRow("leading zeros ignored") << "a002"
                                           << "a10";
    // The number decides before the text behind it: 2 is less than 10, although "b" comes after
    // "a".
    QTest::newRow("run then text") << "a2b"
                                   << "a10a";
    // Numbers too large for a 64-bit integer, so a run cannot be compared by converting it to one.
    QTest::newRow("huge numbers") << "n99999999999999999999"
                                  << "n100000000000000000000";
    // A case-insensitive collator calls these equal; the tie-break of compareNames puts upper case
    // first.
    QTest::newRow("case only") << "ABC"
                               << "abc";
}

void tst_NameOrder::numericRuns()
{
    QFETCH(QString, smaller);
    QFETCH(QString, larger);
    QVERIFY(controls::compareNames(smaller, larger) < 0);
    QVERIFY(controls::compareNames(larger, smaller) > 0);
}

void tst_NameOrder::totalOrder()
{
    // Names equal but for case or zeros still compare unequal, and consistently.
    const QStringList names{"a1", "a01", "A1", "a001", "A01"};
    for (const QString& x : names) {
        QCOMPARE(controls::compareNames(x, x), 0);
        for (const QString& y : names) {
            if (x != y) {
                QVERIFY(controls::compareNames(x, y) != 0);
                // Stricter than opposite signs: the two results must have the same magnitude, so 1
                // one way needs -1 the other.
                QCOMPARE(controls::compareNames(x, y), -controls::compareNames(y, x));
            }
        }
    }
}

void tst_NameOrder::shortcutAgreesWithFullComparison()
{
    // Names from a small alphabet of digits, zeros, cases, punctuation, an accent and a
    // surrogate pair, compared whole and after changing one place, so that most pairs share
    // a prefix and differ where the shortcut decides.
    const QStringList alphabet{"0",
                               "0",
                               "1",
                               "9",
                               "a",
                               "A",
                               "b",
                               "-",
                               " ",
                               ".",
                               "_",
                               "~",
                               QStringLiteral(u"\u00e9"),
                               QStringLiteral(u"\U0001F600")};
    // A fixed seed repeats the same names on each run, so a failing pair can be found again. Zero
    // is in the alphabet twice to make runs with leading zeros more frequent.
    QRandomGenerator random(20261223);
    const auto pick = [&] { return alphabet.at(random.bounded(int(alphabet.size()))); };
    const auto make = [&] {
        QString name;
        // Between 0 and 8 picks, so the empty name occurs too.
        for (int n = random.bounded(9); n > 0; --n)
            name += pick();
        return name;
    };
    for (int i = 0; i < 50000; ++i) {
        const QString a = make();
        QString b = i % 2 ? make() : a;
        if (i % 2 == 0) {
            const int at = b.isEmpty() ? 0 : random.bounded(int(b.size()) + 1);
            // Inserts a pick or replaces one code unit with it. For "a10" with at 1 and the pick
            // "9", skipping none gives "a910" and skipping one gives "a90". Positions count code
            // units, so a surrogate pair can be split and a lone half compared as well.
            b = b.left(at) + pick() + b.mid(at + random.bounded(2));
        }
        const int shortcut = controls::compareNames(a, b);
        const int full = controls::compareNamesInFull(a, b);
        // Only the signs must match; the two functions may return different magnitudes.
        QVERIFY2((shortcut > 0) - (shortcut < 0) == (full > 0) - (full < 0),
                 qPrintable(QStringLiteral("\"%1\" against \"%2\"").arg(a, b)));
    }
}

void tst_NameOrder::latin1ComparesAsUtf16()
{
    // Children hold plain ASCII names as bytes: Latin-1 against Latin-1, against UTF-16 and
    // the other way round must order as UTF-16 does, in both comparisons. Long names with a
    // shared prefix reach the comparison of several code units at a time.
    const QByteArray alphabet("0019aAb-. _~");
    QRandomGenerator random(20261224);
    const auto make = [&] {
        // About half the names start with these ten characters, so many pairs first differ well
        // past the start.
        QByteArray name = random.bounded(2) ? QByteArray("Data 00000") : QByteArray();
        for (int n = random.bounded(12); n > 0; --n)
            name += alphabet.at(random.bounded(int(alphabet.size())));
        return name;
    };
    const auto sign = [](int c) { return (c > 0) - (c < 0); };
    for (int i = 0; i < 50000; ++i) {
        const QByteArray a = make();
        QByteArray b = a;
        // Even rounds change one byte of a copy, which keeps the lengths equal and sometimes the
        // whole name. An empty name has no byte to change and gets a new partner instead.
        if (i % 2 || b.isEmpty())
            b = make();
        else
            b[random.bounded(int(b.size()))] = alphabet.at(random.bounded(int(alphabet.size())));
        const QString wideA = QString::fromLatin1(a);
        const QString wideB = QString::fromLatin1(b);
        // The views point into a and b without copying, so neither array may change while they are
        // in use.
        const QLatin1StringView narrowA(a);
        const QLatin1StringView narrowB(b);
        for (const auto compare : {&controls::compareNames, &controls::compareNamesInFull}) {
            // The UTF-16 result of the same function is the reference for its three calls with
            // Latin-1 arguments.
            const int expected = sign(compare(wideA, wideB));
            const QByteArray pair = '"' + a + "\" against \"" + b + '"';
            QVERIFY2(sign(compare(narrowA, narrowB)) == expected, pair.constData());
            QVERIFY2(sign(compare(narrowA, wideB)) == expected, pair.constData());
            QVERIFY2(sign(compare(wideA, narrowB)) == expected, pair.constData());
        }
    }
}

QTEST_GUILESS_MAIN(tst_NameOrder)
#include "tst_nameorder.moc"
