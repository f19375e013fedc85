/*
 * Checks two things about TPanel: how its bevels shrink the area left for children, and that
 * children are drawn over its caption. The first is computed from bounds alone; the second
 * compares rendered images, as what is hidden can be seen only in pixels.
 */
#include <forms/TPanel.h>

#include <QTest>
#include <memory>

Q_DECLARE_METATYPE(TAlign)
Q_DECLARE_METATYPE(TBevelCut)

class tst_TPanel : public QObject {
    Q_OBJECT

private slots:
    void clientRect_data()
    {
        QTest::addColumn<TBevelCut>("outer");
        QTest::addColumn<TBevelCut>("inner");
        QTest::addColumn<int>("bevelWidth");
        QTest::addColumn<QRect>("client");
        QTest::newRow("no bevel") << bvNone << bvNone << 1 << QRect(0, 0, 200, 100);
        QTest::newRow("raised") << bvRaised << bvNone << 1 << QRect(1, 1, 198, 98);
        QTest::newRow("lowered inner only") << bvNone << bvLowered << 1 << QRect(1, 1, 198, 98);
        // Each bevel that is not bvNone takes its width from every side. Two bevels of 2 give an
        // offset of 4, so 200 - 8 = 192 and 100 - 8 = 92 remain.
        QTest::newRow("both, 2 wide") << bvRaised << bvLowered << 2 << QRect(4, 4, 192, 92);
    }
    void clientRect()
    {
        QFETCH(TBevelCut, outer);
        QFETCH(TBevelCut, inner);
        QFETCH(int, bevelWidth);
        QFETCH(QRect, client);
        TPanel panel(nullptr);
        panel.setBounds(0, 0, 200, 100);
        panel.SetBevelOuter(outer);
        panel.SetBevelInner(inner);
        panel.SetBevelWidth(bevelWidth);
        // The constructor argument makes the panel the owner; setParent() below is what places the
        // child inside it and lets the alignment take effect.
        auto* child = new TPanel(&panel);
        child->SetAlign(alClient);
        child->setParent(&panel);
        QCOMPARE(panel.clientRect(), client);
        QCOMPARE(child->boundsRect(), client);
    }

    // The caption is painted under the children: where they cover it, it does not show.
    void captionUnderChildren_data()
    {
        QTest::addColumn<bool>("hasChild");
        QTest::addColumn<TAlign>("childAlign");
        QTest::addColumn<bool>("captionVisible");
        QTest::newRow("covered whole") << true << alClient << false;
        QTest::newRow("covered at the top only") << true << alTop << true;
        QTest::newRow("no children") << false << alNone << true;
    }
    void captionUnderChildren()
    {
        QFETCH(bool, hasChild);
        QFETCH(TAlign, childAlign);
        QFETCH(bool, captionVisible);
        // Renders the same panel with a given caption. Without bevels the client area is the full
        // 200 by 100, so a child aligned to it covers everything, while one of height 30 at the
        // top leaves 70 rows free.
        auto paint = [&](const QString& caption) {
            TPanel panel(nullptr);
            panel.SetBevelOuter(bvNone);
            panel.setBounds(0, 0, 200, 100);
            panel.SetCaption(caption);
            if (hasChild) {
                auto* child = new TPanel(&panel);
                child->SetBevelOuter(bvNone);
                child->SetHeight(30);
                child->SetAlign(childAlign);
                child->setParent(&panel);
            }
            // grab() paints the widget and its children without showing a window, and the image
            // outlives the panel.
            return panel.widget()->grab().toImage();
        };
        const QImage with = paint("Panel1");
        const QImage without = paint(QString());
        // The two pictures differ only by the caption, so any difference means that some of it can
        // be seen.
        QCOMPARE(with != without, captionVisible);
    }
};

QTEST_MAIN(tst_TPanel)
#include "tst_tpanel.moc"
