#include <host/ThreadBudget.h>
#include <host/WorkerPool.h>

#include <QElapsedTimer>
#include <QSemaphore>
#include <QtTest>
#include <atomic>

using namespace shell;

class tst_WorkerPool : public QObject {
    Q_OBJECT
private slots:
    void runsTasksOffTheCallersThread();
    void stuckTaskDoesNotHoldItsPlace();
    void destructionLeavesAStuckTaskBehind();
    void tasksQueuedTogetherRunTogether();
    void taskWithoutAThreadWaitsForRoom_data();
    void taskWithoutAThreadWaitsForRoom();
};

void tst_WorkerPool::runsTasksOffTheCallersThread()
{
    WorkerPool pool(2, 4);
    auto done = std::make_shared<QSemaphore>();
    auto offThread = std::make_shared<std::atomic<int>>(0);
    const auto caller = std::this_thread::get_id();
    for (int i = 0; i < 50; ++i) {
        pool.run([=] {
            if (std::this_thread::get_id() != caller)
                ++*offThread;
            done->release();
        });
    }
    QVERIFY(done->tryAcquire(50, 5000));
    QCOMPARE(offThread->load(), 50);
}

void tst_WorkerPool::stuckTaskDoesNotHoldItsPlace()
{
    auto gate = std::make_shared<QSemaphore>();
    {
        WorkerPool pool(1, 4); // one active thread: the second task must get a new one
        pool.run([gate] { gate->acquire(); });
        auto done = std::make_shared<std::atomic<bool>>(false);
        pool.run([done] { *done = true; });
        QTRY_VERIFY_WITH_TIMEOUT((pool.rebalance(), done->load()), 5000);
        gate->release();
    }
}

void tst_WorkerPool::destructionLeavesAStuckTaskBehind()
{
    auto gate = std::make_shared<QSemaphore>();
    auto started = std::make_shared<QSemaphore>();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    QElapsedTimer timer;
    {
        WorkerPool pool(2, 4);
        pool.run([gate, started, finished] {
            started->release();
            gate->acquire();
            *finished = true;
        });
        QVERIFY(started->tryAcquire(1, 5000));
        timer.start();
    } // the task is still blocked: its thread is detached, not joined
    QVERIFY2(timer.elapsed() < 10000, "the pool waited for a stuck task");
    QVERIFY(!finished->load());
    gate->release(); // the detached thread ends without touching the freed pool
    QTRY_VERIFY(finished->load());
}

void tst_WorkerPool::tasksQueuedTogetherRunTogether()
{
    // A folder's watch and its listing are queued one after the other: with one idle thread,
    // the second must not wait behind the first (which may take long on a big directory).
    WorkerPool pool(8, 64);
    auto done = std::make_shared<QSemaphore>();
    pool.run([done] { done->release(); }); // leaves one thread behind, idle
    QVERIFY(done->tryAcquire(1, 5000));
    QTRY_COMPARE(pool.idleThreads(), 1);
    auto second = std::make_shared<QSemaphore>();
    auto met = std::make_shared<std::atomic<bool>>(false);
    pool.run([second, met, done] {
        *met = second->tryAcquire(1, 2000);
        done->release();
    });
    pool.run([second] { second->release(); });
    QVERIFY(done->tryAcquire(1, 5000));
    QVERIFY(*met);
}

void tst_WorkerPool::taskWithoutAThreadWaitsForRoom_data()
{
    QTest::addColumn<bool>("byRebalance"); // else a thread of the budget's ends
    QTest::newRow("the next rebalance") << true;
    QTest::newRow("another thread gives its place back") << false;
}

void tst_WorkerPool::taskWithoutAThreadWaitsForRoom()
{
    // The caller is the GUI thread, which must not wait on the host: with no thread to be had
    // the task waits, and a thread starts for it once there is room.
    QFETCH(bool, byRebalance);
    auto ran = std::make_shared<QSemaphore>();
    auto onCaller = std::make_shared<std::atomic<bool>>(false);
    const auto caller = std::this_thread::get_id();
    ThreadBudget::refuseForTests(true);
    const auto allow = qScopeGuard([] { ThreadBudget::refuseForTests(false); });
    WorkerPool pool(2, 4);
    QVERIFY(!pool.run([=] {
        *onCaller = std::this_thread::get_id() == caller;
        ran->release();
    }));
    QCOMPARE(ran->available(), 0);
    pool.rebalance(); // still no room
    QCOMPARE(ran->available(), 0);
    ThreadBudget::refuseForTests(false);
    if (byRebalance) {
        pool.rebalance();
    } else {
        std::thread other = ThreadBudget::instance().start([] {});
        QVERIFY(other.joinable());
        other.join();
    }
    QVERIFY(ran->tryAcquire(1, 5000));
    QVERIFY(!*onCaller);
}

QTEST_GUILESS_MAIN(tst_WorkerPool)
#include "tst_workerpool.moc"
