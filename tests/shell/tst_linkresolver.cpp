/*
 * Checks what LinkResolver answers about symbolic links in a directory, and that a link whose
 * target never answers costs no more than a bounded wait. Each test gets a fresh tree of links, an
 * open HostDirectory on it and a resolver, and asks one of two questions about a list of names;
 * the answers come back in the order of the names. The last test points links into a hanging mount
 * and follows the process-wide count of stranded helpers up and down again.
 */
#include "FaultMount.h"
#include "ShellFixture.h"
#include <listing/LinkResolver.h>

#include <QElapsedTimer>
#include <QtTest>

using namespace shell;
using Answer = LinkResolver::Answer;
using Question = LinkResolver::Question;

Q_DECLARE_METATYPE(LinkResolver::Answer)
Q_DECLARE_METATYPE(LinkResolver::Question)

class tst_LinkResolver : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void answers_data();
    void answers();
    void answersInOrderOfTheNames();
    void hungLinkIsLeftBehind();

private:
    QByteArray path(const char* relative) const { return m_root + '/' + relative; }
    // QCOMPARE returns from this helper alone: when symlink() fails, the test is marked as failed,
    // but the caller goes on to its next line.
    void link(const char* target, const char* name)
    {
        QCOMPARE(::symlink(target, path(name).constData()), 0);
    }

    std::unique_ptr<fixture::TemporaryTree> m_dir;
    QByteArray m_root;
    HostDirectory m_directory;
    std::unique_ptr<LinkResolver> m_resolver;
};

void tst_LinkResolver::init()
{
    m_dir = std::make_unique<fixture::TemporaryTree>();
    QVERIFY(m_dir->isValid());
    m_root = m_dir->path();
    // A trailing slash makes a directory, a name without one a file.
    for (const char* name : {"dir/", "dir/inner/", "empty/", "file", "holder/"})
        fixture::make(path(name));
    link("dir", "to-dir");
    link("empty", "to-empty");
    link("file", "to-file");
    // Two ways of leading nowhere: "broken" names a target that is not made, and "loop" names
    // itself, so following it never ends at an item.
    link("nowhere", "broken");
    link("loop", "loop");
    // A relative target is taken from the link's own folder: from holder/, "../dir" is the "dir"
    // at the root. "holder" thus has no real subfolder, just this link to one.
    link("../dir", "holder/only-a-link");
    link("holder", "to-holder");
    m_directory = HostDirectory::open(m_root, {});
    QVERIFY(m_directory.isOpen());
    m_resolver = std::make_unique<LinkResolver>();
}

void tst_LinkResolver::cleanup()
{
    // Undone in the reverse order of init(): the resolver first, then the open directory it was
    // asked about, then the tree on disk.
    m_resolver.reset();
    m_directory = HostDirectory();
    m_dir.reset();
}

void tst_LinkResolver::answers_data()
{
    QTest::addColumn<Question>("question");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<Answer>("expected");
    const Question leads = Question::LeadsToDirectory;
    const Question holds = Question::HoldsSubfolder;
    QTest::newRow("link to a directory") << leads << QByteArray("to-dir") << Answer::Yes;
    QTest::newRow("link to a file") << leads << QByteArray("to-file") << Answer::No;
    QTest::newRow("broken link") << leads << QByteArray("broken") << Answer::Missing;
    QTest::newRow("link to itself") << leads << QByteArray("loop") << Answer::Missing;
    QTest::newRow("holds: a directory with one") << holds << QByteArray("to-dir") << Answer::Yes;
    QTest::newRow("holds: an empty directory") << holds << QByteArray("to-empty") << Answer::No;
    // Off the listing's path, a link inside the target is followed too.
    QTest::newRow("holds: only a link to one") << holds << QByteArray("to-holder") << Answer::Yes;
    // For this question a file and a broken link both count as No; Missing is the answer of a
    // broken link to LeadsToDirectory.
    QTest::newRow("holds: a file") << holds << QByteArray("to-file") << Answer::No;
    QTest::newRow("holds: a broken link") << holds << QByteArray("broken") << Answer::No;
}

void tst_LinkResolver::answers()
{
    QFETCH(Question, question);
    QFETCH(QByteArray, name);
    QFETCH(Answer, expected);
    QList<Answer> answers;
    // The null pointer stands where a job's cancel flag can go, so this question cannot be
    // cancelled. The 0 returned tells of the call as a whole: it is 0 for Missing as well.
    QCOMPARE(m_resolver->ask(m_directory, question, {name}, nullptr, &answers), 0);
    QCOMPARE(answers, QList<Answer>{expected});
}

// One helper answers a whole list and again for a later question, each answer in its place.
void tst_LinkResolver::answersInOrderOfTheNames()
{
    QList<Answer> answers;
    const QList<QByteArray> names{"to-file", "to-dir", "broken", "to-empty", "loop"};
    QCOMPARE(m_resolver->ask(m_directory, Question::LeadsToDirectory, names, nullptr, &answers), 0);
    QCOMPARE(answers, (QList<Answer>{Answer::No, Answer::Yes, Answer::Missing, Answer::Yes,
                                     Answer::Missing}));
    // The same list is passed again while it still holds five answers; two are expected
    // afterwards, so ask() has to replace its contents, not append to them.
    QCOMPARE(m_resolver->ask(m_directory, Question::HoldsSubfolder, {"to-empty", "to-dir"}, nullptr,
                             &answers),
             0);
    QCOMPARE(answers, (QList<Answer>{Answer::No, Answer::Yes}));
}

void tst_LinkResolver::hungLinkIsLeftBehind()
{
    fixture::FaultMount mount(path("hung"), fixture::hangingBelowRoot());
    if (!mount.isMounted())
        QSKIP(qPrintable(mount.whyNot()));
    const QByteArray& mountPoint = mount.path();
    // Both links lead below the mount's root, where the fixture hangs, so following either blocks
    // whoever does it. Two are needed: "dead" becomes known as stuck, while "dead-too" is still
    // unasked when the cancelled question comes.
    link((mountPoint + "/below").constData(), "dead");
    link((mountPoint + "/other").constData(), "dead-too");
    // The count is static, shared by every resolver in the process, so the test compares with this
    // starting value and not with zero.
    const int strandedBefore = LinkResolver::strandedCount();

    // The helper stuck on "dead" is left behind; "to-file", after it, goes to a new one.
    QList<Answer> answers;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(m_resolver->ask(m_directory, Question::LeadsToDirectory, {"to-dir", "dead", "to-file"},
                             nullptr, &answers),
             0);
    // The lower bound shows that the helper was really given its time before it was abandoned. The
    // name it was stuck on comes back as Unanswered, not as Missing, and the call still returns 0.
    QVERIFY(clock.elapsed() >= LinkResolver::stallLimit.count());
    QCOMPARE(answers, (QList<Answer>{Answer::Yes, Answer::Unanswered, Answer::No}));
    QCOMPARE(LinkResolver::strandedCount(), strandedBefore + 1);

    // While it is stuck, "dead" is not asked again, by this resolver or another, and strands
    // nothing more; the other names are answered.
    for (int round = 0; round < 2; ++round) {
        LinkResolver other;
        // Round 0 asks the resolver that left the helper behind, round 1 one that has never met
        // "dead". Both must know of it, so that knowledge cannot belong to a single resolver.
        LinkResolver& resolver = round == 0 ? *m_resolver : other;
        QCOMPARE(resolver.ask(m_directory, Question::HoldsSubfolder, {"dead", "to-dir"}, nullptr,
                              &answers),
                 0);
        QCOMPARE(answers, (QList<Answer>{Answer::Unanswered, Answer::Yes}));
        QCOMPARE(LinkResolver::strandedCount(), strandedBefore + 1);
    }

    // The question of a cancelled job waits for nothing, not even a stuck helper.
    const std::atomic<bool> cancelled = true;
    clock.restart();
    QCOMPARE(m_resolver->ask(m_directory, Question::LeadsToDirectory, {"dead-too", "to-dir"},
                             &cancelled, &answers),
             0);
    QVERIFY2(clock.elapsed() < LinkResolver::stallLimit.count(),
             qPrintable(QString::number(clock.elapsed())));
    // Just the first answer is checked: whether "to-dir" was still answered before the
    // cancellation took effect is left open.
    QCOMPARE(answers.first(), Answer::Unanswered);

    // Once the mount is gone, the stranded helpers return and are joined.
    mount.unmount();
    // The helpers return in their own time after the unmount, so the count is polled instead of
    // being read once.
    QTRY_COMPARE(LinkResolver::strandedCount(), strandedBefore);
    // "dead" may be asked again now that nothing is stuck on it. Its target went with the mount,
    // so the answer turns from Unanswered to Missing.
    QCOMPARE(m_resolver->ask(m_directory, Question::LeadsToDirectory, {"dead", "to-dir"}, nullptr,
                             &answers),
             0);
    QCOMPARE(answers, (QList<Answer>{Answer::Missing, Answer::Yes}));
}

QTEST_GUILESS_MAIN(tst_LinkResolver)
#include "tst_linkresolver.moc"
