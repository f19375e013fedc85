#include "FaultMount.h"
#include "ShellFixture.h"
#include <names/HostNames.h>
#include <verbs/ShellVerbs.h>

#include <QProcess>
#include <QtTest>
#include <csignal>
#include <unistd.h>

using namespace shell;

// What a kill of the program leaves at each step of each verb: the test runs itself again as a
// child that is killed (SIGKILL) as its verb reaches the step, then reads the disk.
class tst_ShellVerbs : public QObject {
    Q_OBJECT
private slots:
    void killedAtEachStep_data();
    void killedAtEachStep();
};

namespace {

int stepToKillAt = -1;

void killAtStep(ShellVerbs::Step step)
{
    if (int(step) == stepToKillAt)
        ::kill(::getpid(), SIGKILL);
}

} // namespace

void tst_ShellVerbs::killedAtEachStep_data()
{
    using Step = ShellVerbs::Step;
    QTest::addColumn<bool>("withoutNoReplace"); // on the fault file system: link and unlink
    QTest::addColumn<QString>("newName");       // empty: move f.txt to the trash
    QTest::addColumn<int>("step");
    // What stands below the drive afterwards; $T is its trash.
    QTest::addColumn<QByteArrayList>("left");
    QTest::addColumn<QByteArrayList>("gone");
    QTest::newRow("trash, its note made")
        << false << "" << int(Step::TrashNoteMade)
        << QByteArrayList{"f.txt", "$T/info/f.txt.trashinfo"} << QByteArrayList{"$T/files/f.txt"};
    QTest::newRow("trash, its note written")
        << false << "" << int(Step::TrashNoteWritten)
        << QByteArrayList{"f.txt", "$T/info/f.txt.trashinfo"} << QByteArrayList{"$T/files/f.txt"};
    QTest::newRow("trash by a second name, linked")
        << true << "" << int(Step::Linked)
        << QByteArrayList{"f.txt", "$T/files/f.txt", "$T/info/f.txt.trashinfo"} << QByteArrayList{};
    QTest::newRow("rename by a second name, linked")
        << true << "g.txt" << int(Step::Linked) << QByteArrayList{"f.txt", "g.txt"}
        << QByteArrayList{};
}

void tst_ShellVerbs::killedAtEachStep()
{
    QFETCH(bool, withoutNoReplace);
    QFETCH(QString, newName);
    QFETCH(int, step);
    QFETCH(QByteArrayList, left);
    QFETCH(QByteArrayList, gone);
    if (const QByteArray root = qgetenv("SHELLBENCH_VERB_ROOT"); !root.isEmpty()) {
        // The child: the verb, stopped for good at its step.
        stepToKillAt = step;
        ShellVerbs::setStepHook(killAtStep);
        const ShellVerbs::Target target{
            root, {"f.txt"}, std::nullopt, qgetenv("SHELLBENCH_VERB_TRASH")};
        const QString outcome = newName.isEmpty() ? ShellVerbs::moveToTrash(target)
                                                  : ShellVerbs::rename(target, nameToHost(newName));
        QFAIL(qPrintable(QStringLiteral("the verb ran past its step: ") + outcome));
    }

    fixture::TemporaryTree dir;
    QVERIFY(dir.isValid());
    QByteArray drive = dir.path() + "/drive";
    fixture::make(drive + '/');
    QFile file(QFile::decodeName(drive + "/f.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("kept") == 4);
    file.close();
    // The home trash, on the same drive unless the drive is the fault file system.
    const QByteArray homeTrash = dir.path() + "/drive/Trash";
    std::unique_ptr<fixture::FaultMount> mount;
    QByteArray trash = "Trash";
    if (withoutNoReplace) {
        mount = std::make_unique<fixture::FaultMount>(dir.path() + "/fuse",
                                                      QList<fixture::FaultRule>{}, drive);
        if (!mount->isMounted())
            QSKIP(qPrintable(mount->whyNot()));
        trash = ".Trash-" + QByteArray::number(::getuid());
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SHELLBENCH_VERB_ROOT"),
                       QFile::decodeName(mount ? mount->path() : drive));
    environment.insert(QStringLiteral("SHELLBENCH_VERB_TRASH"), QFile::decodeName(homeTrash));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("killedAtEachStep:") + QString::fromUtf8(QTest::currentDataTag())});
    QVERIFY(child.waitForFinished(60000));
    QVERIFY2(child.exitStatus() == QProcess::CrashExit, child.readAll().constData());
    mount.reset();
    for (QByteArray name : left) {
        name.replace("$T", trash);
        QVERIFY2(::access((drive + '/' + name).constData(), F_OK) == 0, name.constData());
    }
    for (QByteArray name : gone) {
        name.replace("$T", trash);
        QVERIFY2(::access((drive + '/' + name).constData(), F_OK) != 0, name.constData());
    }
    // Whatever its names, the file is whole.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), "kept");
}

QTEST_GUILESS_MAIN(tst_ShellVerbs)
#include "tst_shellverbs.moc"
