/*
 * Checks how ShowMessage() turns a text into a modal box: line ends, title, button, width and
 * place on the screen. A ModalAnswerer stands in for the user and keeps a record of each box,
 * while its whileShown callback lets a test inspect the live QMessageBox. Tests set the callback
 * first, then call ShowMessage(), and read the records after it returns.
 */
#include "ModalAnswerer.h"
#include "TestForm.h"
#include <forms/ShowMessage.h>
#include <widgets/MessageDialog.h>

#include <QDialogButtonBox>
#include <QScreen>
#include <QTest>
#include <memory>

class tst_MessageDialog : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_app = std::make_unique<TApplication>();
        // The box takes its title from the application, so this is the title the tests expect.
        m_app->SetTitle("Foo");
        m_answerer = std::make_unique<ModalAnswerer>();
    }
    void cleanup()
    {
        // Goes before the application, the reverse of the order in init().
        m_answerer.reset();
        m_app.reset();
    }

    void displayText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("carriage returns") << "one\rtwo\rthree"
                                          << "one\ntwo\nthree";
        // The pair must become one line feed. Replacing each carriage return by itself would give
        // "one\n\ntwo", with an empty line between.
        QTest::newRow("carriage return and line feed") << "one\r\ntwo"
                                                       << "one\ntwo";
        QTest::newRow("line feed") << "one\ntwo"
                                   << "one\ntwo";
        QTest::newRow("one line") << "cd-burner, not a cd-reader!"
                                  << "cd-burner, not a cd-reader!";
    }
    void displayText()
    {
        QFETCH(QString, text);
        QTEST(forms::MessageDialog::displayText(text), "shown");
    }

    void showMessageShowsTextTitleAndOneButton()
    {
        const QString text = "This box is for testing.\rIts second line, you'll see,\rends here!";
        QStringList buttons;
        QString accessibleText;
        QString objectName;
        bool noIcon = false;
        // Runs while ShowMessage() is still waiting, so it only copies values out. A failing
        // QCOMPARE in here would leave just the lambda and let the test go on.
        m_answerer->whileShown = [&](QMessageBox& box) {
            for (QAbstractButton* button : box.findChild<QDialogButtonBox*>()->buttons())
                buttons << button->objectName() + "=" + button->text();
            accessibleText = box.findChild<QLabel*>("MessageText")->accessibleName();
            objectName = box.objectName();
            noIcon = box.icon() == QMessageBox::NoIcon;
        };
        ShowMessage(text);
        // Has to come before boxes[0] is read: with no box recorded, the test stops here and not
        // on a bad index.
        QCOMPARE(m_answerer->boxes.size(), 1);
        const ModalAnswerer::Box& box = m_answerer->boxes[0];
        QCOMPARE(box.title, QString("Foo"));
        QCOMPARE(box.text,
                 QString("This box is for testing.\nIts second line, you'll see,\nends here!"));
        QCOMPARE(accessibleText, box.text);
        QCOMPARE(objectName, QString("MessageBox"));
        QCOMPARE(buttons, QStringList{"OK=OK"});
        QVERIFY(noIcon);
        const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
        // A centre computed in whole pixels can be off by one in each direction, so a distance of
        // 2 in all is allowed.
        QVERIFY2(
            (box.centre - screenCentre).manhattanLength() <= 2,
            qPrintable(QString("box centred at %1,%2").arg(box.centre.x()).arg(box.centre.y())));
    }

    void longTextWrapsWithinTheScreenAndIsCentred_data()
    {
        QTest::addColumn<QString>("text");
        // 2000 characters with a space after every fourth letter, far too long for one line.
        QTest::newRow("words") << QString("word ").repeated(400);
        // The repeated folder name makes a run of 560 characters without a space, so wrapping at
        // spaces alone would not keep the box within the screen.
        QTest::newRow("a path name") << "Cannot open \"C:\\" +
                                            QString("a-folder-whose-name-goes-on-").repeated(20) +
                                            "\": it does not exist";
    }
    void longTextWrapsWithinTheScreenAndIsCentred()
    {
        QFETCH(QString, text);
        int width = 0;
        m_answerer->whileShown = [&](QMessageBox& box) { width = box.width(); };
        ShowMessage(text);
        QCOMPARE(m_answerer->boxes.size(), 1);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The lower bound rules out a narrow, very tall box; the upper one rules out a line that
        // was not wrapped.
        QVERIFY(width > screen.width() / 3);
        QVERIFY(width <= screen.width());
        // Centred by the size it was shown at, which it takes only as it is shown.
        const QPoint centre = m_answerer->boxes[0].centre;
        QVERIFY2((centre - screen.center()).manhattanLength() <= 2,
                 qPrintable(QString("box centred at %1,%2").arg(centre.x()).arg(centre.y())));
    }

private:
    std::unique_ptr<TApplication> m_app;
    std::unique_ptr<ModalAnswerer> m_answerer;
};

QTEST_MAIN(tst_MessageDialog)
#include "tst_messagedialog.moc"
