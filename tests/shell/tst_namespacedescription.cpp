/*
 * Checks how a JSON namespace description becomes a NamespaceDescription, how faults in it surface
 * as ShellError, and how the host's desktop directory is found. The fixture builds a fresh
 * temporary tree and points the environment at it before a test function or data row runs, then
 * deletes it afterwards. Test texts write "$T" for that tree, and withRoot() puts the real
 * directory in just before parsing or comparing. Table-driven tests take their rows from the
 * matching _data function. The tests for faults expect a throw and then look for fragments of the
 * message, so the wording of those messages is part of what is held fixed here.
 */
#include <host/UserDirectories.h>
#include <names/DescriptionReader.h>
#include <shell/ShellError.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace shell;

// Qt Test finds the private slots through the meta-object and runs them in the order declared. It
// pairs a function with its rows by name, X with X_data, so the two must be renamed together or
// QFETCH finds no data. init() and cleanup() are reserved names that run around a test function,
// once per data row.
class tst_NamespaceDescription : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readsAFullDescription();
    void appliesDefaults();
    void writesPathsAsHostBytes_data();
    void writesPathsAsHostBytes();
    void namesAsLongAsAllowed_data();
    void namesAsLongAsAllowed();
    void reportsFaults_data();
    void reportsFaults();
    void reportsBadJsonWithLineAndColumn_data();
    void reportsBadJsonWithLineAndColumn();
    void reportsUnreadableFiles_data();
    void reportsUnreadableFiles();
    void describedOnlyLeavesTheHostOut();
    void readsTheHostsDrivesWithoutDrives();
    void findsTheHostDesktop_data();
    void findsTheHostDesktop();

private:
    // The text with every "$T" replaced by the fixture's directory.
    QByteArray withRoot(QByteArray text) const { return text.replace("$T", m_root); }
    // Gives host bytes rather than a QString, so results can be compared with the parser's
    // hostPath values without another conversion. Qt file calls need QFile::decodeName() around
    // it.
    QByteArray path(const char* relative) const { return m_root + '/' + relative; }

    // Held by pointer so that init() can make a new directory and cleanup() can delete the old one
    // while the test object lives on.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The directory in the host's file name encoding, set by init(). withRoot() and path() are
    // meaningless before that.
    QByteArray m_root;
    // init() sets only the name and creates no file. Tests that pass text straight to the parser
    // need it just for the messages, while describedOnlyLeavesTheHostOut() really writes the file.
    QString m_fileName;
};

// A failed check here makes Qt Test skip the test function, so tests may rely on the tree being
// complete. Settings left in the environment by an earlier test are overwritten or removed here,
// which keeps tests independent of their order.
void tst_NamespaceDescription::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_root = QFile::encodeName(m_dir->path());
    // These directories must exist because the parser refuses described paths that do not. "home"
    // and "config" serve the environment variables below. There is deliberately no "home/Desktop",
    // "missing", "nothing" or "gone", names that the rows use for absent directories or plain
    // defaults.
    for (const char* name : {"c", "d", "share", "samples", "desktop", "home", "config"})
        QVERIFY(QDir().mkdir(QFile::decodeName(path(name))));
    // An empty regular file, for the rows that give a file where a directory is wanted.
    QFile file(QFile::decodeName(path("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    m_fileName = m_dir->filePath(QStringLiteral("ns.json"));
    qputenv("HOME", path("home"));
    qputenv("XDG_CONFIG_HOME", path("config"));
    // The variable takes precedence over user-dirs.dirs, so one inherited from the session or set
    // by a previous test would decide the desktop in place of the fixture.
    qunsetenv("XDG_DESKTOP_DIR");
}

void tst_NamespaceDescription::cleanup()
{
    // Destroying the QTemporaryDir removes the tree from disk at once, instead of when the next
    // init() replaces it.
    m_dir.reset();
}

void tst_NamespaceDescription::readsAFullDescription()
{
    // In the raw string the backslashes reach the JSON reader untouched, and JSON then halves
    // them: four before "server" become two, giving the share name \\server\share. The drives
    // cover the four kinds, with E as the one that has no medium and therefore no path.
    const NamespaceDescription description = parseNamespaceDescription(withRoot(R"({
        "desktop": "$T/desktop", "home": "$T/home",
        "drives": [{"letter": "C", "kind": "fixed", "path": "$T/c", "label": "System"},
                   {"letter": "D", "kind": "cdwriter", "path": "$T/d", "label": "Backup disc"},
                   {"letter": "E", "kind": "cdrom", "medium": false},
                   {"letter": "Z", "kind": "removable", "medium": true, "path": "$T/samples"}],
        "shares": [{"name": "\\\\server\\share", "path": "$T/share"},
                   {"name": "\\\\nfs\\export\\path", "path": "$T/share"}],
        "folders": [{"clsid": "{4F0B6C9A-0000-4000-8000-000000000001}", "name": "Samples",
                     "parent": "desktop", "path": "$T/samples"},
                    {"clsid": "{4f0b6c9a-0000-4000-8000-00000000000a}", "name": "Empty",
                     "parent": "computer"}]})"),
                                                                       m_fileName);
    QCOMPARE(description.desktop, path("desktop"));
    QCOMPARE(description.home, path("home"));
    QVERIFY(description.drivesGiven);

    QCOMPARE(description.drives.size(), 4);
    const DriveDescription& c = description.drives[0];
    QCOMPARE(c.letter, u'C');
    QCOMPARE(c.kind, DriveKind::Fixed);
    QVERIFY(c.medium);
    QCOMPARE(c.hostPath, path("c"));
    QCOMPARE(c.label, QStringLiteral("System"));
    // A described drive is backed by a directory, so no device is recorded for it.
    QVERIFY(c.device.isEmpty());
    const DriveDescription& d = description.drives[1];
    QCOMPARE(d.letter, u'D');
    QCOMPARE(d.kind, DriveKind::CdWriter);
    QCOMPARE(d.label, QStringLiteral("Backup disc"));
    const DriveDescription& e = description.drives[2];
    QCOMPARE(e.letter, u'E');
    QCOMPARE(e.kind, DriveKind::CdRom);
    QVERIFY(!e.medium);
    QVERIFY(e.hostPath.isEmpty());
    QVERIFY(e.label.isEmpty());
    QCOMPARE(description.drives[3].kind, DriveKind::Removable);

    QCOMPARE(description.shares.size(), 2);
    QCOMPARE(description.shares[0].name, QStringLiteral("\\\\server\\share"));
    QCOMPARE(description.shares[0].hostPath, path("share"));
    // A share name may have more than two parts; here "nfs" is followed by "export" and "path".
    // Both shares use the same host directory, which is allowed, since only names must differ.
    QCOMPARE(description.shares[1].name, QStringLiteral("\\\\nfs\\export\\path"));

    QCOMPARE(description.folders.size(), 2);
    const ClassFolderDescription& samples = description.folders[0];
    QCOMPARE(samples.clsid, QStringLiteral("{4F0B6C9A-0000-4000-8000-000000000001}"));
    QCOMPARE(samples.name, QStringLiteral("Samples"));
    QCOMPARE(samples.parent, ClassFolderDescription::Parent::Desktop);
    QCOMPARE(samples.hostPath, std::optional<QByteArray>(path("samples")));
    QCOMPARE(description.folders[1].parent, ClassFolderDescription::Parent::Computer);
    // A folder without a path gives nullopt rather than an empty byte array, so "no directory" can
    // be told from a path.
    QCOMPARE(description.folders[1].hostPath, std::nullopt);
}

void tst_NamespaceDescription::appliesDefaults()
{
    // With "desktop" left out of the text, the host's value is used. Setting the variable makes
    // that value predictable and different from the fallback below HOME.
    qputenv("XDG_DESKTOP_DIR", path("desktop"));
    const NamespaceDescription description =
        parseNamespaceDescription(withRoot(R"({"drives": [{"letter": "C", "path": "$T/c"}],
                     "folders": [{"clsid": "{4F0B6C9A-0000-4000-8000-000000000001}",
                                  "name": "Samples"}]})"),
                                  m_fileName);
    // Neither directory is in the description: the desktop comes from XDG_DESKTOP_DIR set above,
    // and home from HOME as init() set it.
    QCOMPARE(description.desktop, path("desktop"));
    QCOMPARE(description.home, path("home"));
    QCOMPARE(description.drives.size(), 1);
    QCOMPARE(description.drives[0].kind, DriveKind::Fixed);
    QVERIFY(description.drives[0].medium);
    // With drives given, the host's shares are not read either.
    QVERIFY(description.shares.isEmpty());
    QCOMPARE(description.folders[0].parent, ClassFolderDescription::Parent::Desktop);
}

void tst_NamespaceDescription::writesPathsAsHostBytes_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("hostPath");
    QTest::newRow("trailing slash") << QByteArray("$T/x/") << QByteArray("$T/x");
    QTest::newRow("doubled slashes") << QByteArray("$T//y") << QByteArray("$T/y");
    // Trailing slashes are dropped, but the root must keep its single one or the path would become
    // empty.
    QTest::newRow("the root") << QByteArray("/") << QByteArray("/");
    QTest::newRow("a byte that is not UTF-8")
        << QByteArray("$T/caf\\uf0e9") << QByteArray("$T/caf\xe9");
    QTest::newRow("a backslash") << QByteArray("$T/a\\uf05cb") << QByteArray("$T/a\\b");
}

void tst_NamespaceDescription::writesPathsAsHostBytes()
{
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, hostPath);
    // Only the expected path is expanded here. The written one is expanded below, together with
    // the JSON around it.
    hostPath = withRoot(hostPath);
    // mkdir(2) takes the bytes as they are; Qt's file names would re-encode them.
    if (hostPath != "/")
        QCOMPARE(::mkdir(hostPath.constData(), 0700), 0);
    // QTemporaryDir removes by Qt file names too, which cannot spell every host name.
    const auto removal = qScopeGuard([&] {
        if (hostPath != "/")
            ::rmdir(hostPath.constData());
    });
    const NamespaceDescription description = parseNamespaceDescription(
        withRoot(R"({"drives": [], "home": ")" + written + R"("})"), m_fileName);
    QCOMPARE(description.home, hostPath);
}

// A name as long as the bound allows is taken whole; the rows of reportsFaults try one more.
void tst_NamespaceDescription::namesAsLongAsAllowed_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("name"); // the label, share name or display name read
    // The bound counts characters after JSON decoding. For the share it applies to one part, so
    // the whole name read is longer: 2 + 6 + 1 + 255 = 264 characters.
    const QByteArray longest(255, 'n');
    QTest::newRow("label") << R"({"drives": [{"letter": "C", "path": "$T/c", "label": ")" +
                                  longest + R"("}]})"
                           << QString::fromLatin1(longest);
    QTest::newRow("share name part") << R"({"drives": [], "shares": [{"name": "\\\\server\\)" +
                                            longest + R"(", "path": "$T/share"}]})"
                                     << "\\\\server\\" + QString::fromLatin1(longest);
    QTest::newRow("display name")
        << R"({"drives": [], "folders": [{"clsid": "{4F0B6C9A-0000-4000-8000-000000000001}", )"
           R"("name": ")" +
               longest + R"("}]})"
        << QString::fromLatin1(longest);
}

void tst_NamespaceDescription::namesAsLongAsAllowed()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, name);
    // Declared outside the try block so that the result is still there for the comparison.
    // Catching the error turns an unexpected refusal into a failure that shows its message.
    NamespaceDescription description;
    try {
        description = parseNamespaceDescription(withRoot(json), m_fileName);
    } catch (const ShellError& error) {
        QFAIL(qPrintable(error.message()));
    }
    // Works out which name the row is about from the first list that has an entry. That relies on
    // the share and folder rows giving "drives" as an empty list, which leaves description.drives
    // empty instead of filling it from the host. value(0) returns a default entry if there are no
    // folders, so the comparison fails rather than indexing past the end.
    const QString read = !description.drives.isEmpty()   ? description.drives[0].label
                         : !description.shares.isEmpty() ? description.shares[0].name
                                                         : description.folders.value(0).name;
    QCOMPARE(read, name);
}

// Rows give the faulty text, the place the message must name, such as drives[1].letter, and a
// fragment of the expectation. Apart from its one fault a row should be acceptable, or another
// check could fire first and name another place.
void tst_NamespaceDescription::reportsFaults_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QByteArray drive = R"({"letter": "C", "path": "$T/c"})";
    // The helpers wrap entries in a complete description. Those for shares and folders add an
    // empty "drives", so the outcome does not depend on the drives of the machine running the
    // tests.
    auto drives = [](const QByteArray& entries) { return R"({"drives": [)" + entries + "]}"; };
    auto shares = [](const QByteArray& entries) {
        return R"({"drives": [], "shares": [)" + entries + "]}";
    };
    auto folders = [](const QByteArray& entries) {
        return R"({"drives": [], "folders": [)" + entries + "]}";
    };
    // A bare member without the object's braces, so rows can add further members after it and
    // close the object themselves.
    const QByteArray clsid = R"("clsid": "{4F0B6C9A-0000-4000-8000-000000000001}")";

    QTest::newRow("top level not an object") << QByteArray("[]") << "the top level"
                                             << "an object";
    QTest::newRow("unknown key") << QByteArray(R"({"drive": []})") << "drive"
                                 << "a known key";
    // The position is that of the second key's opening quote: the third line starts with one
    // space, so the quote stands at 3:2.
    QTest::newRow("repeated key")
        << QByteArray("{\"drives\": [],\n \"home\": \"$T/c\",\n \"home\": \"$T/d\"}") << "home"
        << "each key once in an object; it is given again at 3:2";
    QTest::newRow("repeated key through an escape")
        << QByteArray(R"({"drives": [], "home": "$T/c", "\u0068ome": "$T/d"})") << "home"
        << "each key once in an object; it is given again at 1:";
    QTest::newRow("repeated key through an escape in a drive")
        << drives(R"({"letter": "C", "path": "$T/c", "\u006cabel": "x", "label": "y"})")
        << "drives[0].label"
        << "each key once";
    QTest::newRow("repeated key deep in a nested array")
        << QByteArray(R"({"drives": [[[{}], [{"a": 1, "b": [], "\u0061": 2}]]]})")
        << "drives[0][1][0].a"
        << "each key once";
    // The comma inside the label is text, not the start of a new member, and must not upset the
    // search. The first drive also has a "path", which is no repetition because it belongs to
    // another object.
    QTest::newRow("repeated key in a later drive")
        << drives(drive + R"(, {"letter": "D", "path": "$T/d", "label": "a,b", "path": "$T/c"})")
        << "drives[1].path"
        << "each key once";
    QTest::newRow("desktop not a string")
        << QByteArray(R"({"drives": [], "desktop": 1})") << "desktop"
        << "a string";
    QTest::newRow("home relative") << QByteArray(R"({"drives": [], "home": "home"})") << "home"
                                   << "an absolute path";
    QTest::newRow("home missing") << QByteArray(R"({"drives": [], "home": "$T/missing"})") << "home"
                                  << "does not exist";
    QTest::newRow("desktop a file")
        << QByteArray(R"({"drives": [], "desktop": "$T/file"})") << "desktop"
        << "is not a directory";
    QTest::newRow("drives not an array") << QByteArray(R"({"drives": {}})") << "drives"
                                         << "an array";
    QTest::newRow("drive not an object") << drives(R"("C")") << "drives[0]"
                                         << "an object";
    QTest::newRow("unknown drive key")
        << drives(R"({"letter": "C", "path": "$T/c", "colour": "red"})") << "drives[0].colour"
        << "a known key (letter, kind, medium, path or label), not this one";
    QTest::newRow("letter missing") << drives(R"({"path": "$T/c"})") << "drives[0].letter"
                                    << "one capital letter from C to Z";
    QTest::newRow("letter not a string")
        << drives(R"({"letter": 3, "path": "$T/c"})") << "drives[0].letter"
        << "a string";
    QTest::newRow("letter B") << drives(drive + R"(, {"letter": "B", "path": "$T/d"})")
                              << "drives[1].letter"
                              << "one capital letter from C to Z";
    QTest::newRow("letter in lower case")
        << drives(R"({"letter": "d", "path": "$T/d"})") << "drives[0].letter"
        << "one capital letter";
    QTest::newRow("two letters") << drives(R"({"letter": "CD", "path": "$T/d"})")
                                 << "drives[0].letter"
                                 << "one capital letter";
    // The entries are C, D and C again. The later one is blamed, and the message points back to
    // drives[0].
    QTest::newRow("duplicate letter")
        << drives(drive + R"(, {"letter": "D", "path": "$T/d"}, )" + drive) << "drives[2].letter"
        << "a letter that no other entry has; drives[0] has it too";
    QTest::newRow("unknown kind") << drives(R"({"letter": "C", "kind": "floppy", "path": "$T/c"})")
                                  << "drives[0].kind"
                                  << "fixed, removable, cdrom or cdwriter";
    QTest::newRow("medium not a boolean")
        << drives(R"({"letter": "E", "kind": "cdrom", "medium": "no"})") << "drives[0].medium"
        << "true or false";
    // No kind is given, so the default, fixed, applies. The fault is put on "medium", not on the
    // absent path.
    QTest::newRow("fixed drive without medium")
        << drives(R"({"letter": "E", "medium": false})") << "drives[0].medium"
        << "true for a fixed drive";
    // A medium is assumed when the key is absent, for a CD-ROM too, and a medium needs a directory
    // to show.
    QTest::newRow("medium without path")
        << drives(R"({"letter": "E", "kind": "cdrom"})") << "drives[0].path"
        << "needs a path";
    QTest::newRow("path without medium")
        << drives(R"({"letter": "E", "kind": "cdrom", "medium": false, "path": "$T/d"})")
        << "drives[0].path"
        << "no path for a drive without a medium";
    QTest::newRow("drive path relative")
        << drives(R"({"letter": "C", "path": "ns/c"})") << "drives[0].path"
        << "an absolute path";
    // A path is matched against the drives' by its segments: "C:\\desk" could not be
    // found for a desktop below a drive written with "..".
    QTest::newRow("drive path with a dot-dot segment")
        << drives(R"({"letter": "C", "path": "$T/c/../c"})") << "drives[0].path"
        << "without \".\" or \"..\" segments";
    QTest::newRow("desktop path with a dot segment")
        << QByteArray(R"({"drives": [], "desktop": "$T/./c"})") << "desktop"
        << "without \".\" or \"..\" segments";
    QTest::newRow("drive path missing")
        << drives(R"({"letter": "C", "path": "$T/nothing"})") << "drives[0].path"
        << "does not exist";
    QTest::newRow("drive path a file")
        << drives(R"({"letter": "C", "path": "$T/file"})") << "drives[0].path"
        << "is not a directory";
    // C functions end a string at the first NUL and would see "$T/c", which exists. The check
    // therefore has to come before the path is looked up.
    QTest::newRow("drive path with NUL")
        << drives(R"({"letter": "C", "path": "$T/c\u0000"})") << "drives[0].path"
        << "NUL";
    QTest::newRow("share name without share")
        << shares(R"({"name": "\\\\server", "path": "$T/share"})") << "shares[0].name"
        << "of the form \\\\server\\share";
    QTest::newRow("share name with slashes")
        << shares(R"({"name": "//server/share", "path": "$T/share"})") << "shares[0].name"
        << "of the form";
    // After JSON decoding this is \\server\\share, with an empty part between the two inner
    // backslashes.
    QTest::newRow("share name with an empty part")
        << shares(R"({"name": "\\\\server\\\\share", "path": "$T/share"})") << "shares[0].name"
        << "of the form";
    QTest::newRow("share without path")
        << shares(R"({"name": "\\\\server\\share"})") << "shares[0].path"
        << "the host directory of the share";
    // Share names are compared without regard to case, so these two would name the same share.
    QTest::newRow("duplicate share in another case")
        << shares(R"({"name": "\\\\server\\share", "path": "$T/share"},
                     {"name": "\\\\SERVER\\Share", "path": "$T/share"})")
        << "shares[1].name"
        << "shares[0] has it too";
    QTest::newRow("clsid without braces")
        << folders(R"({"clsid": "4F0B6C9A-0000-4000-8000-000000000001", "name": "S"})")
        << "folders[0].clsid"
        << "a class identifier in braces";
    QTest::newRow("clsid not hexadecimal")
        << folders(R"({"clsid": "{4F0B6C9A-0000-4000-8000-00000000000G}", "name": "S"})")
        << "folders[0].clsid"
        << "hexadecimal";
    // The length and the number of hyphens are right, but the groups have 9 and 3 digits where 8
    // and 4 belong. Counting characters alone would let it through.
    QTest::newRow("clsid groups misplaced")
        << folders(R"({"clsid": "{4F0B6C9A0-000-4000-8000-000000000001}", "name": "S"})")
        << "folders[0].clsid"
        << "a class identifier";
    // Identifiers are hexadecimal, so case makes no difference and the second entry is the same
    // class as the first.
    QTest::newRow("duplicate clsid in another case")
        << folders(
               "{" + clsid +
               R"(, "name": "A"}, {"clsid": "{4f0b6c9a-0000-4000-8000-000000000001}", "name": "B"})")
        << "folders[1].clsid"
        << "folders[0] has it too";
    // The shell's own folders: a described one with the same identifier would become it.
    QTest::newRow("clsid of Computer")
        << folders(R"({"clsid": "{20d04fe0-3aea-1069-a2d8-08002b30309d}", "name": "S"})")
        << "folders[0].clsid"
        << "a class identifier of the folder's own; {20d04fe0-3aea-1069-a2d8-08002b30309d} is "
           "Computer's";
    QTest::newRow("clsid of Network")
        << folders(R"({"clsid": "{F02C1A0D-BE21-4350-88B0-7367FC96EF3C}", "name": "S"})")
        << "folders[0].clsid"
        << "is Network's";
    QTest::newRow("clsid of the desktop")
        << folders(R"({"clsid": "{6D8A1C3E-52B4-4F0A-9C7E-3B1F0D2A4E01}", "name": "S"})")
        << "folders[0].clsid"
        << "is the desktop's";
    QTest::newRow("clsid of home")
        << folders(R"({"clsid": "{6D8A1C3E-52B4-4F0A-9C7E-3B1F0D2A4E02}", "name": "S"})")
        << "folders[0].clsid"
        << "is the home folder's";
    QTest::newRow("NUL in a share name")
        << shares(R"({"name": "\\\\server\\sh\u0000are", "path": "$T/share"})") << "shares[0].name"
        << "a share name without control characters";
    QTest::newRow("line break in a folder name")
        << folders("{" + clsid + R"(, "name": "Sam\nples"})") << "folders[0].name"
        << "a display name without control characters";
    QTest::newRow("NUL in a label")
        << drives(R"({"letter": "C", "path": "$T/c", "label": "a\u0000b"})") << "drives[0].label"
        << "a label without control characters";
    // What a view shows whole on one line is as long as a host name at most.
    QTest::newRow("label of 3 MiB") << drives(R"({"letter": "C", "path": "$T/c", "label": ")" +
                                              QByteArray(3 << 20, 'x') + R"("})")
                                    << "drives[0].label"
                                    << "a label of at most 255 characters, not 3145728";
    QTest::newRow("share name with a part too long")
        << shares(R"({"name": "\\\\server\\)" + QByteArray(256, 's') + R"(", "path": "$T/share"})")
        << "shares[0].name"
        << "a share name with parts of at most 255 characters, not 256";
    // Goes over the bound for the whole name while its parts stay short. Decoded, "\\server" has 8
    // characters and the 500 parts add 10 * 7 + 90 * 8 + 400 * 9 = 4,390, so 4,398 in total
    // against 4,096. The longest part, "part-499", has 8 characters, far from the bound for parts.
    QByteArray longShare = R"(\\\\server)";
    for (int i = 0; i < 500; ++i)
        longShare += R"(\\part-)" + QByteArray::number(i);
    QTest::newRow("share name too long")
        << shares(R"({"name": ")" + longShare + R"(", "path": "$T/share"})") << "shares[0].name"
        << "a share name of at most 4096 characters";
    QTest::newRow("folder name too long")
        << folders("{" + clsid + R"(, "name": ")" + QByteArray(256, 'n') + R"("})")
        << "folders[0].name"
        << "a display name of at most 255 characters";
    QTest::newRow("folder without name") << folders("{" + clsid + "}") << "folders[0].name"
                                         << "the folder's display name";
    QTest::newRow("folder with empty name")
        << folders("{" + clsid + R"(, "name": ""})") << "folders[0].name"
        << "display name";
    // One letter more than an accepted value, so a match on the beginning of the word would not
    // do.
    QTest::newRow("unknown parent")
        << folders("{" + clsid + R"(, "name": "S", "parent": "computers"})") << "folders[0].parent"
        << "desktop or computer";
    QTest::newRow("folder path missing")
        << folders("{" + clsid + R"(, "name": "S", "path": "$T/gone"})") << "folders[0].path"
        << "does not exist";
    // The missing directory makes the parser quote the path. Characters that would not show in the
    // message must appear there as code points, so the reader can see why the path differs from
    // what it seems to be.
    QTest::newRow("path with invisible characters")
        << QByteArray(R"({"drives": [], "home": "$T/gone\uE000\u200B"})") << "home"
        << "/gone<U+E000><U+200B>\" does not exist";
}

void tst_NamespaceDescription::reportsFaults()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    try {
        // Returning normally is the failure here, since the QFAIL after it is reached only if
        // nothing was thrown.
        parseNamespaceDescription(withRoot(json), m_fileName);
        QFAIL("a faulty description was accepted");
    } catch (const ShellError& error) {
        const QString message = error.message();
        QVERIFY2(message.contains(u'"' + m_fileName + u'"'), qPrintable(message));
        // The colons on both sides pin the whole key, so an error about drives[0] cannot pass for
        // one about drives[0].path.
        QVERIFY2(message.contains(QStringLiteral(": ") + key + QStringLiteral(": expected ")),
                 qPrintable(message));
        QVERIFY2(message.contains(expected), qPrintable(message));
    }
}

void tst_NamespaceDescription::reportsBadJsonWithLineAndColumn_data()
{
    // Where the offending character stands; the parser stops on it or just after it.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("says"); // empty: "not valid JSON at" the place
    // These texts contain no "$T" and are parsed as they stand, which keeps the columns fixed.
    QTest::newRow("missing comma on line 3")
        << QByteArray("{\n  \"drives\": []\n  \"home\": \"/\"\n}") << 3 << 3 << QString();
    // The three accented letters take two bytes each in UTF-8. Counted in characters the stray "2"
    // is at column 12; counted in bytes it would be at 15.
    QTest::newRow("columns count characters, not bytes")
        << QByteArray("{\"h\u00e9\u00e9\u00e9\": 1 2}") << 1 << 12 << QString();
    QTest::newRow("garbage after the object") << QByteArray("{}\n\n  x") << 3 << 3 << QString();
    // The text has 12 characters, so the place reported is the one just past its end.
    QTest::newRow("cut short") << QByteArray("{\"drives\": [") << 1 << 13 << QString();
    // Qt's reader stops past 1,024 levels; a description has three.
    QTest::newRow("nested too deeply")
        << QByteArray("{\"drives\": " + QByteArray(2000, '[') + QByteArray(2000, ']') + "}") << 1
        << 1036 << QStringLiteral("faulty at 1:1036: it nests arrays and objects too deeply");
}

void tst_NamespaceDescription::reportsBadJsonWithLineAndColumn()
{
    QFETCH(QByteArray, json);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, says);
    try {
        parseNamespaceDescription(json, m_fileName);
        QFAIL("bad JSON was accepted");
    } catch (const ShellError& error) {
        const QString message = error.message();
        QVERIFY2(message.contains(u'"' + m_fileName + u'"'), qPrintable(message));
        // Rows with their own wording carry the place in that text, so line and column are not
        // used for them.
        if (!says.isEmpty()) {
            QVERIFY2(message.contains(says), qPrintable(message));
            return;
        }
        // The parser may stop on the offending character or one past it, so either column is
        // accepted. The colon after the column keeps 1:1 from matching 1:12.
        const QString on = QStringLiteral("not valid JSON at %1:%2:").arg(line).arg(column);
        const QString after = QStringLiteral("not valid JSON at %1:%2:").arg(line).arg(column + 1);
        QVERIFY2(message.contains(on) || message.contains(after), qPrintable(message));
    }
}

void tst_NamespaceDescription::reportsUnreadableFiles_data()
{
    QTest::addColumn<QByteArray>("relative");
    QTest::addColumn<QString>("expected");
    // The fragments begin with the quote that closes the file name, so the reason must follow the
    // name directly.
    QTest::newRow("missing") << QByteArray("none.json") << QStringLiteral("\": it does not exist.");
    QTest::newRow("a directory") << QByteArray("c")
                                 << QStringLiteral("\": it is a folder, not a file.");
    QTest::newRow("far too large") << QByteArray("large.json") << QStringLiteral("larger than");
    QTest::newRow("a named pipe") << QByteArray("pipe.json")
                                  << QStringLiteral("\": it is not a regular file");
}

void tst_NamespaceDescription::reportsUnreadableFiles()
{
    QFETCH(QByteArray, relative);
    QFETCH(QString, expected);
    const QString fileName = QFile::decodeName(path(relative));
    // resize() gives the file 5 * 1,024 * 1,024 = 5,242,880 bytes without writing them, which is
    // enough because the size alone must lead to the refusal. The file is closed at the end of the
    // block, before it is read.
    if (relative == "large.json") {
        QFile large(fileName);
        QVERIFY(large.open(QIODevice::WriteOnly));
        QVERIFY(large.resize(5 * 1024 * 1024));
    }
    // An ordinary blocking open of a pipe for reading waits until a writer appears, and there is
    // none here. A reader that did not deal with this would hang the test instead of failing it.
    if (relative == "pipe.json")
        QCOMPARE(::mkfifo(QFile::encodeName(fileName).constData(), 0600), 0);
    try {
        readNamespaceDescription(fileName);
        QFAIL("an unreadable description was accepted");
    } catch (const ShellError& error) {
        QVERIFY2(error.message().contains(u'"' + fileName + u'"'), qPrintable(error.message()));
        QVERIFY2(error.message().contains(expected), qPrintable(error.message()));
    }
}

// parseDescribedNamespace() takes only what the text says: what is absent stays empty, where
// parseNamespaceDescription() would fill in the host's desktop and drives. Paths are handed back
// through the list for the caller to look up.
void tst_NamespaceDescription::describedOnlyLeavesTheHostOut()
{
    QFile file(m_fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(withRoot(R"({"home": "$T/c", "shares": [{"name": "\\\\s\\t", "path": "$T/share"}],
                           "folders": [{"clsid": "{4F0B6C9A-0000-4000-8000-000000000001}",
                                        "name": "S", "path": "$T/samples"}]})"));
    // Flushes the text to disk; readDescriptionFile() opens the file by name and could otherwise
    // find it empty.
    file.close();
    QVector<DescribedPath> paths;
    const NamespaceDescription description =
        parseDescribedNamespace(readDescriptionFile(m_fileName), m_fileName, &paths);
    // Every path is given to be looked up, with what stands on it.
    const QString root = QFile::decodeName(m_root);
    QStringList given;
    for (const DescribedPath& path : std::as_const(paths)) {
        QCOMPARE(path.hostPath, QFile::encodeName(path.written));
        given << path.key + u'=' + path.written + u'=' + path.what;
    }
    // The order is fixed: shares, then folders, then home, although "home" comes first in the
    // text. An entry joins the key that gave the path, the path as written and the words for what
    // stands on it.
    QCOMPARE(given, QStringList({"shares[0].path=" + root + "/share=the share \\\\s\\t",
                                 "folders[0].path=" + root + "/samples=the folder \"S\"",
                                 "home=" + root + "/c=the home folder"}));
    QCOMPARE(description.home, path("c"));
    QVERIFY(description.desktop.isEmpty());
    // Tells "no drives key" from an empty list. The empty drives below would look the same in both
    // cases.
    QVERIFY(!description.drivesGiven);
    QVERIFY(description.drives.isEmpty());
    QVERIFY(description.sharesGiven);
    QCOMPARE(description.shares.size(), 1);
}

// Reads the real machine, so only what holds on any host is checked: the first drive. Later drives
// and their letters depend on what is mounted.
void tst_NamespaceDescription::readsTheHostsDrivesWithoutDrives()
{
    const NamespaceDescription description = parseNamespaceDescription(
        withRoot(R"({"shares": [{"name": "\\\\s\\t", "path": "$T/share"}]})"), m_fileName);
    QVERIFY(!description.drivesGiven);
    // Every host has a root file system, and it is C:.
    QVERIFY(!description.drives.isEmpty());
    QCOMPARE(description.drives[0].letter, u'C');
    QCOMPARE(description.drives[0].hostPath, QByteArray("/"));
    // Described shares stand in for the host's.
    QCOMPARE(description.shares.size(), 1);
    QCOMPARE(description.shares[0].name, QStringLiteral("\\\\s\\t"));
}

// "$HOME" in the first column belongs to the file and is expanded by the code under test, while
// "$T" in the last column is replaced by the test. Lines that cannot be used, such as comments,
// relative values or values without a closing quote, lead to the default, Desktop below home.
// Results such as /srv/desk are not created here, so finding the desktop does not require it to
// exist.
void tst_NamespaceDescription::findsTheHostDesktop_data()
{
    QTest::addColumn<QByteArray>("userDirs"); // empty: no user-dirs.dirs
    QTest::addColumn<QByteArray>("environment");
    QTest::addColumn<QByteArray>("desktop");
    QTest::newRow("no file") << QByteArray() << QByteArray() << QByteArray("$T/home/Desktop");
    QTest::newRow("below home") << QByteArray("XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n") << QByteArray()
                                << QByteArray("$T/home/Bureau");
    // The slash after $HOME is dropped, so the desktop is home itself and not a path ending in a
    // slash.
    QTest::newRow("home itself") << QByteArray("XDG_DESKTOP_DIR=\"$HOME/\"\n") << QByteArray()
                                 << QByteArray("$T/home");
    // Other keys are passed over, and the last line counts even without a line break at its end.
    QTest::newRow("absolute") << QByteArray(
                                     "XDG_DOWNLOAD_DIR=\"/dl\"\nXDG_DESKTOP_DIR=\"/srv/desk\"")
                              << QByteArray() << QByteArray("/srv/desk");
    // The second assignment is indented, so blanks before the key are allowed as well.
    QTest::newRow("last line wins")
        << QByteArray("XDG_DESKTOP_DIR=\"/one\"\n  XDG_DESKTOP_DIR=\"/two\"\n") << QByteArray()
        << QByteArray("/two");
    QTest::newRow("quoted characters")
        << QByteArray(R"(XDG_DESKTOP_DIR="$HOME/My \"Desk\" \\ here")") << QByteArray()
        << QByteArray(R"($T/home/My "Desk" \ here)");
    QTest::newRow("comment") << QByteArray("# XDG_DESKTOP_DIR=\"/x\"\n") << QByteArray()
                             << QByteArray("$T/home/Desktop");
    QTest::newRow("relative value") << QByteArray("XDG_DESKTOP_DIR=\"Desk\"\n") << QByteArray()
                                    << QByteArray("$T/home/Desktop");
    QTest::newRow("unterminated value")
        << QByteArray("XDG_DESKTOP_DIR=\"/x\n") << QByteArray() << QByteArray("$T/home/Desktop");
    QTest::newRow("environment first") << QByteArray("XDG_DESKTOP_DIR=\"/x\"\n")
                                       << QByteArray("/env/desk") << QByteArray("/env/desk");
}

void tst_NamespaceDescription::findsTheHostDesktop()
{
    QFETCH(QByteArray, userDirs);
    QFETCH(QByteArray, environment);
    QFETCH(QByteArray, desktop);
    // The file goes into the directory XDG_CONFIG_HOME names. Leaving the block closes it, so its
    // content is on disk before hostDesktopDirectory() reads it. For an empty row no file is made
    // at all.
    if (!userDirs.isEmpty()) {
        QFile file(QFile::decodeName(path("config/user-dirs.dirs")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(userDirs);
    }
    // Set only when the row has a value; otherwise the variable stays unset, as init() left it.
    if (!environment.isEmpty())
        qputenv("XDG_DESKTOP_DIR", environment);
    QCOMPARE(hostDesktopDirectory(), withRoot(desktop));
}

// Runs the tests under a QCoreApplication, so no display is needed. The .moc file must be included
// after the class because Q_OBJECT is used in a .cpp file, and the meta-object code needs the full
// declaration.
QTEST_GUILESS_MAIN(tst_NamespaceDescription)
#include "tst_namespacedescription.moc"
