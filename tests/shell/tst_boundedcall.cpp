#include <host/BoundedCall.h>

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

QTEST_GUILESS_MAIN(tst_BoundedCall)
#include "tst_boundedcall.moc"
