/*
 * Checks the mapping between the raw bytes of a host file name and the text segment that stands
 * for it, in both directions. Valid UTF-8 is decoded; a control byte, a backslash or a byte of
 * invalid UTF-8 becomes the character U+F000 plus its value, and characters that look like such
 * escapes are themselves escaped byte by byte, which keeps the mapping reversible. A table of
 * named cases pins exact results, seeded random names test the general rules, and a last table
 * lists segments that must be refused with a ShellError.
 */
#include <names/HostNames.h>
#include <shell/ShellError.h>

#include <QRandomGenerator>
#include <QTest>

using namespace shell;

class tst_HostNames : public QObject {
    Q_OBJECT
private slots:
    void mapsNamedCases_data();
    void mapsNamedCases();
    void roundTripsRandomBytes_data();
    void roundTripsRandomBytes();
    void rejectsSegmentsNoHostNameHolds_data();
    void rejectsSegmentsNoHostNameHolds();
};

namespace {

// Takes raw UTF-16 units, so it can build text that a literal can't hold or would cut short, such
// as a lone surrogate or a NUL in the middle.
QString units(std::initializer_list<char16_t> list)
{
    QString text;
    for (char16_t unit : list)
        text += QChar(unit);
    return text;
}

// A fragment that looks like UTF-8 to a careless decoder: valid sequences of every
// length (private-use neighbours included), and the invalid kinds a strict decoder must
// refuse: overlong forms, encoded surrogates, sequences past U+10FFFF, cut sequences,
// stray continuation bytes.
QByteArray nearUtf8Fragment(QRandomGenerator& random)
{
    auto encode = [](char32_t c) { return QString::fromUcs4(&c, 1).toUtf8(); };
    // The upper bound of bounded() is exclusive; the added one makes both ends inclusive, so
    // byte(0x80, 0xBF) can return 0xBF.
    auto byte = [&](int low, int high) { return random.bounded(low, high + 1); };
    // Elements of a braced list are evaluated from left to right, so the draws inside a call to it
    // come in a fixed order and a seed gives the same bytes each time.
    auto bytes = [](std::initializer_list<int> list) {
        QByteArray array;
        for (int b : list)
            array += char(b);
        return array;
    };
    switch (random.bounded(10)) {
    case 0:
        return encode(char32_t(random.bounded(0x80, 0x800)));
    case 1:
        // The block holds both the characters used as escapes and neighbours such as U+F000 and
        // U+F041, which stay as they are.
        return encode(char32_t(random.bounded(0xF000, 0xF100))); // the escape block
    case 2: {
        char32_t c = char32_t(random.bounded(0x800, 0x10000));
        // A surrogate can't be encoded, so U+FFFD takes its place and the fragment remains valid.
        return (c >= 0xD800 && c <= 0xDFFF) ? encode(0xFFFD) : encode(c);
    }
    case 3:
        return encode(char32_t(random.bounded(0x10000, 0x110000)));
    case 4: // overlong two- and three-byte forms
        return random.bounded(2) ? bytes({byte(0xC0, 0xC1), byte(0x80, 0xBF)})
                                 : bytes({0xE0, byte(0x80, 0x9F), byte(0x80, 0xBF)});
    case 5: // surrogates encoded in UTF-8
        // ED A0 80 would decode to U+D800, the first surrogate; after ED a valid second byte goes
        // no higher than 9F.
        return bytes({0xED, byte(0xA0, 0xBF), byte(0x80, 0xBF)});
    case 6: // past U+10FFFF
        // F4 90 80 80 would be 0x110000, one more than the highest code point, and no valid
        // sequence starts with F5 to FF.
        return random.bounded(2)
                   ? bytes({0xF4, byte(0x90, 0xBF), byte(0x80, 0xBF), byte(0x80, 0xBF)})
                   : bytes({byte(0xF5, 0xFF), byte(0x80, 0xBF), byte(0x80, 0xBF)});
    case 7: { // a valid sequence cut short
        char32_t c = char32_t(random.bounded(0x800, 0x110000));
        if (c >= 0xD800 && c <= 0xDFFF) // a surrogate has no UTF-8 form to cut
            c += 0x800;
        QByteArray whole = encode(c);
        // Drops at least one byte and keeps at least one. The next fragment may happen to complete
        // the sequence, so the test asks Qt whether a name is valid and doesn't infer it from the
        // fragments.
        return whole.left(random.bounded(1, int(whole.size())));
    }
    case 8:
        return bytes({byte(0x80, 0xBF)});
    default:
        return bytes({byte(0x01, 0x7F)});
    }
}

// Characters that a segment never holds as themselves.
bool mustMove(QChar c)
{
    // The last three ranges are the escapes themselves. A real U+F05C left alone would come back
    // as a backslash. The slash isn't listed, as no host name contains one.
    const char16_t u = c.unicode();
    return u < 0x20 || u == u'\\' || (u >= 0xF001 && u <= 0xF01F) || u == 0xF05C ||
           (u >= 0xF080 && u <= 0xF0FF);
}

QByteArray randomHostName(QRandomGenerator& random, bool nearUtf8)
{
    QByteArray name;
    const int length = random.bounded(1, 24);
    // Length counts bytes and is a minimum: a four-byte fragment added at 22 of 23 gives 26.
    while (name.size() < length) {
        if (nearUtf8) {
            name += nearUtf8Fragment(random);
        } else {
            // Starts at 1, because a host name can't contain NUL.
            name += char(random.bounded(1, 256));
        }
    }
    // Both characters are ASCII, so the swap never changes whether the name is valid UTF-8.
    name.replace('/', '-');
    return name;
}

} // namespace

void tst_HostNames::mapsNamedCases_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QString>("segment");

    QTest::newRow("plain ASCII") << QByteArray("report 2024.txt")
                                 << QStringLiteral("report 2024.txt");
    QTest::newRow("characters a drive path forbids stay")
        << QByteArray("a*b:c?d\"e<f>g|h") << QStringLiteral("a*b:c?d\"e<f>g|h");
    QTest::newRow("DEL stays") << QByteArray("a\x7f") << QStringLiteral("a\x7f");
    // A backslash would read as a separator in a segment, so byte 5C becomes U+F05C.
    QTest::newRow("backslash") << QByteArray("a\\b") << units({u'a', 0xF05C, u'b'});
    QTest::newRow("controls") << QByteArray("\x01\t\n\x1f")
                              << units({0xF001, 0xF009, 0xF00A, 0xF01F});
    QTest::newRow("long plain name with spaces and DEL")
        << QByteArray("a long ~ name\x7f with spaces.tar.gz")
        << QStringLiteral("a long ~ name\x7f with spaces.tar.gz");
    // The backslash comes after eight plain bytes, so a scan that takes eight at a time meets it
    // in its second step.
    QTest::newRow("backslash inside a long name")
        << QByteArray("abcdefgh\\ijklmnop")
        << QStringLiteral("abcdefgh") + units({0xF05C}) + QStringLiteral("ijklmnop");
    QTest::newRow("control inside a long name")
        << QByteArray("abcdefghij\x1fklmnopq")
        << QStringLiteral("abcdefghij") + units({0xF01F}) + QStringLiteral("klmnopq");
    QTest::newRow("UTF-8 inside a long name")
        << QByteArray("abcdefghijklm\xc3\xa9nop") << QStringLiteral("abcdefghijklm\u00e9nop");
    QTest::newRow("two-byte UTF-8") << QByteArray("caf\xc3\xa9") << QStringLiteral("caf\u00e9");
    // Composing the two characters into one would give different bytes on the way back, and so the
    // name of another file.
    QTest::newRow("decomposed form is not normalised")
        << QByteArray("cafe\xcc\x81") << QStringLiteral("cafe\u0301");
    QTest::newRow("four-byte UTF-8")
        << QByteArray("\xf0\x9f\x93\x81") << QString::fromUcs4(U"\U0001F4C1", 1);
    QTest::newRow("highest code point")
        << QByteArray("\xf4\x8f\xbf\xbf") << QString::fromUcs4(U"\U0010FFFF", 1);
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9") << units({u'c', u'a', u'f', 0xF0E9});
    QTest::newRow("stray continuation") << QByteArray("\x80x") << units({0xF080, u'x'});
    // Decoded carelessly, C0 AF is a slash; as two escapes it can't split the segment.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << units({0xF0C0, 0xF0AF});
    QTest::newRow("overlong three-byte")
        << QByteArray("\xe0\x80\xaf") << units({0xF0E0, 0xF080, 0xF0AF});
    QTest::newRow("encoded surrogate")
        << QByteArray("\xed\xa0\x80") << units({0xF0ED, 0xF0A0, 0xF080});
    QTest::newRow("past U+10FFFF")
        << QByteArray("\xf4\x90\x80\x80") << units({0xF0F4, 0xF090, 0xF080, 0xF080});
    QTest::newRow("lead byte F5") << QByteArray("\xf5\x80") << units({0xF0F5, 0xF080});
    QTest::newRow("sequence cut at the end")
        << QByteArray("a\xe2\x82") << units({u'a', 0xF0E2, 0xF082});
    QTest::newRow("sequence cut by ASCII")
        << QByteArray("\xe2\x82z") << units({0xF0E2, 0xF082, u'z'});
    // EF 81 9C is the proper UTF-8 form of U+F05C, the escape for a backslash. Each of its three
    // bytes is escaped, so the two names stay distinct.
    QTest::newRow("valid escape character is escaped byte by byte")
        << QByteArray("\xef\x81\x9c") << units({0xF0EF, 0xF081, 0xF09C});
    QTest::newRow("valid escape of an invalid byte is escaped too")
        << QByteArray("\xef\x83\xbf") << units({0xF0EF, 0xF083, 0xF0BF});
    QTest::newRow("private use outside the escapes stays")
        << QByteArray("\xef\x80\x80\xef\x81\x81\xef\x84\x80") << units({0xF000, 0xF041, 0xF100});
    QTest::newRow("replacement character is a character")
        << QByteArray("\xef\xbf\xbd") << QStringLiteral("\ufffd");
}

void tst_HostNames::mapsNamedCases()
{
    QFETCH(QByteArray, host);
    QFETCH(QString, segment);
    QCOMPARE(nameFromHost(host), segment);
    QCOMPARE(nameToHost(segment), host);
    // Plain means that the segment equals the bytes read as Latin-1. "caf" with C3 A9 fails this:
    // four characters against five bytes.
    QCOMPARE(isPlainHostName(host), segment == QLatin1StringView(host));
}

void tst_HostNames::roundTripsRandomBytes_data()
{
    QTest::addColumn<bool>("nearUtf8");
    QTest::addColumn<quint32>("seed");
    // Fixed seeds make a failing name come up again at the same step in every run.
    QTest::newRow("any bytes") << false << 20240601u;
    QTest::newRow("near UTF-8") << true << 19700101u;
}

void tst_HostNames::roundTripsRandomBytes()
{
    QFETCH(bool, nearUtf8);
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    for (int i = 0; i < 20000; ++i) {
        const QByteArray host = randomHostName(random, nearUtf8);
        const QString segment = nameFromHost(host);
        // A segment is well-formed text with no separator in it, whatever the bytes were.
        QVERIFY2(QStringView(segment).isValidUtf16(), host.toHex(' ').constData());
        // The messages give the name in hex, as its bytes may not be printable.
        QVERIFY2(!segment.contains(u'\\') && !segment.contains(u'/'), host.toHex(' ').constData());
        QVERIFY2(std::none_of(segment.begin(), segment.end(),
                              [](QChar c) { return c.unicode() < 0x20; }),
                 host.toHex(' ').constData());
        // Against Qt's own strict validator: valid text is decoded as Qt decodes it unless
        // it holds something that must move; anything else shows an invalid-byte escape.
        const QString decoded = QString::fromUtf8(host);
        if (QByteArrayView(host).isValidUtf8()) {
            // A valid name with something that must move is not compared here; the round trip
            // below covers it.
            if (std::none_of(decoded.begin(), decoded.end(), mustMove))
                QCOMPARE(segment, decoded);
        } else {
            QVERIFY2(std::any_of(segment.begin(), segment.end(),
                                 [](QChar c) { return c >= u'\uF080' && c <= u'\uF0FF'; }),
                     host.toHex(' ').constData());
        }
        QCOMPARE(nameToHost(segment).toHex(' '), host.toHex(' '));
        QVERIFY2(isPlainHostName(host) == (segment == QLatin1StringView(host)),
                 host.toHex(' ').constData());
    }
}

void tst_HostNames::rejectsSegmentsNoHostNameHolds_data()
{
    QTest::addColumn<QString>("segment");
    // Text that the error message must contain, so a refusal for another cause doesn't pass.
    QTest::addColumn<QString>("reason");
    QTest::newRow("slash") << QStringLiteral("a/b") << QStringLiteral("\"/\"");
    QTest::newRow("slash after non-ASCII") << QStringLiteral("\u00e9/b") << QStringLiteral("\"/\"");
    QTest::newRow("NUL") << units({u'a', 0, u'b'}) << QStringLiteral("NUL");
    QTest::newRow("lone high surrogate") << units({u'a', 0xD83D}) << QStringLiteral("surrogate");
    QTest::newRow("lone low surrogate") << units({0xDC01, u'a'}) << QStringLiteral("surrogate");
}

void tst_HostNames::rejectsSegmentsNoHostNameHolds()
{
    QFETCH(QString, segment);
    QFETCH(QString, reason);
    try {
        // Must throw; QFAIL is reached only if it returns. An exception of another type isn't
        // caught here and fails the test too.
        nameToHost(segment);
        QFAIL("no error for a segment that no host name holds");
    } catch (const ShellError& error) {
        QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
    }
}

QTEST_GUILESS_MAIN(tst_HostNames)
#include "tst_hostnames.moc"
