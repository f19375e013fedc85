#include "ShellFixture.h"
#include "TShellTreeView.h"

#include <TApplication.h>

#include <QTest>

// What the namespace finds out in the background reaches the user through the
// application's report once a shell tree view is built: one box per message.
class tst_NamespaceNotices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_application = std::make_unique<TApplication>(nullptr); }
    void cleanupTestCase() { m_application.reset(); }

    // Each namespace of the process in turn: a replaced namespace is followed too.
    void unreadableDrivesAreReported()
    {
        ModalAnswer answer;
        QStringList expected;
        for (const char* reason : {"first reason", "second reason"}) {
            ShellFixture fixture;
            auto tree = std::make_unique<TShellTreeView>(nullptr);
            tree->loaded();
            const QString message =
                QStringLiteral("Cannot read the mount table: %1.").arg(QLatin1String(reason));
            emit shell::Namespace::instance().drivesUnreadable(message);
            expected << message;
            QTRY_COMPARE(answer.texts(), expected);
        }
    }

private:
    std::unique_ptr<TApplication> m_application;
};

QTEST_MAIN(tst_NamespaceNotices)
#include "tst_namespacenotices.moc"
