/*
 * Checks that MountWatcher holds one descriptor for as long as it lives, and that it signals once
 * for a mount and once for the unmount. The second test mounts for real, so it first moves the
 * process into a mount namespace of its own, and is skipped where that is not allowed.
 */
#include <drives/MountWatcher.h>

#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

using namespace shell;

class tst_MountWatcher : public QObject {
    Q_OBJECT
private slots:
    void closesItsDescriptor();
    void tellsOfMountAndUnmount();
};

namespace {

qsizetype openDescriptors()
{
    // Reading the directory takes a descriptor itself, but does so in every count, so the counts
    // are good for comparing with each other and not as absolute numbers.
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
        .size();
}

} // namespace

void tst_MountWatcher::closesItsDescriptor()
{
    const qsizetype before = openDescriptors();
    {
        MountWatcher watcher;
        QCOMPARE(openDescriptors(), before + 1);
    }
    QCOMPARE(openDescriptors(), before);
}

void tst_MountWatcher::tellsOfMountAndUnmount()
{
    // A mount namespace of this process alone, so that the test's mounts touch nothing
    // else; it takes CAP_SYS_ADMIN.
    if (::unshare(CLONE_NEWNS) != 0)
        QSKIP(qPrintable(QStringLiteral("a private mount namespace is not allowed here: %1")
                             .arg(QString::fromLocal8Bit(strerror(errno)))));
    // A new namespace keeps the propagation of the mounts it was copied from. Where those are
    // shared, the bind mount below would still reach the host without this step.
    QCOMPARE(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("from")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("onto")));
    const QByteArray from = QFile::encodeName(dir.filePath(QStringLiteral("from")));
    const QByteArray onto = QFile::encodeName(dir.filePath(QStringLiteral("onto")));

    // Made after the namespace is set up, so that the changes made to "/" above are not among
    // those counted.
    MountWatcher watcher;
    QSignalSpy changes(&watcher, &MountWatcher::mountsChanged);

    QCOMPARE(::mount(from.constData(), onto.constData(), nullptr, MS_BIND, nullptr), 0);
    // Covers a check that fails while the mount stands. Declared after the temporary directory,
    // the guard runs before that is removed, so the removal does not meet a mounted folder.
    auto unmount = qScopeGuard([&] { ::umount2(onto.constData(), MNT_DETACH); });
    QVERIFY(changes.wait());
    // One change is told once: the watcher is quiet again until the next.
    QCoreApplication::processEvents();
    QCOMPARE(changes.count(), 1);

    unmount.dismiss();
    QCOMPARE(::umount2(onto.constData(), 0), 0);
    QVERIFY(changes.wait());
    // The spy keeps adding up: one signal for the mount and one for the unmount.
    QCOMPARE(changes.count(), 2);
}

QTEST_GUILESS_MAIN(tst_MountWatcher)
#include "tst_mountwatcher.moc"
