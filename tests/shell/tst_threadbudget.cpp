#include "ShellFixture.h"
#include "WithoutThreads.h"
#include <host/ThreadBudget.h>
#include <host/WorkerPool.h>
#include <listing/DirectoryReader.h>
#include <listing/LinkResolver.h>
#include <listing/SubfolderLook.h>
#include <shell/PoolWork.h>

#include <QtTest>

using namespace shell;

// Each of the namespace's thread users with no thread to be had: because the budget is
// spent, or because the host refuses the thread after all (RLIMIT_NPROC reached by the
// user's other processes). Each check runs in a child process, so that a check that hangs
// is ended by an alarm instead of holding the test, and so that the child may take the
// place of an ordinary user, for whom the host's bound holds (root is exempt from it).
class tst_ThreadBudget : public QObject {
    Q_OBJECT
public:
    enum class Check { Workers, Reader, Look, Links, PoolHelpers };

private slots:
    void initTestCase();
    void worksWithoutThreads_data();
    void worksWithoutThreads();

private:
    QString check(Check which) const;

    fixture::TemporaryTree m_dir;
    QByteArray m_root;
};

Q_DECLARE_METATYPE(tst_ThreadBudget::Check)

namespace {

constexpr int readerEntries = 3000; // far more than one buffer of the reader's
constexpr int lookFolders = 100;    // every other one holds a folder

} // namespace

void tst_ThreadBudget::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_root = m_dir.path();
    // Readable by the ordinary user a child becomes.
    QCOMPARE(::chmod(m_root.constData(), 0755), 0);
    for (const char* folder : {"/long/", "/look/", "/links/"})
        fixture::make(m_root + folder);
    for (int i = 0; i < readerEntries; ++i)
        fixture::make(m_root + "/long/a name long enough to fill the buffers " +
                      QByteArray::number(i));
    for (int i = 0; i < lookFolders; ++i) {
        const QByteArray folder = m_root + "/look/" + QByteArray::number(i) + '/';
        fixture::make(folder);
        if (i % 2 == 0)
            fixture::make(folder + "inner/");
    }
    fixture::make(m_root + "/links/dir/");
    fixture::make(m_root + "/links/file");
    QCOMPARE(::symlink("dir", (m_root + "/links/to-dir").constData()), 0);
    QCOMPARE(::symlink("file", (m_root + "/links/to-file").constData()), 0);
    QCOMPARE(::symlink("nowhere", (m_root + "/links/broken").constData()), 0);
    // Made here, before a child lowers its bound: the budget has room, the host none.
    ThreadBudget::instance();
}

QString tst_ThreadBudget::check(Check which) const
{
    switch (which) {
    case Check::Workers: {
        // The tasks wait for a thread, never running on the caller (the GUI thread, which
        // must not wait on the host), and run once there is room again.
        QSemaphore ran;
        std::atomic<int> onCaller{0};
        const auto caller = std::this_thread::get_id();
        WorkerPool pool(2, 4); // ends first: no task outlives what it uses
        int queued = 0;
        for (int i = 0; i < 3; ++i) {
            queued += pool.run([&] {
                if (std::this_thread::get_id() == caller)
                    ++onCaller;
                ran.release();
            })
                          ? 0
                          : 1;
        }
        if (ran.available() > 0 || queued != 3)
            return QStringLiteral("%1 of 3 tasks ran at once, %2 said to wait")
                .arg(ran.available())
                .arg(queued);
        ThreadBudget::refuseForTests(false);
        if (!fixture::allowThreadsAgain())
            return QStringLiteral("the host's bound cannot be raised again");
        pool.rebalance();
        if (!ran.tryAcquire(3, 10000))
            return QStringLiteral("%1 of 3 tasks ran with room again").arg(ran.available());
        return onCaller == 0 ? QString() : QStringLiteral("%1 ran on the caller").arg(onCaller);
    }
    case Check::Reader: {
        const HostDirectory directory = HostDirectory::open(m_root + "/long", {});
        DirectoryReader reader(directory, nullptr, nullptr);
        int entries = 0;
        for (auto records = reader.next(); !records.empty(); records = reader.next())
            visitEntries(records.data(), long(records.size()),
                         [&entries](const char*, size_t, unsigned char) { return ++entries; });
        return entries == readerEntries && reader.error() == 0
                   ? QString()
                   : QStringLiteral("read %1 entries, error %2").arg(entries).arg(reader.error());
    }
    case Check::Look: {
        const HostDirectory directory = HostDirectory::open(m_root + "/look", {});
        QList<QByteArray> names;
        for (int i = 0; i < lookFolders; ++i)
            names.append(QByteArray::number(i));
        SubfolderLook look(directory, names, nullptr);
        int found = 0;
        int none = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            const auto answered =
                look.takeAnswered(std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
            if (!answered)
                break;
            for (const SubfolderLook::Answered& answer : *answered) {
                const bool expected = answer.index % 2 == 0;
                if (answer.answer == SubfolderLook::Answer::Found && expected)
                    ++found;
                else if (answer.answer == SubfolderLook::Answer::None && !expected)
                    ++none;
            }
        }
        return found + none == lookFolders
                   ? QString()
                   : QStringLiteral("%1 of %2 answered right").arg(found + none).arg(lookFolders);
    }
    case Check::Links: {
        const HostDirectory directory = HostDirectory::open(m_root + "/links", {});
        LinkResolver resolver;
        QList<LinkResolver::Answer> answers;
        const int error = resolver.ask(directory, LinkResolver::Question::LeadsToDirectory,
                                       {"to-dir", "to-file", "broken"}, nullptr, &answers);
        const QList<LinkResolver::Answer> expected{
            LinkResolver::Answer::Yes, LinkResolver::Answer::No, LinkResolver::Answer::Missing};
        return error == 0 && answers == expected
                   ? QString()
                   : QStringLiteral("error %1, %2 answers as expected")
                         .arg(error)
                         .arg(answers == expected ? "all" : "not all");
    }
    case Check::PoolHelpers: {
        constexpr int pieces = 10000;
        std::atomic<int> next{0};
        std::atomic<int> done{0};
        PoolWork::share(4, [&] {
            while (next.fetch_add(1) < pieces)
                ++done;
        });
        bool besideRan = false;
        PoolWork beside([&besideRan] { besideRan = true; });
        beside.finish();
        return done == pieces && besideRan
                   ? QString()
                   : QStringLiteral("%1 of %2 pieces done, the work beside %3")
                         .arg(done.load())
                         .arg(pieces)
                         .arg(besideRan ? "done" : "not done");
    }
    }
    return QStringLiteral("no such check");
}

void tst_ThreadBudget::worksWithoutThreads_data()
{
    QTest::addColumn<Check>("which");
    QTest::addColumn<bool>("hostRefuses"); // else the budget is spent
    const std::pair<const char*, Check> checks[] = {
        {"workers", Check::Workers},          {"directory reader", Check::Reader},
        {"subfolder look", Check::Look},      {"link helper", Check::Links},
        {"pool helpers", Check::PoolHelpers},
    };
    for (const auto& [name, which] : checks) {
        // The global pool takes no place of the budget's: only the host refuses it.
        if (which != Check::PoolHelpers)
            QTest::addRow("%s, budget spent", name) << which << false;
        QTest::addRow("%s, host refuses", name) << which << true;
    }
}

void tst_ThreadBudget::worksWithoutThreads()
{
    QFETCH(Check, which);
    QFETCH(bool, hostRefuses);
    const QByteArray said = fixture::inChild(
        hostRefuses ? fixture::ChildThreads::HostRefuses : fixture::ChildThreads::Unchanged, [&] {
            ThreadBudget::refuseForTests(!hostRefuses);
            return check(which).toUtf8();
        });
    if (said == "skip")
        QSKIP("the host makes threads beyond its bound here");
    QCOMPARE(said, QByteArray("ok"));
}

QTEST_GUILESS_MAIN(tst_ThreadBudget)
#include "tst_threadbudget.moc"
