#include <drives/DriveReader.h>

#include <host/JobReport.h>
#include <host/WorkerPool.h>
#include <shell/ShellError.h>

#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <array>
#include <atomic>
#include <mutex>
#include <stdexcept>

using namespace shell;

namespace {

// What the readings of one test do: reading n (from 1) answers drive letter 'C' + n,
// waits at gates[n] first when it is in blocking, and fails with failure when it is
// reading 1 and failure is set. Set up before the first reading, read-only after.
struct Script {
    QSet<int> blocking;
    std::function<void()> failure;
    QThread* guiThread = QThread::currentThread();

    std::array<QSemaphore, 8> gates;
    std::atomic<int> calls{0};
    std::atomic<bool> ranOnGuiThread{false};
    std::atomic<bool> gateTimedOut{false};
    std::mutex mutex;
    QMap<int, QString> shown; // guarded by mutex: the letters each reading was given
};

DriveReader::Read readerOf(const std::shared_ptr<Script>& script)
{
    return [script](const QVector<DriveDescription>& shown) {
        const int call = ++script->calls;
        QString letters;
        for (const DriveDescription& drive : shown)
            letters += drive.letter;
        {
            const std::lock_guard lock(script->mutex);
            script->shown.insert(call, letters);
        }
        if (QThread::currentThread() == script->guiThread)
            script->ranOnGuiThread = true;
        if (script->blocking.contains(call) && !script->gates.at(call).tryAcquire(1, 10000))
            script->gateTimedOut = true;
        if (call == 1 && script->failure)
            script->failure();
        HostDrives drives;
        DriveDescription drive;
        drive.letter = QChar(u'C' + call);
        drives.drives = {drive};
        return drives;
    };
}

QChar letterOf(const QSignalSpy& spy, qsizetype index)
{
    return spy.at(index).at(0).value<HostDrives>().drives.value(0).letter;
}

} // namespace

class tst_DriveReader : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readsOnAWorkerWithoutWaiting();
    void burstsGiveOneMoreReading_data();
    void burstsGiveOneMoreReading();
    void failureIsToldOnce_data();
    void failureIsToldOnce();
    void hungReadingIsGivenUp_data();
    void hungReadingIsGivenUp();
    void replacedReadersAnswerIsNotTaken();
    void readingsAreGivenTheDrivesShown();

private:
    void makeReader(std::chrono::milliseconds bound = std::chrono::seconds(5),
                    const QVector<DriveDescription>& shown = {});

    std::shared_ptr<Script> m_script;
    std::unique_ptr<WorkerPool> m_pool;
    std::shared_ptr<ReportRelay> m_relay;
    std::unique_ptr<DriveReader> m_reader;
    QList<quint64> m_delivered; // readings whose report the reader has handled
};

void tst_DriveReader::init()
{
    m_script = std::make_shared<Script>();
    m_pool = std::make_unique<WorkerPool>();
    m_relay = std::make_shared<ReportRelay>();
    m_delivered.clear();
}

void tst_DriveReader::cleanup()
{
    // Frees a reading that is still waiting, so that the pool joins its thread.
    for (QSemaphore& gate : m_script->gates)
        gate.release(100);
    m_reader.reset();
    m_pool.reset();
}

void tst_DriveReader::makeReader(std::chrono::milliseconds bound,
                                 const QVector<DriveDescription>& shown)
{
    m_reader = std::make_unique<DriveReader>(*m_pool, m_relay, readerOf(m_script), shown, bound);
    // Connected after the reader: each report reaches this once the reader has handled it.
    connect(
        m_relay.get(), &ReportRelay::drivesRead, m_reader.get(),
        [this](const DriveReport& report) { m_delivered.append(report.reading); },
        Qt::QueuedConnection);
}

void tst_DriveReader::readsOnAWorkerWithoutWaiting()
{
    m_script->blocking = {1};
    makeReader();
    QSignalSpy read(m_reader.get(), &DriveReader::drivesRead);
    // The reading waits at the gate, which only this thread opens: had request() waited
    // for it, the gate would have timed out.
    m_reader->request();
    QVERIFY(m_reader->isReading());
    m_script->gates[1].release();
    QVERIFY(read.wait());
    QCOMPARE(letterOf(read, 0), QChar(u'D'));
    QVERIFY(!m_script->ranOnGuiThread);
    QVERIFY(!m_script->gateTimedOut);
    QVERIFY(!m_reader->isReading());
}

void tst_DriveReader::burstsGiveOneMoreReading_data()
{
    QTest::addColumn<int>("asksWhileReading");
    QTest::addColumn<int>("readings");
    QTest::newRow("no ask while reading") << 0 << 1;
    QTest::newRow("one ask while reading") << 1 << 2;
    QTest::newRow("a burst of fifty asks") << 50 << 2;
}

void tst_DriveReader::burstsGiveOneMoreReading()
{
    QFETCH(int, asksWhileReading);
    QFETCH(int, readings);
    m_script->blocking = {1};
    makeReader();
    QSignalSpy read(m_reader.get(), &DriveReader::drivesRead);
    m_reader->request();
    for (int i = 0; i < asksWhileReading; ++i)
        m_reader->request();
    m_script->gates[1].release();
    QTRY_COMPARE(read.count(), readings);
    // Nothing more is under way: the burst cost exactly these readings, the last one's
    // drives being what was handed on last.
    QVERIFY(!m_reader->isReading());
    QCOMPARE(m_script->calls.load(), readings);
    QCOMPARE(letterOf(read, readings - 1), QChar(u'C' + readings));
}

void tst_DriveReader::failureIsToldOnce_data()
{
    QTest::addColumn<std::function<void()>>("failure");
    QTest::addColumn<QString>("reason");
    const QString mountTable =
        QStringLiteral("Cannot read the mount table \"/proc/self/mountinfo\": Permission denied");
    QTest::newRow("platform error")
        << std::function<void()>([mountTable] { throw ShellError(mountTable); }) << mountTable;
    QTest::newRow("other exception")
        << std::function<void()>([] { throw std::runtime_error("out of memory"); })
        << QStringLiteral("Cannot read the drives: out of memory");
}

void tst_DriveReader::failureIsToldOnce()
{
    QFETCH(std::function<void()>, failure);
    QFETCH(QString, reason);
    m_script->failure = failure;
    makeReader();
    QSignalSpy read(m_reader.get(), &DriveReader::drivesRead);
    QSignalSpy failed(m_reader.get(), &DriveReader::readFailed);
    m_reader->request();
    QVERIFY(failed.wait());
    QCOMPARE(failed.at(0).at(0).toString(),
             reason + QStringLiteral(". The drives and network shares shown may be out of date."));
    QVERIFY(read.isEmpty());
    // The next reading works again, and the failure has not been told a second time.
    m_reader->request();
    QVERIFY(read.wait());
    QCOMPARE(letterOf(read, 0), QChar(u'E'));
    QCOMPARE(failed.count(), 1);
}

void tst_DriveReader::hungReadingIsGivenUp_data()
{
    QTest::addColumn<bool>("newerLandsFirst");
    QTest::newRow("late answer is used while nothing newer landed") << false;
    QTest::newRow("late answer is dropped after a newer one landed") << true;
}

void tst_DriveReader::hungReadingIsGivenUp()
{
    QFETCH(bool, newerLandsFirst);
    m_script->blocking = {1};
    makeReader(std::chrono::milliseconds(50));
    QSignalSpy read(m_reader.get(), &DriveReader::drivesRead);
    QSignalSpy failed(m_reader.get(), &DriveReader::readFailed);
    m_reader->request();
    QVERIFY(failed.wait());
    QVERIFY2(failed.at(0).at(0).toString().contains(
                 QStringLiteral("the host has not answered within 0.05 seconds")),
             qPrintable(failed.at(0).at(0).toString()));
    QVERIFY(!m_reader->isReading());
    if (newerLandsFirst) {
        // The hung reading does not hold back the next one.
        m_reader->request();
        QVERIFY(read.wait());
        QCOMPARE(letterOf(read, 0), QChar(u'E'));
    }
    m_script->gates[1].release();
    // The late answer has been handled once every reading started has reported.
    QTRY_COMPARE(m_delivered.size(), newerLandsFirst ? 2 : 1);
    QCOMPARE(read.count(), 1);
    QCOMPARE(letterOf(read, 0), newerLandsFirst ? QChar(u'E') : QChar(u'D'));
    QCOMPARE(failed.count(), 1);
}

// A reader replaced while it reads (Namespace::setDriveReader) leaves its reading behind;
// the new reader on the same relay must not take that answer for its own.
void tst_DriveReader::replacedReadersAnswerIsNotTaken()
{
    m_script->blocking = {6};
    m_script->calls = 5; // the old reader's answer is 'I'
    makeReader();
    m_reader->request();
    auto own = std::make_shared<Script>();
    own->blocking = {1};
    DriveReader replacement(*m_pool, m_relay, readerOf(own), {});
    QList<quint64> delivered;
    connect(
        m_relay.get(), &ReportRelay::drivesRead, &replacement,
        [&delivered](const DriveReport& report) { delivered.append(report.reading); },
        Qt::QueuedConnection);
    QSignalSpy read(&replacement, &DriveReader::drivesRead);
    replacement.request();
    m_reader.reset();
    m_script->gates[6].release();
    QTRY_COMPARE(delivered.size(), 1);
    QVERIFY(read.isEmpty());
    QVERIFY(replacement.isReading());
    own->gates[1].release();
    QVERIFY(read.wait());
    QCOMPARE(read.count(), 1);
    QCOMPARE(letterOf(read, 0), QChar(u'D'));
}

// Drives keep their letters only when each reading letters them against what is shown: a
// reading given what was shown before a late answer landed is read again, not shown.
void tst_DriveReader::readingsAreGivenTheDrivesShown()
{
    m_script->blocking = {3, 4};
    DriveDescription shownFirst;
    shownFirst.letter = u'Q';
    makeReader(std::chrono::milliseconds(50), {shownFirst});
    QSignalSpy read(m_reader.get(), &DriveReader::drivesRead);
    QSignalSpy failed(m_reader.get(), &DriveReader::readFailed);
    m_reader->request();
    QVERIFY(read.wait());
    m_reader->request();
    QTRY_COMPARE(read.count(), 2);
    // Reading 3 hangs and is given up; reading 4 starts while drives E are shown.
    m_reader->request();
    QVERIFY(failed.wait());
    m_reader->request();
    QTRY_COMPARE(m_script->calls.load(), 4);
    // Reading 3's late answer lands first and is shown: reading 4 was lettered against
    // drives no longer shown, and reading 5 is made in its place.
    m_script->gates[3].release();
    QTRY_COMPARE(read.count(), 3);
    m_script->gates[4].release();
    QTRY_COMPARE(read.count(), 4);
    QCOMPARE(m_script->calls.load(), 5);
    QString handedOn;
    for (qsizetype i = 0; i < read.count(); ++i)
        handedOn += letterOf(read, i);
    QCOMPARE(handedOn, QStringLiteral("DEFH"));
    const std::lock_guard lock(m_script->mutex);
    QCOMPARE(m_script->shown, (QMap<int, QString>{{1, QStringLiteral("Q")},
                                                  {2, QStringLiteral("D")},
                                                  {3, QStringLiteral("E")},
                                                  {4, QStringLiteral("E")},
                                                  {5, QStringLiteral("F")}}));
}

QTEST_GUILESS_MAIN(tst_DriveReader)
#include "tst_drivereader.moc"
