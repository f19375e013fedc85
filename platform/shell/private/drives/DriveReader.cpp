#include <drives/DriveReader.h>

#include <host/JobReport.h>
#include <host/WorkerPool.h>
#include <shell/ShellError.h>

namespace shell {

namespace {

const QString outOfDate = QStringLiteral("The drives and network shares shown may be out of date.");

// Reading numbers are unique in the process, so that a reader that shares its relay with
// one it replaced (whose reading may still answer) knows its own readings.
quint64 lastReading = 0; // GUI thread only

} // namespace

DriveReader::DriveReader(WorkerPool& pool, std::shared_ptr<ReportRelay> relay, Read read,
                         QVector<DriveDescription> shown, std::chrono::milliseconds bound,
                         QObject* parent)
    : QObject(parent), m_pool(pool), m_relay(std::move(relay)), m_read(std::move(read)),
      m_bound(bound), m_shown(std::move(shown))
{
    qRegisterMetaType<DriveReport>();
    m_boundTimer.setSingleShot(true);
    connect(&m_boundTimer, &QTimer::timeout, this, &DriveReader::giveUp);
    connect(m_relay.get(), &ReportRelay::drivesRead, this, &DriveReader::deliver,
            Qt::QueuedConnection);
}

void DriveReader::request()
{
    if (m_inFlight)
        m_again = true;
    else
        start();
}

quint64 DriveReader::adoptLateReading()
{
    m_adopted = m_started = ++lastReading;
    if (!m_first)
        m_first = m_started;
    return m_started;
}

void DriveReader::start()
{
    m_again = false;
    m_inFlight = m_started = ++lastReading;
    if (!m_first)
        m_first = m_inFlight;
    m_boundTimer.start(m_bound);
    m_pool.run(
        [reading = m_inFlight, basis = m_applied, shown = m_shown, read = m_read, relay = m_relay] {
            DriveReport report;
            report.reading = reading;
            report.basis = basis;
            // Nothing may leave a worker's task: a failure travels as the report's message.
            try {
                report.drives = read(shown);
            } catch (const ShellError& error) {
                report.message = error.message();
            } catch (const std::exception& error) {
                report.message = QStringLiteral("Cannot read the drives: %1")
                                     .arg(QString::fromLocal8Bit(error.what()));
            }
            emit relay->drivesRead(report);
        });
}

void DriveReader::deliver(const DriveReport& report)
{
    if (!m_first || report.reading < m_first || report.reading > m_started)
        return; // another reader's
    const bool current = report.reading == m_inFlight;
    // A reading given up on may still answer: it is newer than what is shown unless a
    // later reading has landed meanwhile. Its failure has been told already, but for the
    // adopted start-up reading's: the user is waiting for the drives it was to bring.
    const bool newer = report.message.isEmpty() && report.reading > m_applied;
    // Lettered against drives no longer shown: its letters could move a drive that other
    // drives have been shown with meanwhile.
    const bool stale = newer && report.basis != m_applied;
    const bool apply = newer && !stale;
    const bool fail = !report.message.isEmpty() &&
                      (current || (report.reading == m_adopted && report.reading > m_applied));
    if (apply) {
        m_applied = report.reading;
        m_shown = report.drives.drives;
    }
    if (current) {
        readingEnded();
        if (m_again || stale)
            start();
    } else if (stale) {
        request();
    }
    // Last: a handler may end this object.
    if (apply)
        emit drivesRead(report.drives);
    else if (fail)
        emit readFailed(QStringLiteral("%1. %2").arg(report.message, outOfDate));
}

void DriveReader::giveUp()
{
    if (!m_inFlight)
        return;
    readingEnded();
    if (m_again)
        start();
    emit readFailed(QStringLiteral("Cannot read the drives: the host has not answered within %1 "
                                   "seconds. %2")
                        .arg(QString::number(double(m_bound.count()) / 1000.0), outOfDate));
}

void DriveReader::readingEnded()
{
    m_inFlight = 0;
    m_boundTimer.stop();
}

} // namespace shell
