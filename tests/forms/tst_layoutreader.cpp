/*
 * Feeds layout text to forms::LayoutReader and checks either the form that comes out or the exact
 * error. The static class info of TProbe tells the reader which setter takes which property, and
 * the form table of TReaderForm tells it which member receives a component and which method a
 * handler name means. A description is read into a new form, after which the tests look at the
 * fields the setters wrote and call the bound events by hand. Faulty descriptions must end in a
 * LayoutError whose text gives file name, line and cause.
 */
#include <forms/FormTable.h>
#include <forms/LayoutError.h>
#include <forms/Properties.h>
#include <forms/TForm.h>
#include <forms/TPanel.h>
#include <layout/LayoutReader.h>

#include <QTest>
#include <memory>

namespace {

enum TMode { mdFirst, mdSecond };
enum TKind { kdA, kdB, kdC };

// A control with one property of every kind the reader knows.
class TProbe : public forms::Control {
public:
    explicit TProbe(forms::Component* owner) : Control(owner, new QWidget) {}
    static const forms::ClassInfo& classInfo()
    {
        // Built on the first call and kept for the whole run. The link to Control::classInfo() is
        // what makes inherited properties such as Align and Font.Height readable on a TProbe,
        // since the list here has only its own. The names in the enumeration tables are the
        // spellings a layout must use, and the error messages quote them in this order.
        static const forms::ClassInfo info(
            "TProbe", &Control::classInfo(), forms::ClassInfo::factory<TProbe>(),
            {
                forms::intProperty("Count", &TProbe::setCount),
                forms::stringProperty("Text", &TProbe::setText),
                forms::boolProperty("Flag", &TProbe::setFlag),
                forms::enumProperty(
                    "Mode", &TProbe::setMode,
                    forms::EnumTable<TMode>{{"mdFirst", mdFirst}, {"mdSecond", mdSecond}}),
                forms::setProperty(
                    "Kinds", &TProbe::setKinds,
                    forms::EnumTable<TKind>{{"kdA", kdA}, {"kdB", kdB}, {"kdC", kdC}}),
                forms::referenceProperty("Buddy", &TProbe::setBuddy),
                forms::eventProperty("OnPick", &TProbe::OnPick),
            });
        return info;
    }
    void setCount(int value) { count = value; }
    void setText(const QString& value) { text = value; }
    void setFlag(bool value) { flag = value; }
    void setMode(TMode value) { mode = value; }
    void setKinds(forms::Set<TKind> value) { kinds = value; }
    void setBuddy(TPanel* value) { buddy = value; }
    // Records what a control can rely on when loading is over. It copies buddy and isLoading() at
    // the moment of the call, because a look at them after read() could not tell whether they were
    // already right when loaded() ran.
    void loaded() override
    {
        Control::loaded();
        ++loadedCalls;
        buddyAtLoaded = buddy;
        loadingAtLoaded = isLoading();
    }

    int count = 0;
    QString text;
    bool flag = false;
    TMode mode = mdFirst;
    forms::Set<TKind> kinds;
    TPanel* buddy = nullptr;
    // A handler must take the sender and an int. ProbePick does; FormCreate takes the sender
    // alone, so binding it here is an error.
    forms::Event<forms::Component*, int> OnPick;
    int loadedCalls = 0;
    TPanel* buddyAtLoaded = nullptr;
    // Starts as true, the failing value, so a loaded() that never runs cannot pass for one that
    // ran after loading.
    bool loadingAtLoaded = true;
};

class TReaderForm : public TForm {
public:
    using TForm::TForm;
    // Ties names in the layout text to members of this form. Both fields must be filled by a
    // component of a fitting class, or reading fails. The resource path names no existing
    // resource: the tests that call read() pass their text directly, and only
    // missingResourceIsAnError() goes to the path.
    static const forms::FormTable& formTable()
    {
        static const forms::FormTable table("TReaderForm", ":/nowhere.fm",
                                            {forms::field("Probe1", &TReaderForm::Probe1),
                                             forms::field("Panel1", &TReaderForm::Panel1)},
                                            {forms::handler("FormCreate", &TReaderForm::FormCreate),
                                             forms::handler("ProbePick", &TReaderForm::ProbePick)});
        return table;
    }
    void FormCreate(forms::Component*) { ++created; }
    void ProbePick(forms::Component* sender, int index)
    {
        pickedBy = sender;
        picked = index;
    }

    TProbe* Probe1 = nullptr;
    TPanel* Panel1 = nullptr;
    int created = 0;
    forms::Component* pickedBy = nullptr;
    // No index the test raises is -1, so a handler that was not called shows.
    int picked = -1;
};

// Buddy names Panel1 before that panel exists, so the reader can set it only after the later
// object is made. Text joins quoted parts and character codes over two lines: #13 is a carriage
// return and #$41 is hexadecimal for 'A'. A doubled quote inside a string stands for one quote.
const char* const wellFormed = R"(object ReaderForm1: TReaderForm
  Caption = 'It''s a form'
  ClientWidth = 300
  ClientHeight = 200
  OnCreate = FormCreate
  object Probe1: TProbe
    Count = -42
    Text = 'line one'#13'line two' +
      #$41'B'
    Flag = True
    Mode = mdSecond
    Kinds = [kdA, kdC]
    Buddy = Panel1 // created below
    OnPick = ProbePick
    Font.Height = -13
    Font.Style = [fsBold, fsItalic]
    Align = alClient
  end
  object Panel1: TPanel
    Align = alBottom
    Height = 40
    BevelOuter = bvLowered
  end
end
)";

} // namespace

class tst_LayoutReader : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test and every data row, so a form left half built by a failed read never
    // meets the next description, where its component names would clash.
    void init() { m_form = std::make_unique<TReaderForm>(nullptr); }
    void cleanup() { m_form.reset(); }

    void readsAWellFormedDescription()
    {
        // The file name serves only for messages here; the text comes from the second argument.
        forms::LayoutReader(*m_form, TReaderForm::formTable()).read("reader.fm", wellFormed);
        TProbe* probe = m_form->Probe1;
        QVERIFY(probe);
        QCOMPARE(m_form->Name(), QString("ReaderForm1"));
        QCOMPARE(m_form->Caption(), QString("It's a form"));
        QCOMPARE(m_form->widget()->windowTitle(), QString("It's a form"));
        QCOMPARE(m_form->clientRect(), QRect(0, 0, 300, 200));
        QCOMPARE(probe->Name(), QString("Probe1"));
        QCOMPARE(probe->Owner(), m_form.get());
        QCOMPARE(probe->parent(), m_form.get());
        QCOMPARE(probe->count, -42);
        // 'line one', #13 and 'line two' are followed by #$41, which is 'A', and 'B'. The + and
        // the line break in the source add nothing to the value.
        QCOMPARE(probe->text, QString("line one\rline twoAB"));
        QVERIFY(probe->flag);
        QCOMPARE(probe->mode, mdSecond);
        // The extra parentheses keep the preprocessor from taking the comma inside the braces as
        // one between macro arguments.
        QCOMPARE(probe->kinds, (forms::Set<TKind>{kdA, kdC}));
        QCOMPARE(probe->buddy, m_form->Panel1);
        QCOMPARE(probe->Font().Height, -13);
        QCOMPARE(probe->Font().Style, (TFontStyles{fsBold, fsItalic}));
        QCOMPARE(m_form->Panel1->BevelOuter(), bvLowered);
        // The panel keeps its height of 40 at the bottom of the 300 by 200 client area, so its top
        // is 200 - 40 = 160. The probe, aligned to the client, gets the 160 rows left above it,
        // although it comes first in the text.
        QCOMPARE(m_form->Panel1->boundsRect(), QRect(0, 160, 300, 40));
        QCOMPARE(probe->boundsRect(), QRect(0, 0, 300, 160));

        // loaded() ran once, after the reference was resolved and loading had ended.
        QCOMPARE(probe->loadedCalls, 1);
        QCOMPARE(probe->buddyAtLoaded, m_form->Panel1);
        QVERIFY(!probe->loadingAtLoaded);

        // Events are bound to this form's handlers; the reader does not raise OnCreate.
        QCOMPARE(m_form->created, 0);
        // Raised by hand to show that the name FormCreate in the layout became a working call:
        // created goes from 0 to 1.
        m_form->OnCreate(m_form.get());
        QCOMPARE(m_form->created, 1);
        probe->OnPick(probe, 7);
        QCOMPARE(m_form->pickedBy, probe);
        QCOMPARE(m_form->picked, 7);
    }

    void errors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString head = "object ReaderForm1: TReaderForm\n";
        const QString panel = "  object Panel1: TPanel\n  end\n";
        auto probe = [&](const QString& line) {
            return head + "  object Probe1: TProbe\n    " + line + "\n  end\n" + panel + "end\n";
        };
        QTest::newRow("unknown class") << head + "  object X1: TNoSuch\n  end\nend\n"
                                       << "reader.fm:2: unknown class 'TNoSuch' of 'X1'";
        QTest::newRow("unknown property")
            << probe("Colour = clRed") << "reader.fm:3: unknown property 'Colour' of class TProbe";
        // The whole dotted name is reported with the class of the control, not with that of the
        // font.
        QTest::newRow("unknown nested property")
            << probe("Font.Size = 8")
            << "reader.fm:3: unknown property 'Font.Size' of class TProbe";
        QTest::newRow("string for an integer")
            << probe("Count = '1'") << "reader.fm:3: Count: expected an integer, found '1'";
        QTest::newRow("integer for a string")
            << probe("Text = 12") << "reader.fm:3: Text: expected a string, found 12";
        QTest::newRow("not a boolean")
            << probe("Flag = Yes") << "reader.fm:3: Flag: expected True or False, found Yes";
        QTest::newRow("unknown enumeration value")
            << probe("Mode = mdThird")
            << "reader.fm:3: Mode: unknown value 'mdThird' (expected one of mdFirst, mdSecond)";
        QTest::newRow("unknown set member")
            << probe("Kinds = [kdA, kdZ]")
            << "reader.fm:3: Kinds: unknown value 'kdZ' (expected one of kdA, kdB, kdC)";
        // References are resolved after the objects are made, yet the message must still carry the
        // line of the property, so that line has to be kept with the pending reference.
        QTest::newRow("unknown reference")
            << probe("Buddy = Nobody") << "reader.fm:3: Buddy: unknown component 'Nobody'";
        // The form itself can be found by name, so this fails on the class and not on the lookup.
        QTest::newRow("reference of another class")
            << probe("Buddy = ReaderForm1")
            << "reader.fm:3: Buddy: component 'ReaderForm1' is not a TPanel";
        QTest::newRow("unknown handler")
            << probe("OnPick = Nothing") << "reader.fm:3: OnPick: unknown handler 'Nothing'";
        QTest::newRow("handler of the wrong signature")
            << probe("OnPick = FormCreate")
            << "reader.fm:3: OnPick: handler 'FormCreate' does not have the signature of OnPick";
        QTest::newRow("form handler of the wrong signature")
            << head + "  OnCreate = ProbePick\nend\n"
            << "reader.fm:2: OnCreate: handler 'ProbePick' does not have the signature of "
               "OnCreate";
        QTest::newRow("field without a component")
            << head + panel + "end\n"
            << "reader.fm:1: no component for the field 'Probe1'";
        QTest::newRow("component that does not fit its field")
            << head + "  object Probe1: TPanel\n  end\n" + panel + "end\n"
            << "reader.fm:2: 'Probe1' is a TPanel, which does not fit its field of class TProbe";
        QTest::newRow("duplicate name") << head + panel + panel + "end\n"
                                        << "reader.fm:4: a component named 'Panel1' already exists";
        QTest::newRow("layout of another class")
            << "object Other1: TOther\nend\n"
            << "reader.fm:1: the layout is of class TOther, but the form is a TReaderForm";
        QTest::newRow("missing end")
            << head + panel
            << "reader.fm:4: expected a property, 'object' or 'end', found the "
               "end of the file";
        QTest::newRow("unterminated string")
            << probe("Text = 'open") << "reader.fm:3: unterminated string";
    }
    // Expects the read to throw. The message is compared whole, so a changed wording or a shifted
    // line number fails the row; the file name must also be available on its own through
    // fileName().
    void errors()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        try {
            forms::LayoutReader(*m_form, TReaderForm::formTable()).read("reader.fm", text);
            QFAIL("the layout was accepted");
        } catch (const forms::LayoutError& error) {
            QCOMPARE(QString::fromUtf8(error.what()), message);
            QCOMPARE(error.fileName(), QString("reader.fm"));
        }
    }

    void missingResourceIsAnError()
    {
        // Goes through readLayout(), which takes the path from the table. A resource that cannot
        // be opened must give the same exception type as bad text, so callers need one catch for
        // both.
        QVERIFY_THROWS_EXCEPTION(forms::LayoutError, m_form->readLayout(TReaderForm::formTable()));
    }

private:
    std::unique_ptr<TReaderForm> m_form;
};

QTEST_MAIN(tst_LayoutReader)
#include "tst_layoutreader.moc"
