/*
 * Checks the text PasteOperation::progressText builds from a FileOperationProgress and the seconds
 * the drive has been silent. The rows vary only what shapes the end of the text, while the item
 * and byte counts stay fixed in the test function, which puts the expected string together from
 * them.
 */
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
    constexpr double rate = 10.0 * 1000 * 1000;
    QTest::addColumn<bool>("counting");
    QTest::addColumn<double>("rate");
    QTest::addColumn<qint64>("secondsLeft");
    QTest::addColumn<qint64>("quiet");       // seconds the drive has not answered
    QTest::addColumn<QString>("secondLine"); // "RATE" stands for the rate's text
    // A time left of -1 means not known. With no rate either, the text has no second line at all.
    QTest::newRow("counting, no rate yet") << true << 0.0 << qint64(-1) << qint64(0) << "";
    QTest::newRow("counting, the rate known, the time not")
        << true << rate << qint64(-1) << qint64(0) << "RATE";
    QTest::newRow("seconds") << false << rate << qint64(59) << qint64(0) << "RATE, about 59 s left";
    // The change of unit: 59 s is still shown in seconds, 60 s already as a minute.
    QTest::newRow("a minute") << false << rate << qint64(60) << qint64(0)
                              << "RATE, about 1 min left";
    // 125 s is 2 min 5 s, and a started minute counts as a whole one.
    QTest::newRow("minutes, rounded up")
        << false << rate << qint64(125) << qint64(0) << "RATE, about 3 min left";
    QTest::newRow("an hour") << false << rate << qint64(3600) << qint64(0)
                             << "RATE, about 1 h left";
    // 3725 s is 1 h 2 min 5 s; the minutes are rounded up here too.
    QTest::newRow("hours and minutes")
        << false << rate << qint64(3725) << qint64(0) << "RATE, about 1 h 3 min left";
    // 7170 s is 1 h 59 min 30 s. Rounding up gives 60 minutes, which must carry into the hour and
    // not read "1 h 60 min".
    QTest::newRow("the last minute of an hour rounds to the hour")
        << false << rate << qint64(7170) << qint64(0) << "RATE, about 2 h left";
    // A rate and a time left are both given, yet the silence of the drive replaces them.
    QTest::newRow("a quiet drive: how long, not the rate it had")
        << false << rate << qint64(3) << qint64(4) << "Waiting for the drive: no answer for 4 s";
}

// The progress dialog's text: what is done of all, then the rate and a time left a user
// reads at a glance, or that the drive has stopped answering.
void tst_PasteOperation::progressText()
{
    QFETCH(bool, counting);
    QFETCH(double, rate);
    QFETCH(qint64, secondsLeft);
    QFETCH(qint64, quiet);
    QFETCH(QString, secondLine);
    shell::FileOperationProgress progress;
    progress.counting = counting;
    progress.itemsDone = 3;
    progress.itemsTotal = 12;
    progress.bytesDone = 1500 * 1000;
    progress.bytesTotal = 40 * 1000 * 1000;
    progress.bytesPerSecond = rate;
    progress.secondsLeft = secondsLeft;
    // Sizes are formatted here with the default locale instead of being written out, so the
    // expected text does not tie the test to one language's units and separators.
    const QLocale locale;
    QString expected = QStringLiteral("3 of 12 items, %1 of %2")
                           .arg(locale.formattedDataSize(progress.bytesDone),
                                locale.formattedDataSize(progress.bytesTotal));
    if (counting)
        expected += QStringLiteral(" (still counting)");
    // An empty second line must not leave a line break behind. In the other rows RATE becomes the
    // formatted size of 10,000,000 bytes with "/s" after it; the row for a quiet drive has no RATE
    // and stays as written.
    if (!secondLine.isEmpty())
        expected +=
            u'\n' + QString(secondLine)
                        .replace(QStringLiteral("RATE"),
                                 locale.formattedDataSize(qint64(rate)) + QStringLiteral("/s"));
    QCOMPARE(controls::PasteOperation::progressText(progress, quiet), expected);
}

QTEST_MAIN(tst_PasteOperation)
#include "tst_pasteoperation.moc"
