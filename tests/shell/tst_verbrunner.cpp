#include <host/JobReport.h>
#include <host/WorkerPool.h>
#include <verbs/VerbRunner.h>

#include <QElapsedTimer>
#include <QSemaphore>
#include <QtTest>
#include <atomic>

using namespace shell;

// The verbs' runner: outcomes come from the event loop, never by waiting; a verb that has
// not begun by its bound never runs; one that has begun answers late, and is heard.
class tst_VerbRunner : public QObject {
    Q_OBJECT
private slots:
    void outcomeComesFromTheEventLoop_data();
    void outcomeComesFromTheEventLoop();
    void queuedVerbGivenUpNeverRuns();
    void begunVerbAnswersLate();
};

namespace {

struct Heard {
    std::optional<VerbRunner::Outcome> outcome;
    int finishedCount = 0;
    int answeredCount = 0;
    QStringList lateFailures; // what each answer said of a failure past the bound
};

void run(VerbRunner& runner, VerbRunner::Work work, const std::shared_ptr<Heard>& heard)
{
    runner.run(
        std::move(work),
        [heard](const VerbRunner::Outcome& outcome) {
            heard->outcome = outcome;
            ++heard->finishedCount;
        },
        [heard](const QString& lateFailure) {
            ++heard->answeredCount;
            heard->lateFailures << lateFailure;
        });
}

} // namespace

void tst_VerbRunner::outcomeComesFromTheEventLoop_data()
{
    QTest::addColumn<QString>("reason");
    QTest::newRow("success") << QString();
    QTest::newRow("failure") << QStringLiteral("an item with that name already exists");
}

void tst_VerbRunner::outcomeComesFromTheEventLoop()
{
    QFETCH(QString, reason);
    WorkerPool pool;
    VerbRunner runner(pool, std::make_shared<ReportRelay>(), std::chrono::seconds(5));
    auto heard = std::make_shared<Heard>();
    run(
        runner, [reason] { return reason; }, heard);
    QVERIFY(!heard->outcome); // not even for work that is quick
    QTRY_VERIFY(heard->outcome.has_value());
    QVERIFY(heard->outcome->answered);
    QCOMPARE(heard->outcome->reason, reason);
    QCOMPARE(heard->answeredCount, 1);
    QCOMPARE(heard->lateFailures, QStringList{QString()}); // told through finished instead
    QCOMPARE(heard->finishedCount, 1);
}

void tst_VerbRunner::queuedVerbGivenUpNeverRuns()
{
    // One thread, held by a task that waits for the test: the verb stays queued behind it.
    // The task holds its own share of the semaphore: a failed check returns from the test
    // while the task still waits.
    WorkerPool pool(1, 1);
    auto release = std::make_shared<QSemaphore>();
    pool.run([release] { release->acquire(); });
    VerbRunner runner(pool, std::make_shared<ReportRelay>(), std::chrono::milliseconds(200));
    auto ran = std::make_shared<std::atomic<bool>>(false);
    auto heard = std::make_shared<Heard>();
    QElapsedTimer clock;
    clock.start();
    run(
        runner,
        [ran] {
            *ran = true;
            return QString();
        },
        heard);
    QTRY_VERIFY(heard->outcome.has_value());
    QVERIFY(clock.elapsed() >= 200);
    QVERIFY(!heard->outcome->answered);
    QVERIFY(!heard->outcome->begun);
    release->release();
    // The thread is free now: a verb after it runs, and the abandoned one still does not.
    auto after = std::make_shared<Heard>();
    run(
        runner, [] { return QString(); }, after);
    QTRY_VERIFY(after->outcome.has_value());
    QVERIFY(!*ran);
    QCOMPARE(heard->finishedCount, 1);
    QCOMPARE(heard->answeredCount, 0);
}

void tst_VerbRunner::begunVerbAnswersLate()
{
    WorkerPool pool;
    VerbRunner runner(pool, std::make_shared<ReportRelay>(), std::chrono::milliseconds(1000));
    auto gate = std::make_shared<QSemaphore>();
    auto heard = std::make_shared<Heard>();
    run(
        runner,
        [gate] {
            gate->acquire();
            return QStringLiteral("late");
        },
        heard);
    QTRY_VERIFY(heard->outcome.has_value());
    QVERIFY(!heard->outcome->answered);
    QVERIFY(heard->outcome->begun);
    QCOMPARE(heard->answeredCount, 0);
    gate->release();
    QTRY_COMPARE(heard->answeredCount, 1); // the folder is refreshed then
    QCOMPARE(heard->finishedCount, 1);     // the outcome was given once
    // The user was told the change might still be made: that it failed must reach them.
    QCOMPARE(heard->lateFailures, QStringList{QStringLiteral("late")});
}

QTEST_GUILESS_MAIN(tst_VerbRunner)
#include "tst_verbrunner.moc"
