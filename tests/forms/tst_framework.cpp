#include "Framework.h"
#include "ModalAnswerer.h"
#include "ShowMessage.h"
#include "TestForm.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstring>

namespace {

// The program's entry as a bench writes it, run in a child process: "ok" closes the main
// form once the loop runs, "fail" has the constructor throw. Prints each box it answers.
int childMain(int argc, char** argv, const char* mode)
{
    forms::Framework framework(argc, argv);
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
    }
    void entry()
    {
        QFETCH(QString, mode);
        // Started under FOO.BAR.EXE, the program's title is Foo.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString program = dir.filePath("FOO.BAR.EXE");
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        QProcess child;
        child.start(program, {"--child", mode});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QTEST(child.exitCode(), "exitCode");
        QTEST(QString::fromUtf8(child.readAllStandardOutput()), "output");
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return childMain(argc, argv, argv[2]);
    QApplication app(argc, argv);
    tst_Framework test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_framework.moc"
