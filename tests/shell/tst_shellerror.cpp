#include <shell/ShellError.h>

#include <QtTest>
#include <cerrno>
#include <cstring>

using namespace shell;

// Why a call failed, as the user reads it after "Cannot ...: ": a plain clause about the
// item or its drive, never the C library's wording.
class tst_ShellError : public QObject {
    Q_OBJECT
private slots:
    void reasonOf_data();
    void reasonOf();
    void everyReasonIsAClause();
};

void tst_ShellError::reasonOf_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason");
    QTest::newRow("connection aborted") << ECONNABORTED << "the drive's connection was lost";
    QTest::newRow("connection reset") << ECONNRESET << "the drive's connection was lost";
    QTest::newRow("not connected") << ENOTCONN << "the drive is no longer connected";
    QTest::newRow("host unreachable")
        << EHOSTUNREACH << "the drive's server cannot be reached over the network";
    QTest::newRow("key expired") << EKEYEXPIRED
                                 << "the drive's access key is no longer valid; log in to it again";
    QTest::newRow("invalid argument")
        << EINVAL << "the drive's file system refused the request as invalid";
    QTest::newRow("not supported") << EOPNOTSUPP << "the drive's file system does not support it";
    QTest::newRow("structure needs cleaning")
        << EUCLEAN << "the drive's file system is damaged and needs checking";
    QTest::newRow("too many open files") << EMFILE << "too many files are open";
    QTest::newRow("anything rarer")
        << EXFULL << "the system failed with an unexpected error (\"Exchange full\")";
}

void tst_ShellError::reasonOf()
{
    QFETCH(int, error);
    QFETCH(QString, reason);
    QCOMPARE(ShellError::reasonOf(error), reason);
}

// Whatever the errno, the text goes on a sentence: lower case first, and plain words; the
// system's own may follow only in quotes, for an error said to be unexpected.
void tst_ShellError::everyReasonIsAClause()
{
    for (int error = 1; error < 134; ++error) {
        const QString reason = ShellError::reasonOf(error);
        QVERIFY2(!reason.isEmpty(), qPrintable(QString::number(error)));
        QVERIFY2(reason.at(0).isLower(), qPrintable(reason));
        QVERIFY2(!reason.endsWith(u'.'), qPrintable(reason));
        const QString ours = reason.section(u'"', 0, 0);
        for (const char* jargon : {"argument", "software caused", "by peer", "endpoint"})
            QVERIFY2(!ours.contains(QLatin1String(jargon), Qt::CaseInsensitive),
                     qPrintable(QString::number(error) + u' ' + reason));
    }
}

QTEST_GUILESS_MAIN(tst_ShellError)
#include "tst_shellerror.moc"
