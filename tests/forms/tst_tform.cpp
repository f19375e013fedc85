/*
 * Checks how a TForm maps its own properties to a Qt window. Its bounds are outer ones, frame
 * included, while the widget has the size of the client area. Position takes effect when the form
 * is shown, so those tests set bounds and position first and then wait for the window.
 */
#include <forms/TForm.h>

#include <QScreen>
#include <QTest>
#include <memory>

// Makes the enumeration usable as a column of test data, which is stored in a QVariant.
Q_DECLARE_METATYPE(TPosition)

class tst_TForm : public QObject {
    Q_OBJECT

private slots:
    void init() { m_form = std::make_unique<TForm>(nullptr); }
    void cleanup() { m_form.reset(); }

    void outerAndClientSize()
    {
        m_form->setBounds(245, 161, 697, 495);
        // The frame takes 8 of the width and 31 of the height: 697 - 8 = 689 and 495 - 31 = 464.
        QCOMPARE(m_form->clientRect(), QRect(0, 0, 689, 464));
        QCOMPARE(m_form->widget()->size(), QSize(689, 464));
        m_form->SetClientWidth(500);
        m_form->SetClientHeight(300);
        // The same frame is added in the other direction: 500 + 8 = 508 and 300 + 31 = 331.
        QCOMPARE(m_form->Width(), 508);
        QCOMPARE(m_form->Height(), 331);
        QCOMPARE(m_form->widget()->size(), QSize(500, 300));
    }

    void captionIsTheWindowTitle()
    {
        m_form->SetName("MainForm1");
        m_form->SetCaption("Form1");
        QCOMPARE(m_form->widget()->windowTitle(), QString("Form1"));
        QCOMPARE(m_form->widget()->objectName(), QString("MainForm1"));
        // Left empty, so that accessibility reads the window's title.
        QCOMPARE(m_form->widget()->accessibleName(), QString());
    }

    void position_data()
    {
        QTest::addColumn<TPosition>("position");
        QTest::addColumn<bool>("centred");
        QTest::newRow("designed") << poDesigned << false;
        QTest::newRow("screen centre") << poScreenCenter << true;
    }
    void position()
    {
        QFETCH(TPosition, position);
        QFETCH(bool, centred);
        m_form->setBounds(245, 161, 697, 495);
        m_form->SetPosition(position);
        QVERIFY(!m_form->widget()->isVisible());
        m_form->Show();
        // The window system places a window some time after Show(), so its geometry is read only
        // once it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_form->widget()));
        const QRect screen = m_form->widget()->screen()->availableGeometry();
        // Includes the window's frame where there is one; centring is judged by that, not by the
        // client area.
        const QRect shown = m_form->widget()->frameGeometry();
        QCOMPARE(m_form->widget()->size(), QSize(689, 464));
        if (centred)
            QVERIFY2((shown.center() - screen.center()).manhattanLength() <= 2,
                     qPrintable(QString("window centred at %1,%2")
                                    .arg(shown.center().x())
                                    .arg(shown.center().y())));
        else
            QCOMPARE(m_form->widget()->pos(), QPoint(245, 161));
        m_form->Hide();
        QVERIFY(!m_form->widget()->isVisible());
    }

private:
    std::unique_ptr<TForm> m_form;
};

QTEST_MAIN(tst_TForm)
#include "tst_tform.moc"
