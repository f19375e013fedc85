#pragma once

#include <drives/HostDrives.h>

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

namespace shell {

class ReportRelay;
class WorkerPool;
struct DriveReport;

// Reads the host's drives and shares again, on the namespace's workers, whenever asked
// (the mount table changed). One reading runs at a time; asks that come while it runs are
// folded into one more reading after it, so a burst of mount events costs two readings.
// A reading that has not answered within its bound (an optical drive that takes long to
// say whether a disc is in) is given up: readFailed() says so and the next one may start;
// its late result is still used unless a later reading has landed already.
// Each reading is given the drives shown when it began, so that drives keep their letters;
// one that answers after other drives have been shown meanwhile is read again instead.
// GUI thread only; the reading itself gets plain values and answers through the relay.
class DriveReader : public QObject {
    Q_OBJECT
public:
    // Runs on a worker with the drives shown; throws ShellError when the host cannot be read.
    using Read = std::function<HostDrives(const QVector<DriveDescription>& shown)>;

    // shown: the drives shown before this reader's first reading.
    DriveReader(WorkerPool& pool, std::shared_ptr<ReportRelay> relay, Read read,
                QVector<DriveDescription> shown,
                std::chrono::milliseconds bound = std::chrono::seconds(5),
                QObject* parent = nullptr);

    // Reads the drives again soon; never waits.
    void request();
    bool isReading() const { return m_inFlight != 0; }
    // Numbers a reading begun elsewhere before this reader's first (start-up's, which did
    // not answer within its bound) and takes it as one given up on: when it answers through
    // the relay as a DriveReport of this number, its drives are handed on unless a later
    // reading has landed; so is its failure, through readFailed: the user was told the drives
    // would come when it answered.
    quint64 adoptLateReading();

signals:
    void drivesRead(const shell::HostDrives& drives);
    // A reading failed or did not answer: the drives shown stay as they were. The message
    // says what failed and why, for the user.
    void readFailed(const QString& message);

private:
    void start();
    void deliver(const DriveReport& report);
    void giveUp();
    void readingEnded();

    // Everything below: GUI thread only.
    WorkerPool& m_pool;
    std::shared_ptr<ReportRelay> m_relay;
    Read m_read;
    std::chrono::milliseconds m_bound;
    QTimer m_boundTimer;
    quint64 m_first = 0;    // the first reading this reader started, 0 before it
    quint64 m_started = 0;  // the latest reading started
    quint64 m_inFlight = 0; // the reading under way, 0 when none
    quint64 m_applied = 0;  // the latest reading whose drives were handed on
    quint64 m_adopted = 0;  // the reading adoptLateReading numbered, 0 when none
    bool m_again = false;   // asked again while a reading was under way

    QVector<DriveDescription> m_shown; // the drives handed on last (or given at first)
};

} // namespace shell
