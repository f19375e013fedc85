/*
 * Drives TApplication through its life: title, creation of forms, main loop, reports of exceptions
 * and release of what it owns. CreateForm() fills the reference it is given, and the first form
 * that succeeds becomes the main form that Run() shows. Any failure ends as one message box,
 * caught by the ModalAnswerer, and as state on the application that the tests read back. The form
 * class has static hooks and there are global form pointers, so init() resets them before each
 * test.
 */
#include "ModalAnswerer.h"
#include "TestForm.h"
#include <forms/ShowMessage.h>

#include <QTest>
#include <memory>

namespace {

// A form whose layout names a property TSplitter does not have.
class TBrokenForm : public TTestForm {
public:
    using TTestForm::TTestForm;
    static const forms::FormTable& formTable()
    {
        // The class name is that of the layout, TTestForm, not of this C++ class. Only Splitter1
        // is listed, and no handlers, because reading is meant to stop at the unknown property.
        static const forms::FormTable table(
            QStringLiteral("TTestForm"), QStringLiteral(":/layouts/BrokenForm.fm"),
            {forms::field(QStringLiteral("Splitter1"), &TBrokenForm::Splitter1)}, {});
        return table;
    }
};
TBrokenForm* BrokenForm1 = nullptr;

} // namespace

class tst_TApplication : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // These statics outlive a test. An onCreate left over from an earlier one would refer to
        // local variables that are gone, and throwInConstructor would make later forms fail.
        TTestForm::throwInConstructor = false;
        TTestForm::onCreate = nullptr;
        TestForm1 = nullptr;
        m_app = std::make_unique<TApplication>();
        QCOMPARE(Application, m_app.get());
        m_answerer = std::make_unique<ModalAnswerer>();
    }
    void cleanup()
    {
        m_answerer.reset();
        m_app.reset();
        // The global pointer is set while an application exists and must be null again after its
        // end, or the next test would start with a dangling one.
        QCOMPARE(Application, nullptr);
    }

    void defaultTitle_data()
    {
        QTest::addColumn<QString>("programPath");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain name") << "shellbench"
                                    << "shellbench";
        // The first character stays as it is and the others become lower case, so "ShellBench"
        // gives "Shellbench" while "shellbench" above stays unchanged.
        QTest::newRow("name with directories") << "/usr/local/bin/ShellBench"
                                               << "Shellbench";
        QTest::newRow("cut at the first dot") << "FOO.BAR.EXE"
                                              << "Foo";
        QTest::newRow("name without a dot") << "PROJECT1"
                                            << "Project1";
        // A leading dot does not end the name. The cut comes at the dot after "Hidden", and the
        // dot counts as the first character, so the H becomes lower case.
        QTest::newRow("name starting with a dot") << "/opt/.Hidden.bin"
                                                  << ".hidden";
        // Cutting here would leave next to nothing, so a name made of dots alone is kept whole.
        QTest::newRow("only dots") << "..."
                                   << "...";
    }
    void defaultTitle()
    {
        QFETCH(QString, programPath);
        QTEST(TApplication::defaultTitle(programPath), "title");
    }

    void titleDefaultsToTheProgramName() { QCOMPARE(m_app->Title(), QString("tst_tapplication")); }

    void createFormStoresReferenceAndRunsOnCreateLast()
    {
        bool fieldsSetAtCreate = false;
        // Starts at the failing value, like the two flags around it, so the checks also fail if
        // OnCreate is never raised.
        bool shownAtCreate = true;
        bool referenceAtCreate = false;
        // Looks at the form from inside OnCreate: the components must be in their fields and laid
        // out, the global reference set, and the window still hidden.
        TTestForm::onCreate = [&](TTestForm& form) {
            fieldsSetAtCreate = form.Splitter1 && form.Tree1 && form.Panel1 && form.Splitter2 &&
                                form.Files1 && form.List1 &&
                                form.List1->boundsRect() == QRect(0, 204, 413, 260);
            shownAtCreate = form.widget()->isVisible();
            referenceAtCreate = TestForm1 == &form;
        };
        m_app->CreateForm(TestForm1);
        QVERIFY(TestForm1);
        // The reference is stored before the constructor body is done, so code run from there can
        // already use the global pointer.
        QVERIFY(TestForm1->referenceSetInConstructor);
        QVERIFY(referenceAtCreate);
        QVERIFY(fieldsSetAtCreate);
        QVERIFY(!shownAtCreate);
        QCOMPARE(m_app->MainForm(), TestForm1);
        QCOMPARE(TestForm1->Owner(), m_app.get());
        QCOMPARE(m_app->exitCode(), 0);

        TTestForm* second = nullptr;
        m_app->CreateForm(second);
        QVERIFY(second);
        // The layout's own name is taken by the first form, so the second gets a suffix, and the
        // main form does not change.
        QCOMPARE(second->Name(), QString("TestForm1_1"));
        QCOMPARE(m_app->MainForm(), TestForm1);
        QVERIFY(m_answerer->boxes.isEmpty());
    }

    void createFormFailure_data()
    {
        QTest::addColumn<int>("where");
        QTest::addColumn<QString>("message");
        QTest::newRow("constructor throws") << 0 << "the constructor failed";
        QTest::newRow("OnCreate throws") << 1 << "OnCreate failed";
        QTest::newRow("layout error")
            << 2 << ":/layouts/BrokenForm.fm:4: unknown property 'Colour' of class TSplitter";
    }
    void createFormFailure()
    {
        QFETCH(int, where);
        QFETCH(QString, message);
        // Each value of where arms one kind of failure: 0 the constructor, 1 OnCreate, 2 the
        // layout of TBrokenForm.
        TTestForm::throwInConstructor = where == 0;
        if (where == 1)
            TTestForm::onCreate = [](TTestForm&) { throw std::runtime_error("OnCreate failed"); };
        bool reported = false;
        if (where == 2) {
            // Any non-null address will do, as it is never followed. It proves that CreateForm()
            // sets the reference to null on failure; had it been null before, the check would show
            // nothing.
            BrokenForm1 = reinterpret_cast<TBrokenForm*>(this);
            m_app->CreateForm(BrokenForm1);
            reported = !BrokenForm1;
        } else {
            TestForm1 = reinterpret_cast<TTestForm*>(this);
            m_app->CreateForm(TestForm1);
            reported = !TestForm1;
        }
        QVERIFY(reported);
        // A failed form leaves no trace among the components, but the application is marked as
        // terminated with exit code 1.
        QCOMPARE(m_app->MainForm(), nullptr);
        QVERIFY(m_app->components().empty());
        QCOMPARE(m_app->exitCode(), 1);
        QVERIFY(m_app->terminated());
        QCOMPARE(m_answerer->boxes.size(), 1);
        QCOMPARE(m_answerer->boxes[0].text, message);
        QCOMPARE(m_answerer->boxes[0].title, m_app->Title());
        m_app->Run(); // start-up has ended: returns at once, shows nothing
    }

    void runShowsMainFormUntilItCloses()
    {
        m_app->CreateForm(TestForm1);
        bool shownWhileRunning = false;
        // Queued now but fired only once Run() handles events. Close() on the main form is what
        // makes Run() return.
        QTimer::singleShot(0, [&] {
            shownWhileRunning = TestForm1->widget()->isVisible();
            TestForm1->Close();
        });
        m_app->Run();
        QVERIFY(shownWhileRunning);
        QVERIFY(m_app->terminated());
        QCOMPARE(m_app->exitCode(), 0);
        // Shown centred on the screen, whatever the layout's Left and Top said.
        const QRect screen = TestForm1->widget()->screen()->availableGeometry();
        const QRect shown = TestForm1->widget()->frameGeometry();
        QVERIFY2((shown.center() - screen.center()).manhattanLength() <= 2,
                 qPrintable(QString("window centred at %1,%2")
                                .arg(shown.center().x())
                                .arg(shown.center().y())));
    }

    // A handler's exception gives one report, and the loop handles the next event.
    void exceptionInHandlerIsReportedOnce()
    {
        forms::NotifyEvent event;
        event = [](forms::Component*) { throw std::runtime_error("handler failed"); };
        bool nextHandled = false;
        // Both timers wait for the event loop that QTRY_VERIFY runs. The throwing one is queued
        // first, so the second shows that the loop went on.
        QTimer::singleShot(0, [&] { event(nullptr); });
        QTimer::singleShot(0, [&] { nextHandled = true; });
        QTRY_VERIFY(nextHandled);
        QCOMPARE(m_answerer->boxes.size(), 1);
        QCOMPARE(m_answerer->boxes[0].text, QString("handler failed"));
        QCOMPARE(m_answerer->boxes[0].title, m_app->Title());
        QCOMPARE(m_answerer->boxes[0].icon, QMessageBox::Critical);
    }

    void onExceptionReplacesTheDefaultReport()
    {
        QStringList reports;
        // With a handler set, the message goes to it and no box appears. The sender is the
        // application itself.
        m_app->OnException = [&](forms::Component* sender, const QString& message) {
            QCOMPARE(sender, m_app.get());
            reports << message;
        };
        // An int is not a std::exception and has no text of its own, so the fixed sentence is
        // used. guarded() returns false to say that the call threw.
        QVERIFY(!forms::guarded([] { throw 42; }));
        QCOMPARE(reports, QStringList{"An unexpected error occurred."});
        QVERIFY(m_answerer->boxes.isEmpty());
    }

    void freesFormsAtExit()
    {
        m_app->CreateForm(TestForm1);
        // A QPointer turns null when its object is destroyed, so it can be tested after the
        // application has freed the form and, with it, the list inside.
        QPointer<QWidget> window = TestForm1->widget();
        QPointer<QWidget> list = TestForm1->List1->widget();
        m_app.reset();
        QVERIFY(!window);
        QVERIFY(!list);
    }

private:
    std::unique_ptr<TApplication> m_app;
    std::unique_ptr<ModalAnswerer> m_answerer;
};

QTEST_MAIN(tst_TApplication)
#include "tst_tapplication.moc"
