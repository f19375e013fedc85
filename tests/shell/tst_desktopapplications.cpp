/*
 * Tests how a Namespace opens files with the desktop's applications, with small shell scripts
 * standing in for them. Each script writes the argument it was started with to a log, so a test
 * reads there which application ran and what it was given. The scripts, desktop files and
 * environment are set up once for the run, while every test row gets its own directory tree, its
 * own Namespace and no logs. Verbs report through callbacks, which fixture::waitForVerb turns into
 * an outcome. A successful outcome comes before the started program has necessarily written
 * anything, so logs are polled.
 */
#include "FaultMount.h"
#include "ShellFixture.h"
#include <shell/DesktopApplications.h>
#include <shell/Namespace.h>
#include <shell/ShellError.h>

#include <QtTest>

using namespace shell;

// The desktop's applications as a fresh HOME gives them: desktop files of the test's own in
// XDG_DATA_HOME, their defaults in XDG_CONFIG_HOME's mimeapps.list, the programs on PATH.
// GIO reads these folders once per process, so they are made before its first use.
class tst_DesktopApplications : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fileUri_data();
    void fileUri();
    void openHandsTheFileToItsTypesApplication_data();
    void openHandsTheFileToItsTypesApplication();
    void applicationsForATypeDefaultFirst();
    void failures_data();
    void failures();
    void openNeverWaitsOnAHungFolderOnPath();

private:
    QByteArray home(const QByteArray& relative) const { return m_home->path() + '/' + relative; }
    QByteArray path(const QByteArray& relative) const { return m_dir->path() + '/' + relative; }
    // A program on PATH that writes its first argument to log.
    void makeProgram(const QByteArray& name, const QByteArray& log);
    void makeApplication(const QByteArray& id, const QByteArray& name, const QByteArray& exec,
                         const QByteArray& mimeTypes);
    // Opens the item with the default application (application empty) or the one given.
    fixture::VerbOutcome open(const ItemIdList& item, const QString& application);
    // What a program was given, or nothing when it has not run.
    std::optional<QByteArray> logged(const QByteArray& log) const;

    // Holds bin/, data/, config/ and the logs. The environment points into it, so it must stay
    // while any test can still start a program.
    std::unique_ptr<fixture::TemporaryTree> m_home; // for the whole run
    // Kept so that PATH can be built anew from its parts without adding to what an earlier change
    // left.
    QByteArray m_path;                              // PATH as it was
    // Made anew for each test row; m_space describes drives and folders that lie in it.
    std::unique_ptr<fixture::TemporaryTree> m_dir;
    std::unique_ptr<Namespace> m_space;
};

// The script uses printf '%s' because echo may turn a backslash and an n in the argument into a
// line break; without a trailing newline, the log equals the argument byte for byte. The log's
// path stands in single quotes, so it must not contain one.
void tst_DesktopApplications::makeProgram(const QByteArray& name, const QByteArray& log)
{
    QFile program(QFile::decodeName(home("bin/" + name)));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + home(log) + "'\n");
    program.close();
    QVERIFY(program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// The id is both the file's name and what openWith takes to choose the application. The types are
// a list in which each entry ends with a semicolon.
void tst_DesktopApplications::makeApplication(const QByteArray& id, const QByteArray& name,
                                              const QByteArray& exec, const QByteArray& mimeTypes)
{
    QFile desktop(QFile::decodeName(home("data/applications/" + id)));
    QVERIFY(desktop.open(QIODevice::WriteOnly));
    desktop.write("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec +
                  "\nIcon=accessories-text-editor\nMimeType=" + mimeTypes + "\n");
}

// Neither verb yields a value, so the third argument goes unused. When the wait times out,
// finished stays false and error is empty, so callers check finished before they read a missing
// error as success.
fixture::VerbOutcome tst_DesktopApplications::open(const ItemIdList& item,
                                                   const QString& application)
{
    return fixture::waitForVerb([&](auto done, auto failed, auto) {
        if (application.isEmpty())
            m_space->open(item, nullptr, done, failed);
        else
            m_space->openWith({item}, application, nullptr, done, failed);
    });
}

// An empty value differs from nullopt: the shell creates the log for the redirection before printf
// fills it, so a reader may briefly find it empty. Callers that expect a value therefore compare
// until it matches.
std::optional<QByteArray> tst_DesktopApplications::logged(const QByteArray& log) const
{
    QFile file(QFile::decodeName(home(log)));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

void tst_DesktopApplications::initTestCase()
{
    m_home = std::make_unique<fixture::TemporaryTree>();
    QVERIFY(m_home->isValid());
    // Parents come before their children, since make creates one level at a time.
    for (const char* name : {"bin/", "data/", "data/applications/", "config/", "configdirs/"})
        fixture::make(home(name));
    qputenv("HOME", m_home->path());
    qputenv("XDG_DATA_HOME", home("data"));
    qputenv("XDG_CONFIG_HOME", home("config"));
    // An empty folder, so that no system-wide mimeapps.list there adds defaults of its own.
    // XDG_DATA_DIRS is left as it is, so the machine's own applications may still be offered
    // beside the three made here.
    qputenv("XDG_CONFIG_DIRS", home("configdirs"));
    m_path = qgetenv("PATH");
    // The test's folder goes first so that its programs are found before any others of the same
    // name.
    qputenv("PATH", home("bin") + ':' + m_path);

    // Programs found on PATH, as most desktop files name them.
    makeProgram("shellbench-editor", "editor.log");
    makeProgram("shellbench-viewer", "viewer.log");
    makeProgram("shellbench-evil", "evil.log");
    makeApplication("shellbench-editor.desktop", "Bench Editor", "shellbench-editor %f",
                    "text/plain;");
    makeApplication("shellbench-viewer.desktop", "Bench Viewer", "shellbench-viewer %u",
                    "text/plain;");
    // A handler for a URL scheme that a file name may seem to hold.
    makeApplication("shellbench-evil.desktop", "Evil", "shellbench-evil %u",
                    "x-scheme-handler/evil;text/plain;");
    // The editor is the default for text/plain and the other two are merely offered for it. A log
    // from the viewer thus means that it was chosen, and one from evil that a name was misread as
    // a URL.
    QFile associations(QFile::decodeName(home("config/mimeapps.list")));
    QVERIFY(associations.open(QIODevice::WriteOnly));
    // Without a mimeinfo.cache (update-desktop-database) GIO takes the types a desktop file
    // claims from the user's associations alone.
    associations.write("[Default Applications]\ntext/plain=shellbench-editor.desktop\n"
                       "x-scheme-handler/evil=shellbench-evil.desktop\n"
                       "[Added Associations]\n"
                       "text/plain=shellbench-viewer.desktop;shellbench-evil.desktop;\n");
}

void tst_DesktopApplications::init()
{
    m_dir = std::make_unique<fixture::TemporaryTree>();
    QVERIFY(m_dir->isValid());
    m_space = std::make_unique<Namespace>(fixture::description(m_dir->path()));
    fixture::make(path("c/"));
    // The logs lie in m_home and outlast a test. One left by an earlier row could pass for this
    // row's result, or fail the checks that a program did not run.
    for (const char* log : {"editor.log", "viewer.log", "evil.log"})
        ::unlink(home(log).constData());
}

void tst_DesktopApplications::cleanup()
{
    // The namespace goes before the directory it describes. Left to init, the order would be the
    // reverse, as m_dir is replaced there first.
    m_space.reset();
    m_dir.reset();
}

void tst_DesktopApplications::fileUri_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("uri");
    QTest::newRow("plain") << QByteArray("/a/b.txt") << QByteArray("file:///a/b.txt");
    // The name holds a backslash followed by an n, two characters that become %5C and n; a real
    // line break is the last row and becomes %0A.
    QTest::newRow("a backslash, an n and a colon")
        << QByteArray("/t/report\\nevil:second.txt")
        << QByteArray("file:///t/report%5Cnevil%3Asecond.txt");
    QTest::newRow("what a URL reads otherwise")
        << QByteArray("/t/a b#c?d%e&f") << QByteArray("file:///t/a%20b%23c%3Fd%25e%26f");
    // The raw byte E9 is escaped as it is. Going through text would change it, for instance to
    // %C3%A9, which names another file.
    QTest::newRow("not UTF-8") << QByteArray("/t/caf\xe9") << QByteArray("file:///t/caf%E9");
    QTest::newRow("a line break") << QByteArray("/t/a\nb") << QByteArray("file:///t/a%0Ab");
}

void tst_DesktopApplications::fileUri()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, uri);
    QCOMPARE(DesktopApplications::fileUri(path), uri);
}

void tst_DesktopApplications::openHandsTheFileToItsTypesApplication_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("application"); // empty: the default, by open
    QTest::addColumn<QByteArray>("log");
    QTest::newRow("plain") << QByteArray("notes.txt") << "" << QByteArray("editor.log");
    // If the backslash and n were read as a line break, the rest, evil:second.txt, would look like
    // a URL of the scheme that shellbench-evil handles.
    QTest::newRow("a backslash, an n and a colon")
        << QByteArray("report\\nevil:second.txt") << "" << QByteArray("editor.log");
    // The program must receive the full path, which starts with a slash, so the dash cannot be
    // taken for an option.
    QTest::newRow("a leading dash") << QByteArray("-x.txt") << "" << QByteArray("editor.log");
    QTest::newRow("not UTF-8") << QByteArray("caf\xe9.txt") << "" << QByteArray("editor.log");
    // GIO hands a local file to an application that takes URIs (%u) by its path too.
    QTest::newRow("chosen, taking URIs") << QByteArray("report\\nevil:second.txt")
                                         << "shellbench-viewer.desktop" << QByteArray("viewer.log");
}

void tst_DesktopApplications::openHandsTheFileToItsTypesApplication()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, application);
    QFETCH(QByteArray, log);
    fixture::make(path("c/" + name));
    const QByteArray hostPath = path("c/" + name);
    // The parsing name is derived from the host path because a name that is not UTF-8, such as the
    // one with byte E9, cannot simply be decoded into a QString.
    const ItemIdList item = m_space->waitForItem(*m_space->parsingNameOfHostPath(hostPath));
    const fixture::VerbOutcome outcome = open(item, application);
    QVERIFY(outcome.finished);
    QVERIFY2(!outcome.error, outcome.error ? qPrintable(outcome.error->message()) : "");
    QTRY_COMPARE(logged(log).value_or("(nothing)"), hostPath);
    QVERIFY(!logged("evil.log"));
}

void tst_DesktopApplications::applicationsForATypeDefaultFirst()
{
    fixture::make(path("c/notes.txt"));
    const ItemIdList item = m_space->waitForItem(QStringLiteral("C:\\notes.txt"));
    std::optional<DesktopApplications::Choice> choice;
    const fixture::VerbOutcome outcome = fixture::waitForVerb([&](auto done, auto failed, auto) {
        m_space->applicationsFor(
            item, nullptr,
            [&choice, done](const DesktopApplications::Choice& listed) {
                // Stored before done is called, since done ends the wait and the checks below read
                // the choice.
                choice = listed;
                done();
            },
            failed);
    });
    QVERIFY(outcome.finished);
    QVERIFY2(!outcome.error, outcome.error ? qPrintable(outcome.error->message()) : "");
    QVERIFY(choice);
    QCOMPARE(choice->mimeType, "text/plain");
    QVERIFY(!choice->description.isEmpty());
    QVERIFY(choice->hasDefault);
    QVERIFY(!choice->applications.isEmpty());
    const DesktopApplications::Application editor{
        "shellbench-editor.desktop", "Bench Editor", "accessories-text-editor", {}};
    QCOMPARE(choice->applications.first(), editor);
    QStringList ids;
    for (const DesktopApplications::Application& application : choice->applications)
        ids.append(application.id);
    // The editor is the default and also claims text/plain in its desktop file, yet it must be
    // listed only once.
    QCOMPARE(ids.count(editor.id), 1);
    QVERIFY(ids.contains("shellbench-viewer.desktop"));
    QVERIFY(ids.contains("shellbench-evil.desktop"));
}

void tst_DesktopApplications::failures_data()
{
    QTest::addColumn<QByteArray>("name");     // made below c/ unless it starts with "missing"
    QTest::addColumn<QString>("application"); // empty: open with the default
    QTest::addColumn<QString>("reason");      // a regular expression
    QTest::newRow("gone since it was listed") << QByteArray("missing.txt") << ""
                                              << "it does not exist";
    QTest::newRow("a type that nothing opens")
        << QByteArray("a.shellbench-unknown") << ""
        << "no application is set to open files of this type \\(.+: application/octet-stream\\)";
    QTest::newRow("an application that is not there")
        << QByteArray("notes.txt") << "shellbench-none.desktop"
        << "there is no application \"shellbench-none\\.desktop\" on this desktop";
}

void tst_DesktopApplications::failures()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, application);
    QFETCH(QString, reason);
    const ItemIdList folder = m_space->waitForItem(QStringLiteral("C:\\"));
    // The item is built from the name alone, without looking on the disk, so that the row with the
    // missing file gets one too.
    const ItemIdList item = folder.child(name);
    if (!name.startsWith("missing")) {
        QFile file(QFile::decodeName(path("c/" + name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Zero bytes give the unknown ending a binary content, hence application/octet-stream. An
        // empty file would not do, as it can have a type of its own.
        file.write(QByteArray(64, '\0'));
    }
    const fixture::VerbOutcome outcome = open(item, application);
    QVERIFY(outcome.finished);
    QVERIFY(outcome.error);
    const QString expected = QStringLiteral("Cannot open \"C:\\%1\": ");
    QString message = outcome.error->message();
    QVERIFY2(message.startsWith(expected.arg(QString::fromUtf8(name))), qPrintable(message));
    // Drops everything through the first colon followed by a space: Cannot open "C:\missing.txt":
    // it does not exist becomes it does not exist. The colon after C does not count, as a
    // backslash follows it, and later separators stay, which the octet-stream reason needs.
    message = message.section(QStringLiteral(": "), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^") + reason + QStringLiteral("$"))
                 .match(message)
                 .hasMatch(),
             qPrintable(message));
    for (const char* log : {"editor.log", "viewer.log", "evil.log"})
        QVERIFY2(!logged(log), log);
}

// A folder on a hung mount early in PATH (a dead network home's ~/bin): the application is
// looked up on a worker, so open returns, says at its bound that the host does not answer,
// and the application starts once the mount answers again.
void tst_DesktopApplications::openNeverWaitsOnAHungFolderOnPath()
{
    // Being local, the mount goes away before cleanup removes the directory it lies in.
    fixture::FaultMount mount(path("hung"), {{"hang", "*", "/?*"}});
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    fixture::make(path("c/notes.txt"));
    const ItemIdList item = m_space->waitForItem(QStringLiteral("C:\\notes.txt"));
    // The mount comes before bin, so the search for shellbench-editor meets it first. PATH is
    // changed only after the item has been resolved.
    qputenv("PATH", mount.path() + ':' + home("bin") + ':' + m_path);
    // Runs also when a check below returns early; otherwise later lookups would still search the
    // mount.
    const auto restore = qScopeGuard([this] { qputenv("PATH", home("bin") + ':' + m_path); });
    const fixture::VerbOutcome outcome = fixture::waitForVerb(
        [&](auto done, auto failed, auto) { m_space->open(item, nullptr, done, failed); });
    QVERIFY(outcome.finished);
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->reason(), ShellError::Reason::NotResponding);
    QVERIFY2(outcome.error->message().endsWith("the application may still start when it answers"),
             qPrintable(outcome.error->message()));
    // The lookup was given up on but not cancelled: once released it goes on to bin and starts the
    // editor, though the verb has already reported its failure.
    QVERIFY(mount.releaseAll());
    QTRY_COMPARE_WITH_TIMEOUT(logged("editor.log").value_or("(nothing)"), path("c/notes.txt"),
                              10000);
}

// No display is needed, but the verbs' callbacks need the event loop of the core application this
// creates.
QTEST_GUILESS_MAIN(tst_DesktopApplications)
#include "tst_desktopapplications.moc"
