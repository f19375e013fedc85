/*
 * Drags the splitters of a real, visible form with simulated mouse events and checks the bounds of
 * everything around them. Splitter1 divides the tree from the panel across the width, and
 * Splitter2 divides the files from the list inside that panel, so moving the first also changes
 * the widths in the second pair. Each data row starts from a newly read layout, because a drag
 * changes the sizes for good.
 */
#include "TestForm.h"

#include <QTest>
#include <memory>

class tst_TSplitter : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        TTestForm::onCreate = nullptr;
        m_form = std::make_unique<TTestForm>(nullptr);
        // The form is made directly and not through CreateForm, so the layout has to be read here
        // before the fields such as Splitter1 can be used.
        m_form->readLayout(TTestForm::formTable());
        m_form->Show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form->widget()));
    }
    void cleanup() { m_form.reset(); }

    void defaults()
    {
        TSplitter splitter(nullptr);
        QCOMPARE(splitter.Align(), alLeft);
        QCOMPARE(splitter.Width(), 3);
        QCOMPARE(splitter.MinSize(), 30);
        QCOMPARE(splitter.widget()->cursor().shape(), Qt::SplitHCursor);
        // The cursor follows the alignment: a bar along the left edge moves sideways, one along
        // the bottom edge moves up and down.
        splitter.SetAlign(alBottom);
        QCOMPARE(splitter.Cursor(), crVSplit);
        QCOMPARE(splitter.widget()->cursor().shape(), Qt::SplitVCursor);
    }

    void resizesTheControlItSitsAgainst()
    {
        // The resized control is the one on the side the splitter is aligned to, left of Splitter1
        // and above Splitter2.
        QCOMPARE(m_form->Splitter1->resizedControl(), m_form->Tree1);
        QCOMPARE(m_form->Splitter2->resizedControl(), m_form->Files1);
        QCOMPARE(m_form->Splitter2->widget()->cursor().shape(), Qt::SplitVCursor);
    }

    void drag_data()
    {
        QTest::addColumn<QString>("splitter");
        QTest::addColumn<int>("distance");   // along the splitter's axis
        QTest::addColumn<QSize>("resizeTo"); // client size after the drag, or empty
        QTest::addColumn<QRect>("tree");
        QTest::addColumn<QRect>("panel");
        QTest::addColumn<QRect>("files");
        QTest::addColumn<QRect>("list");
        // Before a drag the client area is 689 by 464, the tree 273 wide and the files 201 high.
        // Moving right by 50 gives a tree of 323; the bar takes 3, so the panel starts at 326 and
        // keeps 689 - 326 = 363.
        QTest::newRow("Splitter1 right 50")
            << "Splitter1" << 50 << QSize() << QRect(0, 0, 323, 464) << QRect(326, 0, 363, 464)
            << QRect(0, 0, 363, 201) << QRect(0, 204, 363, 260);
        QTest::newRow("Splitter1 left 100")
            << "Splitter1" << -100 << QSize() << QRect(0, 0, 173, 464) << QRect(176, 0, 513, 464)
            << QRect(0, 0, 513, 201) << QRect(0, 204, 513, 260);
        QTest::newRow("Splitter1 stops at the tree's 30 px")
            << "Splitter1" << -500 << QSize() << QRect(0, 0, 30, 464) << QRect(33, 0, 656, 464)
            << QRect(0, 0, 656, 201) << QRect(0, 204, 656, 260);
        // The limit holds on the far side too: 689 less 3 for the bar and 30 for the panel leaves
        // the tree at most 656.
        QTest::newRow("Splitter1 leaves the panel 30 px")
            << "Splitter1" << 1000 << QSize() << QRect(0, 0, 656, 464) << QRect(659, 0, 30, 464)
            << QRect(0, 0, 30, 201) << QRect(0, 204, 30, 260);
        QTest::newRow("Splitter2 down 40")
            << "Splitter2" << 40 << QSize() << QRect(0, 0, 273, 464) << QRect(276, 0, 413, 464)
            << QRect(0, 0, 413, 241) << QRect(0, 244, 413, 220);
        QTest::newRow("Splitter2 stops at the file list's 30 px")
            << "Splitter2" << -500 << QSize() << QRect(0, 0, 273, 464) << QRect(276, 0, 413, 464)
            << QRect(0, 0, 413, 30) << QRect(0, 33, 413, 431);
        QTest::newRow("Splitter2 leaves the list 30 px")
            << "Splitter2" << 1000 << QSize() << QRect(0, 0, 273, 464) << QRect(276, 0, 413, 464)
            << QRect(0, 0, 413, 431) << QRect(0, 434, 413, 30);
        // The dragged size stays and the other side takes up the change: the tree keeps 323, and
        // the panel grows to 900 - 326 = 574. In height the files keep 201 and the list gets 600 -
        // 204 = 396.
        QTest::newRow("Splitter1 drag then a larger window")
            << "Splitter1" << 50 << QSize(900, 600) << QRect(0, 0, 323, 600)
            << QRect(326, 0, 574, 600) << QRect(0, 0, 574, 201) << QRect(0, 204, 574, 396);
        QTest::newRow("Splitter2 drag then a smaller window")
            << "Splitter2" << 40 << QSize(600, 400) << QRect(0, 0, 273, 400)
            << QRect(276, 0, 324, 400) << QRect(0, 0, 324, 241) << QRect(0, 244, 324, 156);
    }
    void drag()
    {
        QFETCH(QString, splitter);
        QFETCH(int, distance);
        QFETCH(QSize, resizeTo);
        // The cast is not checked, so the column must name a splitter of the form.
        auto* bar = static_cast<TSplitter*>(m_form->findComponent(splitter));
        const bool across = bar->Align() == alLeft;
        QWidget* widget = bar->widget();
        int moved = 0;
        // Counts the event over the whole drag: two mouse moves and a release must give one call,
        // not one for each step.
        bar->OnMoved = [&moved](forms::Component*) { ++moved; };

        // The bar moves under the mouse; events carry positions in its current place.
        const QPoint start = widget->mapToGlobal(QPoint(1, 1));
        const QPoint end = start + (across ? QPoint(distance, 0) : QPoint(0, distance));
        QTest::mousePress(widget, Qt::LeftButton, {}, widget->mapFromGlobal(start));
        const QPoint middle = (start + end) / 2;
        // Each position is mapped again just before its event. The same screen point has other
        // local coordinates once the bar has moved, so values worked out in advance would be off
        // by that distance.
        QTest::mouseMove(widget, widget->mapFromGlobal(middle));
        QTest::mouseMove(widget, widget->mapFromGlobal(end));
        QTest::mouseRelease(widget, Qt::LeftButton, {}, widget->mapFromGlobal(end));
        QCOMPARE(moved, 1);
        // A default QSize has negative sides and is not valid, so rows without a new size skip
        // this step.
        if (resizeTo.isValid()) {
            m_form->SetClientWidth(resizeTo.width());
            m_form->SetClientHeight(resizeTo.height());
        }

        QTEST(m_form->Tree1->boundsRect(), "tree");
        QTEST(m_form->Panel1->boundsRect(), "panel");
        QTEST(m_form->Files1->boundsRect(), "files");
        QTEST(m_form->List1->boundsRect(), "list");
        const QRect tree = m_form->Tree1->boundsRect();
        // QRect::right() is the last pixel inside, hence the 1: a tree 323 wide ends at 322 and
        // the bar starts at 323. The same holds for bottom() below. The bar must keep its 3 pixels
        // and span the full length of its neighbour.
        QCOMPARE(m_form->Splitter1->boundsRect(), QRect(tree.right() + 1, 0, 3, tree.height()));
        const QRect files = m_form->Files1->boundsRect();
        QCOMPARE(m_form->Splitter2->boundsRect(), QRect(0, files.bottom() + 1, files.width(), 3));
    }

private:
    std::unique_ptr<TTestForm> m_form;
};

QTEST_MAIN(tst_TSplitter)
#include "tst_tsplitter.moc"
