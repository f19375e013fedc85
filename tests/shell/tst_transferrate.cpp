#include <verbs/TransferRate.h>

#include <QTest>

using shell::TransferRate;

namespace {

// One thing told to the rate: the bytes done by a time (ms from the start), or a restart
// there.
struct Step {
    int ms;
    qint64 bytes;
    bool restart = false;
};

// Samples every 100 ms from `fromMs` to `toMs`, the bytes growing at `perSecond` from
// `bytes`.
QList<Step> steady(int fromMs, int toMs, qint64 bytes, qint64 perSecond)
{
    QList<Step> steps;
    for (int ms = fromMs; ms <= toMs; ms += 100)
        steps.append({ms, bytes + perSecond * (ms - fromMs) / 1000});
    return steps;
}

} // namespace

Q_DECLARE_METATYPE(Step)

class tst_TransferRate : public QObject {
    Q_OBJECT
private slots:
    void rateAndTimeLeft_data();
    void rateAndTimeLeft();
};

void tst_TransferRate::rateAndTimeLeft_data()
{
    constexpr qint64 mb = 1000 * 1000;
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<double>("rate"); // bytes a second; 0: not known
    QTest::addColumn<qint64>("bytesLeft");
    QTest::addColumn<qint64>("secondsLeft");

    QTest::newRow("steady, the rest in 2.5 s: 3 s")
        << steady(0, 5000, 0, 10 * mb) << 10.0 * mb << 25 * mb << qint64(3);
    QTest::newRow("the rest under a second: 1 s, not 0")
        << steady(0, 5000, 0, 10 * mb) << 10.0 * mb << mb << qint64(1);
    QTest::newRow("nothing left") << steady(0, 5000, 0, 10 * mb) << 10.0 * mb << qint64(0)
                                  << qint64(0);
    QTest::newRow("too soon to tell") << steady(0, 100, 0, 10 * mb) << 0.0 << 25 * mb << qint64(-1);
    QTest::newRow("a slower drive: the last seconds' rate")
        << steady(0, 2000, 0, 10 * mb) + steady(2100, 6000, 20 * mb, mb) << 1.0 * mb << 10 * mb
        << qint64(10);
    // A question the user took half a minute over, then as fast as before.
    QList<Step> question = steady(0, 1000, 0, 10 * mb);
    question.append({31000, 10 * mb, true});
    question += steady(31100, 32000, 11 * mb, 10 * mb);
    QTest::newRow("the time a question waited is not counted")
        << question << 10.0 * mb << 20 * mb << qint64(2);
    // Counting the sources, then the copy.
    QList<Step> counted = steady(0, 4000, 0, 0);
    counted.append({4000, 0, true});
    counted += steady(4100, 5000, mb, 10 * mb);
    QTest::newRow("the counting before is not counted")
        << counted << 10.0 * mb << 20 * mb << qint64(2);
    QTest::newRow("no bytes for the whole window: not known")
        << steady(0, 1000, 0, 10 * mb) + steady(1100, 5000, 10 * mb, 0) << 0.0 << 10 * mb
        << qint64(-1);
}

void tst_TransferRate::rateAndTimeLeft()
{
    QFETCH(QList<Step>, steps);
    QFETCH(double, rate);
    QFETCH(qint64, bytesLeft);
    QFETCH(qint64, secondsLeft);
    TransferRate measure;
    const TransferRate::Clock::time_point start{std::chrono::hours(1)};
    for (const Step& step : steps) {
        const auto at = start + std::chrono::milliseconds(step.ms);
        if (step.restart)
            measure.restart(at, step.bytes);
        else
            measure.sample(at, step.bytes);
    }
    QVERIFY2(qAbs(measure.bytesPerSecond() - rate) <= rate / 100,
             qPrintable(QString::number(measure.bytesPerSecond())));
    QCOMPARE(measure.secondsLeft(bytesLeft), secondsLeft);
}

QTEST_MAIN(tst_TransferRate)
#include "tst_transferrate.moc"
