#include "ShellFixture.h"
#include "TShellTreeView.h"

#include <TApplication.h>

#include <Folder.h>

#include <QSignalSpy>
#include <QTest>

// What the namespace finds out in the background reaches the user through the
// application's report once a shell tree view is built: one box per message.
class tst_NamespaceNotices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_application = std::make_unique<TApplication>(nullptr); }
    void cleanupTestCase() { m_application.reset(); }

    void backgroundFindingsAreReported_data()
    {
        using Signal = void (shell::Namespace::*)(const QString&);
        QTest::addColumn<Signal>("notice");
        QTest::newRow("drives unreadable") << &shell::Namespace::drivesUnreadable;
        QTest::newRow("user directories unreadable")
            << &shell::Namespace::userDirectoriesUnreadable;
        QTest::newRow("described paths unanswered") << &shell::Namespace::describedPathsUnanswered;
    }

    // Each namespace of the process in turn: a replaced namespace is followed too.
    void backgroundFindingsAreReported()
    {
        using Signal = void (shell::Namespace::*)(const QString&);
        QFETCH(Signal, notice);
        ModalAnswerer answer;
        QStringList expected;
        for (const char* reason : {"first reason", "second reason"}) {
            ShellFixture fixture;
            auto tree = std::make_unique<TShellTreeView>(nullptr);
            tree->loaded();
            const QString message =
                QStringLiteral("Cannot read the host: %1.").arg(QLatin1String(reason));
            shell::Namespace& space = shell::Namespace::instance();
            emit(space.*notice)(message);
            expected << message;
            QTRY_COMPARE_WITH_TIMEOUT(answer.texts(), expected, 20000);
        }
    }

    // Past the watch limit, the first folder shown says so; the next ones add no box.
    void unwatchableFolderIsReportedOnce()
    {
        ShellFixture fixture;
        shell::Namespace::instance().setWatchLimit(0);
        ModalAnswerer answer;
        auto tree = std::make_unique<TShellTreeView>(nullptr);
        tree->setAutoRefresh(true);
        tree->loaded();
        QTRY_COMPARE_WITH_TIMEOUT(answer.texts().size(), 1, 20000);
        QVERIFY2(answer.texts().first().contains(QLatin1String("not refreshed automatically")),
                 qPrintable(answer.texts().first()));

        shell::Namespace& space = shell::Namespace::instance();
        const auto drive = space.folder(space.parseDisplayName(QStringLiteral("C:\\")));
        QSignalSpy said(drive.get(), &shell::Folder::watchUnavailable);
        auto second = std::make_unique<TShellTreeView>(nullptr);
        second->setAutoRefresh(true);
        second->setRoot(QStringLiteral("C:\\"));
        second->loaded();
        QTRY_COMPARE_WITH_TIMEOUT(said.count(), 1, 20000);
        QCoreApplication::processEvents(); // a box would be shown, and answered, in here
        QCOMPARE(answer.texts().size(), 1);
    }

private:
    std::unique_ptr<TApplication> m_application;
};

QTEST_MAIN(tst_NamespaceNotices)
#include "tst_namespacenotices.moc"
