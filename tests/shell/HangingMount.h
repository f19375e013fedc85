#pragma once

// A file system that never answers, mounted for a test: tests/fixtures/hangfs.py under
// FUSE. Its root answers, so it mounts; any name below it and any listing block forever, as
// on a dead network server. Unmounted when the object goes, also when the test fails: the
// daemon is killed (calls stuck in it then fail) and the mount detached. Destroy it before
// the directory it is mounted on is removed.

#include <QFile>
#include <QProcess>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace fixture {

class HangingMount {
public:
    // Makes the directory mountPoint (its parent must exist) and mounts on it.
    explicit HangingMount(const QByteArray& mountPoint) : m_mountPoint(mountPoint)
    {
        if (::mkdir(mountPoint.constData(), 0755) != 0) {
            m_whyNot = QStringLiteral("cannot make the mount point: ") +
                       QString::fromLocal8Bit(strerror(errno));
            return;
        }
        m_daemon.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(SHELLBENCH_SOURCE_DIR "/tests/fixtures/hangfs.py"),
                        QFile::decodeName(mountPoint)});
        if (!m_daemon.waitForStarted()) {
            m_whyNot = QStringLiteral("python3 cannot be started");
            return;
        }
        // Never touch the mount point from this thread: it would hang the test.
        const bool settled = QTest::qWaitFor(
            [&] { return isMounted() || m_daemon.state() != QProcess::Running; }, 5000);
        if (!settled || !isMounted()) {
            m_whyNot = QStringLiteral("FUSE cannot be mounted here: ") +
                       QString::fromLocal8Bit(m_daemon.readAllStandardError());
            unmount();
        }
    }
    ~HangingMount() { unmount(); }
    HangingMount(const HangingMount&) = delete;
    HangingMount& operator=(const HangingMount&) = delete;

    const QByteArray& path() const { return m_mountPoint; }
    // Empty when mounted; else why not, for QSKIP.
    QString whyNot() const { return m_whyNot; }

    bool isMounted() const
    {
        QFile table(QStringLiteral("/proc/self/mountinfo"));
        return table.open(QIODevice::ReadOnly) &&
               table.readAll().contains(" " + m_mountPoint + " ");
    }

    void unmount()
    {
        if (m_daemon.state() == QProcess::NotRunning && !isMounted())
            return;
        m_daemon.kill();
        m_daemon.waitForFinished();
        if (isMounted())
            QProcess::execute(
                QStringLiteral("fusermount3"),
                {QStringLiteral("-u"), QStringLiteral("-z"), QFile::decodeName(m_mountPoint)});
    }

private:
    QByteArray m_mountPoint;
    QProcess m_daemon;
    QString m_whyNot;
};

} // namespace fixture
