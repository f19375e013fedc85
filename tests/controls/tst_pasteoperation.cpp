#include <views/PasteOperation.h>

#include <QLocale>
#include <QTest>

class tst_PasteOperation : public QObject {
    Q_OBJECT
private slots:
    void progressText_data();
    void progressText();
};

void tst_PasteOperation::progressText_data()
{
    constexpr qint64 mb = 1000 * 1000;
    QTest::addColumn<bool>("counting");
    QTest::addColumn<double>("rate");
    QTest::addColumn<qint64>("secondsLeft");
    QTest::addColumn<QString>("said"); // after the rate; "-": no rate shown
    QTest::newRow("counting, no rate yet") << true << 0.0 << qint64(-1) << "-";
    QTest::newRow("counting, the rate known, the time not")
        << true << 10.0 * mb << qint64(-1) << "";
    QTest::newRow("seconds") << false << 10.0 * mb << qint64(59) << ", about 59 s left";
    QTest::newRow("a minute") << false << 10.0 * mb << qint64(60) << ", about 1 min left";
    QTest::newRow("minutes, rounded up")
        << false << 10.0 * mb << qint64(125) << ", about 3 min left";
    QTest::newRow("an hour") << false << 10.0 * mb << qint64(3600) << ", about 1 h left";
    QTest::newRow("hours and minutes")
        << false << 10.0 * mb << qint64(3725) << ", about 1 h 3 min left";
    QTest::newRow("the last minute of an hour rounds to the hour")
        << false << 10.0 * mb << qint64(7170) << ", about 2 h left";
}

// The progress dialog's text: what is done of all, then the rate and a time left a user
// reads at a glance.
void tst_PasteOperation::progressText()
{
    QFETCH(bool, counting);
    QFETCH(double, rate);
    QFETCH(qint64, secondsLeft);
    QFETCH(QString, said);
    shell::FileOperationProgress progress;
    progress.counting = counting;
    progress.itemsDone = 3;
    progress.itemsTotal = 12;
    progress.bytesDone = 1500 * 1000;
    progress.bytesTotal = 40 * 1000 * 1000;
    progress.bytesPerSecond = rate;
    progress.secondsLeft = secondsLeft;
    const QLocale locale;
    QString expected = QStringLiteral("3 of 12 items, %1 of %2")
                           .arg(locale.formattedDataSize(progress.bytesDone),
                                locale.formattedDataSize(progress.bytesTotal));
    if (counting)
        expected += QStringLiteral(" (still counting)");
    if (said != QLatin1String("-"))
        expected += QStringLiteral("\n%1/s").arg(locale.formattedDataSize(qint64(rate))) + said;
    QCOMPARE(controls::PasteOperation::progressText(progress), expected);
}

QTEST_MAIN(tst_PasteOperation)
#include "tst_pasteoperation.moc"
