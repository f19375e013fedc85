/*
 * Reads real directories through DirectoryReader and compares what comes back with a plain
 * readEntries() pass over the same folder. initTestCase() builds one small and one very long
 * folder, which the tests then share without changing them. Each test opens a HostDirectory,
 * builds a reader on it and calls next() until it returns an empty batch or the test has seen
 * enough. The later tests look at what surrounds the data: descriptors closed, cancellation
 * honoured and the number of reading threads bounded.
 */
#include "ShellFixture.h"
#include <listing/DirectoryReader.h>

#include <QDir>
#include <QtTest>

using namespace shell;

class tst_DirectoryReader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readsEveryEntryInOrder_data();
    void readsEveryEntryInOrder();
    void leftEarlyClosesItsDescriptor();
    void cancelledGivesNothingMore();
    void readersAreBounded();

private:
    // Far more entries than the reader's buffers hold at once.
    static constexpr int longCount = 20000;
    // The listing takes in the dot entries too, so the number means something only beside another
    // count made the same way.
    static int openDescriptors() { return int(QDir(QStringLiteral("/proc/self/fd")).count()); }

    fixture::TemporaryTree m_dir;
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
    // Shared by the tests and never cleared between them, so a test that checks it must reset it
    // first.
    std::shared_ptr<std::atomic<qint64>> m_answered = std::make_shared<std::atomic<qint64>>(0);
};

void tst_DirectoryReader::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QByteArray root = m_dir.path();
    fixture::make(root + "/short/");
    fixture::make(root + "/long/");
    for (int i = 0; i < 10; ++i)
        fixture::make(root + "/short/" + QByteArray::number(i));
    // The eleventh entry beside the ten files, and a folder, so that the type byte differs within
    // the listing.
    fixture::make(root + "/short/sub/");
    for (int i = 0; i < longCount; ++i)
        fixture::make(root + "/long/a name long enough to fill the buffers " +
                      QByteArray::number(i));
}

void tst_DirectoryReader::readsEveryEntryInOrder_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<int>("count");
    QTest::newRow("short") << QByteArray("short") << 11;
    QTest::newRow("long") << QByteArray("long") << longCount;
}

void tst_DirectoryReader::readsEveryEntryInOrder()
{
    QFETCH(QByteArray, folder);
    QFETCH(int, count);
    const QByteArray path = m_dir.path() + '/' + folder;
    using Entry = std::pair<QByteArray, unsigned char>;
    // Each name is copied into a byte array of its own, because the pointer leads into a batch
    // that the next call to next() may replace.
    const auto collect = [](QList<Entry>* entries) {
        return [entries](const char* name, size_t length, unsigned char type) {
            entries->append({QByteArray(name, qsizetype(length)), type});
            return true;
        };
    };
    QList<Entry> read;
    m_answered->store(0);
    {
        const HostDirectory directory = HostDirectory::open(path, {});
        DirectoryReader reader(directory, m_cancelled, m_answered);
        for (auto records = reader.next(); !records.empty(); records = reader.next())
            QVERIFY(visitEntries(records.data(), long(records.size()), collect(&read)));
        // An empty batch ends the loop whether the directory is finished or the reading failed, so
        // only error() tells the two apart.
        QCOMPARE(reader.error(), 0);
    }
    QVERIFY(m_answered->load() != 0);
    QList<Entry> expected;
    const HostDirectory again = HostDirectory::open(path, {});
    QCOMPARE(readEntries(again.fd(), collect(&expected)), 0);
    // Checked before the lists are compared: two readings that both came back empty would
    // otherwise agree.
    QCOMPARE(expected.size(), count);
    QCOMPARE(read, expected);
}

void tst_DirectoryReader::leftEarlyClosesItsDescriptor()
{
    // Counted before the directory is opened, so that the descriptors of both the directory and
    // the reader must be gone again at the end.
    const int before = openDescriptors();
    {
        const HostDirectory directory = HostDirectory::open(m_dir.path() + "/long", {});
        DirectoryReader reader(directory, m_cancelled, m_answered);
        QVERIFY(!reader.next().empty());
    }
    // The reading thread, ahead with its own descriptor, stops too.
    QTRY_COMPARE(openDescriptors(), before);
}

void tst_DirectoryReader::cancelledGivesNothingMore()
{
    // A flag of its own, since m_cancelled is shared and would stay set for the tests that follow.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    const HostDirectory directory = HostDirectory::open(m_dir.path() + "/long", {});
    DirectoryReader reader(directory, cancelled, m_answered);
    QVERIFY(!reader.next().empty());
    QVERIFY(!reader.next().empty());
    *cancelled = true;
    QVERIFY(reader.next().empty());
    QCOMPARE(reader.error(), 0);
}

// Past maxReaders reading threads, stuck ones among them, a long directory is read on the
// taker's thread alone, and whole.
void tst_DirectoryReader::readersAreBounded()
{
    // Threads of the earlier tests may still be winding down, and would take places this test
    // means to fill itself.
    QTRY_COMPARE(DirectoryReader::runningReaders(), 0);
    const QByteArray path = m_dir.path() + "/long";
    // Declared before the readers and therefore destroyed after them. The pointers keep each
    // HostDirectory at a fixed address while the vector grows.
    std::vector<std::unique_ptr<HostDirectory>> directories;
    std::vector<std::unique_ptr<DirectoryReader>> held;
    for (int i = 0; i < DirectoryReader::maxReaders; ++i) {
        directories.push_back(std::make_unique<HostDirectory>(HostDirectory::open(path, {})));
        held.push_back(
            std::make_unique<DirectoryReader>(*directories.back(), m_cancelled, m_answered));
        // Never taken from again: each reader waits with its buffers full, as if stuck.
        QVERIFY(!held.back()->next().empty());
        QVERIFY(held.back()->readsAhead());
    }
    const HostDirectory directory = HostDirectory::open(path, {});
    DirectoryReader alone(directory, m_cancelled, m_answered);
    int entries = 0;
    for (auto records = alone.next(); !records.empty(); records = alone.next()) {
        visitEntries(records.data(), long(records.size()), [&](const char*, size_t, unsigned char) {
            ++entries;
            return true;
        });
    }
    QVERIFY(!alone.readsAhead());
    QCOMPARE(entries, longCount);
    held.clear();
    QTRY_COMPARE(DirectoryReader::runningReaders(), 0);
}

QTEST_GUILESS_MAIN(tst_DirectoryReader)
#include "tst_directoryreader.moc"
