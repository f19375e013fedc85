/*
 * Drives controls::ShellMenu through its Open With submenu and its properties dialog. initTestCase
 * builds a private set of applications and points the environment at it before the application
 * object exists; init then gives each test a new ShellFixture and a parent widget. The tests find
 * menus, actions and labels by object name and wait for what arrives later. Whether an application
 * was really started is read from the log its script writes.
 */
#include "ShellFixture.h"

#include <views/ShellMenu.h>

#include <forms/TApplication.h>

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTest>

// The desktop's applications come from a fresh HOME of the test's own: two desktop files
// for text/plain (indexed by the desktop's own update-desktop-database) and a mimeapps.list
// that makes the second of them the default. They are
// set before anything asks the desktop, which reads them once.
class tst_ShellMenu : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void openWithListsTheDefaultFirst_data();
    void openWithListsTheDefaultFirst();
    void properties_data();
    void properties();

private:
    // Makes the missing parent folders, replaces what the file held and sets the permissions last,
    // so the mode is exactly the one given, whatever the umask.
    void writeFile(const QString& path, const QByteArray& contents,
                   QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        QVERIFY(file.setPermissions(permissions));
    }
    // A desktop file for a type whose program writes the file it was given to its log.
    void writeApplication(const QString& id, const QString& name,
                          const QString& type = QStringLiteral("text/plain"))
    {
        const QString program = m_home.filePath(QStringLiteral("bin/") + id);
        // The script writes its first argument with no line break after it, so the log can be
        // compared with a path as a whole. It needs the execute permission to be started.
        writeFile(program,
                  QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(log(id)).toUtf8(),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Only %1 to %3 are filled in here. %f is no place marker for arg() and stays in the file,
        // where it is the desktop entry's code for a single file.
        writeFile(m_home.filePath(QStringLiteral("data/applications/%1.desktop").arg(id)),
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2 %f\n"
                                 "MimeType=%3;\n")
                      .arg(name, program, type)
                      .toUtf8());
    }
    QString log(const QString& id) const { return m_home.filePath(id + QStringLiteral(".log")); }

    // Lives as long as the test object, so applications and logs are kept from one row to the
    // next, while the fixture and the view are made anew.
    QTemporaryDir m_home;
    std::unique_ptr<ShellFixture> m_fixture;
    std::unique_ptr<QWidget> m_view;
};

void tst_ShellMenu::initTestCase()
{
    // Two applications for each type. The default of each pair is written second, so a list in the
    // order of writing would not pass.
    writeApplication(QStringLiteral("test-editor"), QStringLiteral("Test Editor"));
    writeApplication(QStringLiteral("test-viewer"), QStringLiteral("Test Viewer"));
    writeApplication(QStringLiteral("test-files"), QStringLiteral("Test Files"),
                     QStringLiteral("inode/directory"));
    writeApplication(QStringLiteral("test-browser"), QStringLiteral("Test Browser"),
                     QStringLiteral("inode/directory"));
    writeFile(m_home.filePath(QStringLiteral("config/mimeapps.list")),
              "[Default Applications]\ntext/plain=test-viewer.desktop\n"
              "inode/directory=test-browser.desktop\n");
    // The desktop's index of the desktop files' types, as installing an application makes it.
    QCOMPARE(QProcess::execute(QStringLiteral("update-desktop-database"),
                               {m_home.filePath(QStringLiteral("data/applications"))}),
             0);
    // XDG_CONFIG_DIRS names a folder that is not created, which keeps the machine's own default
    // applications out. XDG_DATA_DIRS is left as it is, so applications installed on the machine
    // may be listed beside the test's own.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_home.filePath(QStringLiteral("none"))));
    new TApplication(nullptr);
}

void tst_ShellMenu::init()
{
    m_fixture = std::make_unique<ShellFixture>();
    m_fixture->makeFile(QStringLiteral("c/dir/note.txt"));
    m_view = std::make_unique<QWidget>();
}

void tst_ShellMenu::cleanup()
{
    // The view goes first: the properties dialog is its child and shows an item of the fixture.
    m_view.reset();
    m_fixture.reset();
}

void tst_ShellMenu::openWithListsTheDefaultFirst_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("opensItself"); // a tree's folder, whose Open is the tree's
    QTest::addColumn<QString>("defaultId");
    QTest::addColumn<QString>("otherId");
    QTest::addColumn<QString>("defaultName");
    QTest::addColumn<QString>("place"); // below the fixture
    QTest::newRow("a file") << "C:\\dir\\note.txt" << false << "test-viewer"
                            << "test-editor"
                            << "Test Viewer"
                            << "c/dir/note.txt";
    QTest::newRow("a tree's folder") << "C:\\dir" << true << "test-browser"
                                     << "test-files"
                                     << "Test Browser"
                                     << "c/dir";
}

// Open With lists the applications for the item's type once the desktop has answered, the
// user's default first and marked; choosing one starts it with the item.
void tst_ShellMenu::openWithListsTheDefaultFirst()
{
    QFETCH(QString, item);
    QFETCH(bool, opensItself);
    QFETCH(QString, defaultId);
    QFETCH(QString, otherId);
    QFETCH(QString, defaultName);
    QFETCH(QString, place);
    controls::ShellMenu description;
    description.item = shell::Namespace::instance().waitForItem(item);
    // An empty function is enough, since the test does not choose Open; that it is set is what
    // tells this row from the file's.
    if (opensItself)
        description.open = [] {};
    description.view = m_view.get();
    QMenu* menu = description.popup(m_view.get(), QPoint(10, 10));
    auto* with = menu->findChild<QMenu*>(QStringLiteral("menuOpenWith"));
    QVERIFY(with);
    QStringList ids;
    // The lambda reads the submenu anew on each try, because the entries come only once the
    // desktop has answered; ids keeps the last reading.
    QTRY_VERIFY(!(ids =
                      [&] {
                          // "openWith:" is nine characters long, so mid(9) leaves the desktop
                          // file's name, such as "test-editor.desktop".
                          QStringList found;
                          for (QAction* action : with->actions()) {
                              if (action->objectName().startsWith(QLatin1String("openWith:")))
                                  found << action->objectName().mid(9);
                          }
                          return found;
                      }())
                     .isEmpty());
    // At least two, not exactly two, as the machine's own applications for the type may be listed
    // as well.
    QVERIFY2(ids.size() >= 2, qPrintable(ids.join(u' ')));
    QCOMPARE(ids.first(), defaultId + QStringLiteral(".desktop"));
    QVERIFY(ids.contains(otherId + QStringLiteral(".desktop")));
    // The default must be the submenu's very first action, with no other entry above it.
    QCOMPARE(with->actions().first()->text(), defaultName + QStringLiteral(" (default)"));
    // The application that is not the default is chosen, so a menu that started the default
    // whatever was clicked would fail.
    with->findChild<QAction*>(QStringLiteral("openWith:") + otherId + QStringLiteral(".desktop"))
        ->trigger();
    menu->close();
    // Gives an empty string until the log exists. The local file hides the member function of the
    // same name, hence this->log.
    const auto written = [&] {
        QFile log(this->log(otherId));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    };
    // The program runs as a process of its own, so its log is waited for. It must hold the host's
    // path, not the "C:\" name the menu was given.
    QTRY_COMPARE(written(), m_fixture->host(place));
    // Logs outlive a row, so no row may start a program that a later row has as its default.
    QVERIFY(!QFileInfo::exists(log(defaultId)));
}

void tst_ShellMenu::properties_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("permissions");
    QTest::addColumn<QString>("location");
    // The text "notes" is 5 bytes long, and owner read and write with group read make 0640.
    QTest::newRow("a file") << "C:\\dir\\note.txt"
                            << "plain text document"
                            << "5 bytes (5 bytes)"
                            << "rw-r----- (0640)"
                            << "C:\\dir";
    // What the folder holds, below it too; the link is counted as itself, not followed.
    QTest::newRow("a folder") << "C:\\dir"
                              << "Folder"
                              << "105 bytes (105 bytes), 3 files, 1 folders"
                              << "rwxr-x--- (0750)"
                              << "C:\\";
}

void tst_ShellMenu::properties()
{
    QFETCH(QString, item);
    QFETCH(QString, type);
    QFETCH(QString, size);
    QFETCH(QString, permissions);
    QFETCH(QString, location);
    // Overwrites the note init made, so that its size and mode are known.
    writeFile(m_fixture->host(QStringLiteral("c/dir/note.txt")), "notes",
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    // Makes the folder "sub" on the way. With the note and the link below, the folder then holds 3
    // files and 1 folder.
    writeFile(m_fixture->host(QStringLiteral("c/dir/sub/data.bin")), QByteArray(100, 'x'));
    QVERIFY(QFile::link(QStringLiteral("/usr/bin"), m_fixture->host(QStringLiteral("c/dir/bin"))));
    QVERIFY(QFile::setPermissions(m_fixture->host(QStringLiteral("c/dir")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::ReadGroup | QFile::ExeGroup));
    // A symbolic link's own size is the length of the path it holds: 8 for "/usr/bin", which makes
    // the expected total 5 + 100 + 8 = 113 bytes.
    const qint64 linkSize =
        QFileInfo(m_fixture->host(QStringLiteral("c/dir/bin"))).symLinkTarget().size();
    // Replaces the row's size, which leaves the link out; both places of %1 take the same number.
    if (type == QLatin1String("Folder"))
        size = QStringLiteral("%1 bytes (%1 bytes), 3 files, 1 folders").arg(105 + linkSize);
    controls::ShellMenu description;
    description.item = shell::Namespace::instance().waitForItem(item);
    description.view = m_view.get();
    description.showProperties();
    QDialog* dialog = nullptr;
    // The dialog is looked for again until it exists. The inner parentheses keep the assignment
    // one expression inside the macro.
    QTRY_VERIFY((dialog = m_view->findChild<QDialog*>(QStringLiteral("PropertiesDialog"))));
    // A missing label reads as an empty string, so it shows up as a failed comparison and not as a
    // crash.
    const auto value = [dialog](const char* name) {
        auto* label = dialog->findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QString();
    };
    // The size is waited for first; once it is right, the other labels must already have their
    // text.
    QTRY_COMPARE(value("propertySize"), size);
    QCOMPARE(value("propertyType"), type);
    QCOMPARE(value("propertyPermissions"), permissions);
    QCOMPARE(value("propertyLocation"), location);
    // The time differs from run to run, so it is only checked to be there.
    QVERIFY(!value("propertyModified").isEmpty());
    dialog->close();
}

QTEST_MAIN(tst_ShellMenu)
#include "tst_shellmenu.moc"
