/*
 * Checks how file lists are turned into clipboard formats and back, working on plain hashes of
 * format name to bytes, so no real clipboard is involved. Reading is driven by a table of sample
 * bytes with the expected paths, operation and count of rejected URIs. Writing is checked against
 * exact bytes and then by feeding the result to the reader, so the two directions must agree.
 * Paths are byte arrays throughout, since a file name need not be valid UTF-8.
 */
#include <shell/FileTransfer.h>

#include <QtTest>

using namespace shell;

using Formats = QHash<QString, QByteArray>;
using Paths = QList<QByteArray>;

// The clipboard and drop formats as the desktop's file managers write them: the samples are
// the bytes those programs put on the clipboard (uri-list with CRLF, the GNOME format without a
// trailing newline, KDE's cut mark beside a uri-list).
class tst_FileTransfer : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void everyByteComesBack();
    void writesWhatIsRead_data();
    void writesWhatIsRead();
};

void tst_FileTransfer::read_data()
{
    // Each row streams its values in the order of these columns, and read() fetches them by the
    // same names and types.
    QTest::addColumn<Formats>("formats");
    QTest::addColumn<bool>("found");
    QTest::addColumn<Paths>("paths");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<int>("notLocal");

    const QString list = FileTransfer::uriListFormat;
    const QString gnome = FileTransfer::gnomeFormat;
    const QString kde = FileTransfer::kdeCutFormat;
    QTest::newRow("uri-list, CRLF, a comment")
        << Formats{{list, "# from a file manager\r\nfile:///home/a/notes.txt\r\nfile:///tmp/b\r\n"}}
        << true << Paths{"/home/a/notes.txt", "/tmp/b"} << false << 0;
    QTest::newRow("uri-list with bare newlines, no last one")
        << Formats{{list, "file:///a\nfile:///b"}} << true << Paths{"/a", "/b"} << false << 0;
    // Decoding happens once and yields raw bytes: %25 becomes a plain percent sign, and %FF%FE
    // stays two bytes that are not valid UTF-8.
    QTest::newRow("percent-encoded, spaces, not UTF-8, localhost")
        << Formats{{list,
                    "file://localhost/x/a%20b%25c\r\nfile:///x/caf%C3%A9\r\nfile:///x/%FF%FE\r\n"}}
        << true << Paths{"/x/a b%c", "/x/caf\xc3\xa9", "/x/\xff\xfe"} << false << 0;
    QTest::newRow("GNOME copy") << Formats{{gnome, "copy\nfile:///a/one\nfile:///a/two"}} << true
                                << Paths{"/a/one", "/a/two"} << false << 0;
    // The GNOME format wins when both are present: /other must not appear among the paths.
    QTest::newRow("GNOME cut, over a uri-list")
        << Formats{{gnome, "cut\nfile:///a/one\n"}, {list, "file:///other\r\n"}} << true
        << Paths{"/a/one"} << true << 0;
    // The mark's value decides, not its presence: "1" means cut, while "0" in the next row means
    // copy.
    QTest::newRow("KDE cut mark") << Formats{{list, "file:///k/x\r\n"}, {kde, "1"}} << true
                                  << Paths{"/k/x"} << true << 0;
    QTest::newRow("KDE copy mark")
        << Formats{{list, "file:///k/x\r\n"}, {kde, "0"}} << true << Paths{"/k/x"} << false << 0;
    // Of six URIs only the last gives a path; the other five are counted in notLocal and do not
    // make the whole read fail.
    QTest::newRow("other schemes, another host, a NUL, a query: not local")
        << Formats{{list, "https://example.org/a\r\nfile://server/share/a\r\nfile:///a%00b\r\n"
                          "file:///q?x=1\r\nfile:relative\r\nfile:///fine\r\n"}}
        << true << Paths{"/fine"} << false << 5;
    QTest::newRow("a GNOME text that is not an operation falls back to the uri-list")
        << Formats{{gnome, "move\nfile:///a"}, {list, "file:///b\r\n"}} << true << Paths{"/b"}
        << false << 0;
    // No URI at all gives an empty optional, not a transfer with an empty list of paths.
    QTest::newRow("nothing but comments")
        << Formats{{list, "# nothing\r\n\r\n"}} << false << Paths{} << false << 0;
    QTest::newRow("plain text only")
        << Formats{{QStringLiteral("text/plain"), "/a/b"}} << false << Paths{} << false << 0;
}

void tst_FileTransfer::read()
{
    QFETCH(Formats, formats);
    QFETCH(bool, found);
    QFETCH(Paths, paths);
    QFETCH(bool, cut);
    QFETCH(int, notLocal);
    const auto transfer = FileTransfer::read(formats);
    QCOMPARE(transfer.has_value(), found);
    // An empty optional must not be dereferenced below, and such rows have nothing more to
    // compare.
    if (!found)
        return;
    QCOMPARE(transfer->paths, paths);
    QCOMPARE(transfer->operation == FileTransfer::Operation::Cut, cut);
    QCOMPARE(transfer->notLocal.size(), notLocal);
}

void tst_FileTransfer::everyByteComesBack()
{
    QByteArray name;
    // The counter is an int because an unsigned char would wrap before reaching 256. Zero is left
    // out since it ends a path, and the slash since it separates names, which leaves 254 bytes.
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != '/')
            name.append(char(byte));
    }
    const QByteArray path = "/dir/" + name;
    const QByteArray uri = FileTransfer::uriOfPath(path);
    for (const char c : uri) // only what a URI may hold unencoded
        QVERIFY2(QByteArray("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~/:%")
                     .contains(c),
                 uri.constData());
    QCOMPARE(FileTransfer::pathOfUri(uri), std::optional<QByteArray>(path));
}

void tst_FileTransfer::writesWhatIsRead_data()
{
    QTest::addColumn<bool>("cut");
    QTest::newRow("copy") << false;
    QTest::newRow("cut") << true;
}

void tst_FileTransfer::writesWhatIsRead()
{
    QFETCH(bool, cut);
    // An unencoded # or ? would start a fragment or a query, and 0xff is not valid UTF-8, so these
    // must come out as %23, %3F and %FF.
    const Paths paths{"/home/a/notes.txt", "/home/a/a b#?.txt", "/x/\xff"};
    const auto operation = cut ? FileTransfer::Operation::Cut : FileTransfer::Operation::Copy;
    const Formats formats = FileTransfer::write(paths, operation);
    QCOMPARE(formats.value(FileTransfer::gnomeFormat).split('\n').first(),
             QByteArray(cut ? "cut" : "copy"));
    QCOMPARE(formats.value(FileTransfer::uriListFormat),
             QByteArray("file:///home/a/notes.txt\r\nfile:///home/a/a%20b%23%3F.txt\r\n"
                        "file:///x/%FF\r\n"));
    // Each format alone reads back the same, as a program that knows only that one reads it.
    for (const QString& format : {FileTransfer::gnomeFormat, FileTransfer::uriListFormat}) {
        Formats one{{format, formats.value(format)}};
        // A uri-list cannot say whether files are cut or copied, so KDE's mark goes with it;
        // without it the cut row would read back as a copy.
        if (format == FileTransfer::uriListFormat)
            one.insert(FileTransfer::kdeCutFormat, formats.value(FileTransfer::kdeCutFormat));
        const auto transfer = FileTransfer::read(one);
        // Returns from the test on failure, which keeps the dereferences below from touching an
        // empty optional.
        QVERIFY(transfer);
        QCOMPARE(transfer->paths, paths);
        QCOMPARE(transfer->operation, operation);
    }
}

QTEST_GUILESS_MAIN(tst_FileTransfer)
#include "tst_filetransfer.moc"
