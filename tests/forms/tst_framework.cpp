#include "ModalAnswerer.h"
#include "TestForm.h"
#include <forms/Framework.h>
#include <forms/ShowMessage.h>

#include <QApplication>
#include <QProcess>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstring>

namespace {

// The program's entry as a bench writes it, run in a child process: "ok" closes the main
// form once the loop runs, "fail" has the constructor throw; "options" is "ok" started
// with Qt's own options after the mode, and first prints what they would change. Prints
// each box it answers.
int childMain(int argc, char** argv, const char* mode)
{
    forms::Framework framework(argc, argv);
    if (std::strcmp(mode, "options") == 0) {
        std::printf("%s, %s, %s\n", qPrintable(QApplication::style()->name()),
                    QGuiApplication::isRightToLeft() ? "right to left" : "left to right",
                    qPrintable(QGuiApplication::platformName()));
        std::fflush(stdout);
    }
    ModalAnswerer answerer;
    answerer.whileShown = [](QMessageBox& box) {
        std::printf("box %s: %s\n", qPrintable(box.windowTitle()), qPrintable(box.text()));
        std::fflush(stdout);
    };
    TTestForm::throwInConstructor = std::strcmp(mode, "fail") == 0;
    TTestForm::onCreate = [](TTestForm&) { ShowMessage("note"); };
    Application->Initialize();
    Application->CreateForm(TestForm1);
    if (TestForm1)
        QTimer::singleShot(0, [] { TestForm1->Close(); });
    Application->Run();
    return 0;
}

} // namespace

class tst_Framework : public QObject {
    Q_OBJECT

private slots:
    void entry_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::newRow("main window closed") << "ok" << 0 << "box Foo: note\n";
        QTest::newRow("form construction failed")
            << "fail" << 1 << "box Foo: the constructor failed\n";
        // The first window's title and geometry, the style, the direction and the platform
        // stay the program's own.
        QTest::newRow("Qt's options")
            << "options" << 0 << "fusion, left to right, offscreen\nbox Foo: note\n";
    }
    void entry()
    {
        QFETCH(QString, mode);
        // Started under FOO.BAR.EXE, the program's title is Foo.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString program = dir.filePath("FOO.BAR.EXE");
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        QStringList arguments{"--child", mode};
        if (mode == "options")
            arguments << "-qwindowtitle"
                      << "Other"
                      << "-qwindowgeometry"
                      << "50x40+1+1"
                      << "-style"
                      << "windows"
                      << "-reverse"
                      << "-platform"
                      << "minimal"
                      << "-title"
                      << "Other";
        QProcess child;
        child.start(program, arguments);
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QTEST(child.exitCode(), "exitCode");
        QTEST(QString::fromUtf8(child.readAllStandardOutput()), "output");
    }
};

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return childMain(argc, argv, argv[2]);
    QApplication app(argc, argv);
    tst_Framework test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_framework.moc"
