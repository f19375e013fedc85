#include <host/BoundedCall.h>
#include <host/ThreadBudget.h>

#include <QSemaphore>
#include <QtTest>
#include <atomic>

using namespace shell;
using namespace std::chrono_literals;

class tst_BoundedCall : public QObject {
    Q_OBJECT
private slots:
    void answersWithinTheBound();
    void workNotBegunByTheBoundNeverRuns();
    void withoutAThreadItGivesUpAndNeverRuns();
};

void tst_BoundedCall::answersWithinTheBound()
{
    WorkerPool pool(2, 4);
    const auto answer = runBounded<int>(
        pool, [] { return 42; }, 5s);
    QVERIFY(answer.has_value());
    QCOMPARE(*answer, 42);
}

// A verb that waited behind stuck threads and was given up on must not change the disk
// later, after the user has been told that it failed.
void tst_BoundedCall::workNotBegunByTheBoundNeverRuns()
{
    auto gate = std::make_shared<QSemaphore>();
    auto started = std::make_shared<QSemaphore>();
    auto ran = std::make_shared<std::atomic<bool>>(false);
    auto drained = std::make_shared<QSemaphore>();
    {
        WorkerPool pool(1, 1); // one thread in all: the work waits behind the blocked task
        pool.run([gate, started] {
            started->release();
            gate->acquire();
        });
        QVERIFY(started->tryAcquire(1, 5000));
        bool begun = true;
        const auto answer = runBounded<bool>(
            pool, [ran] { return *ran = true; }, 200ms, &begun);
        QVERIFY(!answer.has_value());
        QVERIFY(!begun);
        pool.run([drained] { drained->release(); }); // queued after the given-up work
        gate->release();
        QVERIFY(drained->tryAcquire(1, 5000));
    }
    QVERIFY(!ran->load());
}

// The caller is the GUI thread: with no thread to be had it neither does the work itself nor
// waits out the bound, and the work queued meanwhile does nothing once a thread comes.
void tst_BoundedCall::withoutAThreadItGivesUpAndNeverRuns()
{
    auto ran = std::make_shared<std::atomic<bool>>(false);
    auto drained = std::make_shared<QSemaphore>();
    ThreadBudget::refuseForTests(true);
    const auto allow = qScopeGuard([] { ThreadBudget::refuseForTests(false); });
    {
        WorkerPool pool(1, 1);
        bool begun = true;
        bool noThread = false;
        const auto answer = runBounded<bool>(
            pool, [ran] { return *ran = true; }, 60s, &begun, &noThread);
        QVERIFY(!answer.has_value());
        QVERIFY(!begun);
        QVERIFY(noThread);
        ThreadBudget::refuseForTests(false);
        pool.run([drained] { drained->release(); }); // queued after the given-up work
        QVERIFY(drained->tryAcquire(1, 5000));
    }
    QVERIFY(!ran->load());
}

QTEST_GUILESS_MAIN(tst_BoundedCall)
#include "tst_boundedcall.moc"
