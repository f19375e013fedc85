#include "ViewHelpers.h"
#include <controls/TFileListBox.h>
#include <controls/TShellListView.h>
#include <controls/TShellTreeView.h>

#include <forms/TApplication.h>

#include <shell/Folder.h>

#include <QSignalSpy>
#include <QTest>

// What the namespace finds out in the background reaches the user through the
// application's report once any shell component is built: one box per message.
class tst_NamespaceNotices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_application = std::make_unique<TApplication>(nullptr); }
    void cleanupTestCase() { m_application.reset(); }

    void backgroundFindingsAreReported_data()
    {
        using Signal = void (shell::Namespace::*)(const QString&);
        QTest::addColumn<Signal>("notice");
        QTest::addColumn<QString>("component");
        const std::pair<const char*, Signal> notices[] = {
            {"drives unreadable", &shell::Namespace::drivesUnreadable},
            {"user directories unreadable", &shell::Namespace::userDirectoriesUnreadable},
            {"described paths unanswered", &shell::Namespace::describedPathsUnanswered},
        };
        for (const auto& [name, notice] : notices) {
            for (const char* component : {"tree", "shell list", "file list box"})
                QTest::addRow("%s, %s alone", name, component) << notice << QString(component);
        }
    }

    void unwatchableFolderIsReported_data()
    {
        QTest::addColumn<QString>("component");
        for (const char* component : {"tree", "shell list", "file list box"})
            QTest::newRow(component) << QString(component);
    }

    // Each component reports it; none of their models shows a box itself.
    void unwatchableFolderIsReported()
    {
        QFETCH(QString, component);
        QVERIFY(QDir::setCurrent(QDir::tempPath()));
        ShellFixture fixture;
        shell::Namespace::instance().setWatchLimit(0);
        ModalAnswerer answer;
        const auto built = build(component);
        QTRY_COMPARE_WITH_TIMEOUT(answer.texts().size(), 1, 20000);
        QVERIFY2(answer.texts().first().contains(QLatin1String("not refreshed automatically")),
                 qPrintable(answer.texts().first()));
    }

    // Each namespace of the process in turn: a replaced namespace is followed too.
    void backgroundFindingsAreReported()
    {
        using Signal = void (shell::Namespace::*)(const QString&);
        QFETCH(Signal, notice);
        QFETCH(QString, component);
        ModalAnswerer answer;
        QStringList expected;
        for (const char* reason : {"first reason", "second reason"}) {
            ShellFixture fixture;
            const auto built = build(component);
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
        tree->SetAutoRefresh(true);
        tree->loaded();
        QTRY_COMPARE_WITH_TIMEOUT(answer.texts().size(), 1, 20000);
        QVERIFY2(answer.texts().first().contains(QLatin1String("not refreshed automatically")),
                 qPrintable(answer.texts().first()));

        // Once no folder of the first tree waits for a watch, the next past the limit says
        // so again.
        tree.reset();
        shell::Namespace& space = shell::Namespace::instance();
        const auto drive = space.folder(space.waitForItem(QStringLiteral("C:\\")));
        QSignalSpy said(drive.get(), &shell::Folder::watchUnavailable);
        auto second = std::make_unique<TShellTreeView>(nullptr);
        second->SetAutoRefresh(true);
        second->SetRoot(QStringLiteral("C:\\"));
        second->loaded();
        QTRY_COMPARE_WITH_TIMEOUT(said.count(), 1, 20000);
        QCoreApplication::processEvents(); // a box would be shown, and answered, in here
        QCOMPARE(answer.texts().size(), 1);
    }

private:
    // A shell component of this kind, built as the layout reader builds it, with its folder
    // watched.
    static std::unique_ptr<forms::Component> build(const QString& kind)
    {
        std::unique_ptr<forms::Control> control;
        if (kind == QLatin1String("tree")) {
            auto tree = std::make_unique<TShellTreeView>(nullptr);
            tree->SetAutoRefresh(true);
            control = std::move(tree);
        } else if (kind == QLatin1String("shell list")) {
            control = std::make_unique<TShellListView>(nullptr);
        } else {
            control = std::make_unique<TFileListBox>(nullptr);
        }
        control->loaded();
        return control;
    }

    std::unique_ptr<TApplication> m_application;
};

QTEST_MAIN(tst_NamespaceNotices)
#include "tst_namespacenotices.moc"
