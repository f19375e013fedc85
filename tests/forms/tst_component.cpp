/*
 * Checks who frees whom among components, and which names a component accepts. The probe classes
 * write their name to a shared log when destroyed, so a test can compare the order of destruction
 * with a list of names. The log is one global for all tests and is emptied before each of them.
 * Heap probes are left to their owner or parent, except where a test deletes one itself.
 */
#include <forms/Component.h>
#include <forms/Control.h>
#include <forms/LayoutError.h>

#include <QStringList>
#include <QTest>
#include <memory>

namespace {

QStringList destructionLog;

class Probe : public forms::Component {
public:
    Probe(forms::Component* owner, const QString& name) : Component(owner) { SetName(name); }
    // A derived destructor's body runs before its base's, so the name is still readable here, and
    // an owner is logged ahead of the components it frees.
    ~Probe() override { destructionLog << Name(); }
};

class ProbeControl : public forms::Control {
public:
    ProbeControl(forms::Component* owner, const QString& name) : Control(owner, new QWidget)
    {
        SetName(name);
    }
    ~ProbeControl() override { destructionLog << Name(); }
};

} // namespace

class tst_Component : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so names logged by probes
    // dying at the end of one test don't reach the next.
    void init() { destructionLog.clear(); }

    void ownerFreesInReverseCreationOrder()
    {
        auto owner = std::make_unique<Probe>(nullptr, "Owner");
        auto* first = new Probe(owner.get(), "First");
        new Probe(first, "FirstChild");
        new Probe(owner.get(), "Second");
        new Probe(owner.get(), "Third");
        // Frees the whole tree at once, so the log holds this one destruction.
        owner.reset();
        // Each probe logs as its destruction begins, before it frees what it owns.
        QCOMPARE(destructionLog, QStringList({"Owner", "Third", "Second", "First", "FirstChild"}));
    }

    void freedComponentLeavesItsOwner()
    {
        Probe owner(nullptr, "Owner");
        auto* a = new Probe(&owner, "A");
        new Probe(&owner, "B");
        delete a;
        QCOMPARE(owner.components().size(), std::size_t(1));
        QVERIFY(!owner.findComponent("A"));
        // B was named in upper case, so finding it by "b" shows that the lookup ignores case.
        QCOMPARE(owner.findComponent("b")->Name(), QString("B"));
    }

    // A parent frees the child controls that another owner owns; the owner then does not
    // free them a second time.
    void parentFreesChildControlsOfOtherOwners()
    {
        Probe owner(nullptr, "Owner");
        // It has no owner, so the test has to delete it. The child below belongs to the owner on
        // the stack and gets this control only as its parent.
        auto* parent = new ProbeControl(nullptr, "Parent");
        auto* child = new ProbeControl(&owner, "Child");
        child->setParent(parent);
        QCOMPARE(child->widget()->parentWidget(), parent->widget());
        delete parent;
        QCOMPARE(destructionLog, QStringList({"Parent", "Child"}));
        QVERIFY(owner.components().empty());
    }

    void setName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("identifier") << "Panel1" << true;
        QTest::newRow("underscore") << "_panel" << true;
        QTest::newRow("taken by a sibling") << "Taken" << false;
        QTest::newRow("taken in other case") << "TAKEN" << false;
        QTest::newRow("leading digit") << "1Panel" << false;
        QTest::newRow("space") << "Panel 1" << false;
    }
    void setName()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        Probe owner(nullptr, "Owner");
        new Probe(&owner, "Taken");
        Probe* probe = new Probe(&owner, "Probe");
        if (valid) {
            probe->SetName(name);
            QCOMPARE(probe->Name(), name);
        } else {
            QVERIFY_THROWS_EXCEPTION(forms::LayoutError, probe->SetName(name));
            // A refused name must leave the old one in place, not a half-made change.
            QCOMPARE(probe->Name(), QString("Probe"));
        }
    }
};

QTEST_MAIN(tst_Component)
#include "tst_component.moc"
