/*
 * Checks how a form and its panels place their children, and how names, colours, fonts and tab
 * order pass from controls to their Qt widgets. Most tests work on a form that init() builds and
 * fills from its layout, and compare rectangles after a resize or a change of visibility. The
 * alignment rules and the tab order are tried on separate small panels instead. Expected
 * rectangles are relative to the direct parent, so those of Files1, Splitter2 and List1 count from
 * the corner of Panel1.
 */
#include "TestForm.h"

#include <QLineEdit>
#include <QTest>
#include <memory>

Q_DECLARE_METATYPE(QList<QRect>)

namespace {

// A child written as "align:left,top,width,height", "-" at the end for a hidden one.
struct ChildLayout {
    TAlign align;
    QRect bounds;
    bool visible;
};

// Splits at the first colon, then at the commas. "alTop:0,0,10,30-" gives alTop, the rectangle
// 0,0,10,30 and visible = false. The text must hold four numbers, as they are indexed without a
// check.
ChildLayout parseChild(const QString& text)
{
    static const QHash<QString, TAlign> aligns = {{"alNone", alNone},     {"alTop", alTop},
                                                  {"alBottom", alBottom}, {"alLeft", alLeft},
                                                  {"alRight", alRight},   {"alClient", alClient}};
    const QString align = text.section(':', 0, 0);
    QString rest = text.section(':', 1);
    // The dash has to go before the split: toInt() on "30-" fails and would give a height of 0.
    const bool hidden = rest.endsWith('-');
    if (hidden)
        rest.chop(1);
    const QStringList n = rest.split(',');
    return {aligns.value(align), QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()),
            !hidden};
}

// Wraps a line edit because it accepts focus by Tab, which the tab order test needs in order to
// have stops to visit.
class FocusControl : public forms::Control {
public:
    explicit FocusControl(forms::Component* owner) : Control(owner, new QLineEdit) {}
};

} // namespace

class tst_Control : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        TTestForm::onCreate = nullptr;
        m_form = std::make_unique<TTestForm>(nullptr);
        // The form's control pointers are null until this call fills them through the table.
        m_form->readLayout(TTestForm::formTable());
    }
    void cleanup() { m_form.reset(); }

    // The test form's children are created in an order that differs from their positions,
    // as the bench's are: each splitter before the control it sits beside.
    void formAlignment_data()
    {
        QTest::addColumn<QSize>("clientSize");
        QTest::addColumn<QList<QRect>>("expected"); // Tree1 Splitter1 Panel1 Files1 Splitter2 List1
        // Tree1 and the splitter take 273 + 3 of the width, which leaves 689 - 276 = 413 for
        // Panel1. Inside it 201 + 3 of the height are taken, which leaves 464 - 204 = 260 for
        // List1.
        QTest::newRow("design size 689x464")
            << QSize(689, 464)
            << QList<QRect>{{0, 0, 273, 464}, {273, 0, 3, 464}, {276, 0, 413, 464},
                            {0, 0, 413, 201}, {0, 201, 413, 3}, {0, 204, 413, 260}};
        QTest::newRow("larger window keeps tree width and file list height")
            << QSize(900, 600)
            << QList<QRect>{{0, 0, 273, 600}, {273, 0, 3, 600}, {276, 0, 624, 600},
                            {0, 0, 624, 201}, {0, 201, 624, 3}, {0, 204, 624, 396}};
        QTest::newRow("smaller window squeezes the client-aligned ones")
            << QSize(400, 300)
            << QList<QRect>{{0, 0, 273, 300}, {273, 0, 3, 300}, {276, 0, 124, 300},
                            {0, 0, 124, 201}, {0, 201, 124, 3}, {0, 204, 124, 96}};
        // The fixed sizes stay even when they overrun the window. The client-aligned ones would
        // come out negative, 200 - 276 wide and 150 - 204 high, and stop at 0 instead.
        QTest::newRow("too small for the fixed ones")
            << QSize(200, 150) << QList<QRect>{{0, 0, 273, 150}, {273, 0, 3, 150}, {276, 0, 0, 150},
                                               {0, 0, 0, 201},   {0, 201, 0, 3},   {0, 204, 0, 0}};
    }
    void formAlignment()
    {
        QFETCH(QSize, clientSize);
        QFETCH(QList<QRect>, expected);
        m_form->SetClientWidth(clientSize.width());
        m_form->SetClientHeight(clientSize.height());
        QCOMPARE(m_form->clientRect(), QRect(QPoint(0, 0), clientSize));
        const QList<forms::Control*> controls = {m_form->Tree1,  m_form->Splitter1, m_form->Panel1,
                                                 m_form->Files1, m_form->Splitter2, m_form->List1};
        for (int i = 0; i < controls.size(); ++i) {
            QCOMPARE(controls[i]->boundsRect(), expected[i]);
            // The widget is compared as well as the control, so bounds that never reached Qt would
            // fail here.
            QCOMPARE(controls[i]->widget()->geometry(), expected[i]);
        }
    }

    void windowManagerResizeRealigns()
    {
        m_form->Show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form->widget()));
        m_form->widget()->resize(800, 500);
        // The resize reaches the form through Qt's events, so this waits for it. Width() and
        // Height() include the frame: 8 more than the client width of 800, and 31 more than the
        // client height of 500.
        QTRY_COMPARE(m_form->Width(), 808);
        QCOMPARE(m_form->Height(), 531);
        QCOMPARE(m_form->Panel1->boundsRect(), QRect(276, 0, 524, 500));
        QCOMPARE(m_form->List1->boundsRect(), QRect(0, 204, 524, 296));
    }

    void alignmentRules_data()
    {
        QTest::addColumn<QStringList>("children"); // in creation order, in a 100x80 parent
        QTest::addColumn<QList<QRect>>("expected");
        // The second child has the smaller Top, so it is placed first at 0 with height 10, and the
        // first child follows at 10. Both are stretched to the parent's width of 100.
        QTest::newRow("top-aligned by their Top")
            << QStringList{"alTop:0,50,10,20", "alTop:0,0,10,10"}
            << QList<QRect>{{0, 10, 100, 20}, {0, 0, 100, 10}};
        // The lower child goes first and takes 70 to 80; the other is stacked above it, from 50 to
        // 70.
        QTest::newRow("bottom-aligned from the bottom edge")
            << QStringList{"alBottom:0,0,10,20", "alBottom:0,70,10,10"}
            << QList<QRect>{{0, 50, 100, 20}, {0, 70, 100, 10}};
        QTest::newRow("right-aligned from the right edge")
            << QStringList{"alRight:0,0,20,5", "alRight:90,0,10,5"}
            << QList<QRect>{{70, 0, 20, 80}, {90, 0, 10, 80}};
        QTest::newRow("tie broken by creation order")
            << QStringList{"alLeft:0,0,10,5", "alLeft:0,0,20,5"}
            << QList<QRect>{{0, 0, 10, 80}, {10, 0, 20, 80}};
        // Top and bottom take 10 each, leaving a height of 60. Left and right then take 20 and 15
        // of the width, so the client child gets 100 - 35 = 65 by 60, although it was created
        // first.
        QTest::newRow("top and bottom before left and right, client last")
            << QStringList{"alClient:0,0,1,1", "alLeft:0,0,20,5", "alBottom:0,0,5,10",
                           "alRight:0,0,15,5", "alTop:0,0,5,10"}
            << QList<QRect>{{20, 10, 65, 60},
                            {0, 10, 20, 60},
                            {0, 70, 100, 10},
                            {85, 10, 15, 60},
                            {0, 0, 100, 10}};
        QTest::newRow("hidden child takes nothing and keeps its bounds")
            << QStringList{"alTop:0,0,10,30-", "alClient:0,0,1,1"}
            << QList<QRect>{{0, 0, 10, 30}, {0, 0, 100, 80}};
        QTest::newRow("unaligned child keeps its place")
            << QStringList{"alNone:5,6,7,8", "alClient:0,0,1,1"}
            << QList<QRect>{{5, 6, 7, 8}, {0, 0, 100, 80}};
    }
    void alignmentRules()
    {
        QFETCH(QStringList, children);
        QFETCH(QList<QRect>, expected);
        TPanel parent(nullptr);
        parent.SetBevelOuter(bvNone);
        parent.setBounds(0, 0, 100, 80);
        // Alignment is held back until all children are in. Otherwise a child written at Top 50
        // could be moved to 0 while it is still alone, and the order under test would be lost.
        parent.disableAlign();
        QList<TPanel*> created;
        for (const QString& text : children) {
            const ChildLayout layout = parseChild(text);
            auto* child = new TPanel(&parent);
            child->setBounds(layout.bounds.x(), layout.bounds.y(), layout.bounds.width(),
                             layout.bounds.height());
            child->SetVisible(layout.visible);
            child->SetAlign(layout.align);
            child->setParent(&parent);
            created << child;
        }
        parent.enableAlign();
        for (int i = 0; i < created.size(); ++i)
            QCOMPARE(created[i]->boundsRect(), expected[i]);
    }

    void showingAHiddenChildRealigns()
    {
        m_form->Files1->SetVisible(false);
        // With Files1 hidden its 201 pixels are given up: the splitter moves to the top and List1
        // grows to 464 - 3 = 461.
        QCOMPARE(m_form->Splitter2->boundsRect(), QRect(0, 0, 413, 3));
        QCOMPARE(m_form->List1->boundsRect(), QRect(0, 3, 413, 461));
        // Both at Top 0 now: the control shown again goes first, above its splitter.
        m_form->Files1->SetVisible(true);
        QCOMPARE(m_form->Files1->boundsRect(), QRect(0, 0, 413, 201));
        QCOMPARE(m_form->Splitter2->boundsRect(), QRect(0, 201, 413, 3));
        QCOMPARE(m_form->List1->boundsRect(), QRect(0, 204, 413, 260));
    }

    void nameIsObjectAndAccessibleName()
    {
        QWidget* widget = m_form->Panel1->widget();
        QCOMPARE(widget->objectName(), QString("Panel1"));
        QCOMPARE(widget->accessibleName(), QString("Panel1"));
        QCOMPARE(m_form->widget()->objectName(), QString("TestForm1"));
        // Because the name becomes the object name, Qt's own search finds a nested control's
        // widget from the form.
        QCOMPARE(m_form->widget()->findChild<QWidget*>("List1"), m_form->List1->widget());
    }

    void colorFollowsPaletteAndParent()
    {
        // Copied before any colour is changed, so that the system colours below are resolved
        // against the original palette.
        const QPalette palette = m_form->widget()->palette();
        QCOMPARE(m_form->Color(), clBtnFace);
        QCOMPARE(m_form->Panel1->widget()->palette().color(QPalette::Window),
                 forms::toQColor(clBtnFace, palette));
        m_form->SetColor(clRed);
        QCOMPARE(m_form->Files1->widget()->palette().color(QPalette::Window), QColor(Qt::red));
        // Setting a colour of its own stops Panel1 from following the form. The later change to
        // clLime therefore reaches Tree1, while Files1 inside Panel1 keeps the window colour.
        m_form->Panel1->SetColor(clWindow);
        QVERIFY(!m_form->Panel1->ParentColor());
        m_form->SetColor(clLime);
        QCOMPARE(m_form->Tree1->widget()->palette().color(QPalette::Window), QColor(Qt::green));
        QCOMPARE(m_form->Files1->widget()->palette().color(QPalette::Window),
                 palette.color(QPalette::Base));
    }

    void fontFromLayoutReachesChildren()
    {
        const QFont font = m_form->List1->widget()->font();
        QCOMPARE(font.pixelSize(), 11);
        QCOMPARE(font.families().value(0), QString("MS Sans Serif"));
        // A negative height is the pixel size with its sign turned: -14 gives 14. Setting it also
        // ends the form's own following of a parent font.
        m_form->SetFontHeight(-14);
        QCOMPARE(m_form->List1->widget()->font().pixelSize(), 14);
        QVERIFY(!m_form->ParentFont());
    }

    void tabOrderChainsWidgetsDepthFirst()
    {
        TPanel root(nullptr);
        auto* a = new FocusControl(&root);
        auto* box = new TPanel(&root);
        auto* b = new FocusControl(&root);
        auto* c = new FocusControl(&root);
        a->setParent(&root);
        box->setParent(&root);
        b->setParent(box);
        c->setParent(box);
        // Controls are numbered from 0 within their parent. Moving c to 0 puts it before b, and
        // moving box to 0 pushes a to 1, so the walk is c, b, a and round again.
        c->SetTabOrder(0);
        box->SetTabOrder(0);
        QCOMPARE(box->TabOrder(), 0);
        QCOMPARE(a->TabOrder(), 1);
        // Qt's focus chain is a ring that also holds widgets Tab does not stop at, such as plain
        // panels, so those are skipped.
        auto nextStop = [](QWidget* widget) {
            do
                widget = widget->nextInFocusChain();
            while (!(widget->focusPolicy() & Qt::TabFocus));
            return widget;
        };
        QCOMPARE(nextStop(c->widget()), b->widget());
        QCOMPARE(nextStop(b->widget()), a->widget());
        QCOMPARE(nextStop(a->widget()), c->widget());
    }

private:
    std::unique_ptr<TTestForm> m_form;
};

QTEST_MAIN(tst_Control)
#include "tst_control.moc"
