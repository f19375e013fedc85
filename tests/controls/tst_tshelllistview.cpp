#include "FaultMount.h"
#include "ViewHelpers.h"
#include <controls/TShellListView.h>
#include <models/FolderListModel.h>
#include <views/DetailsView.h>
#include <views/ItemListView.h>

#include <forms/TApplication.h>

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

class tst_TShellListView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showsNonFoldersSortedAsAList();
    void itemsAreWideEnoughForTheLongestName();
    void selectionStaysVisibleWithoutFocus();
    void opensThroughTheShell_data();
    void opensThroughTheShell();
    void renameEditorSelectsTheStem_data();
    void renameEditorSelectsTheStem();
    void noEditorWhereRenameIsDisabled();
    void renameInPlace_data();
    void renameInPlace();
    void renameShowsTheNewNameWhileUnderWay();
    void tabEndsTheEdit();
    void refreshKeepsScrollAndSelection();
    void newFolderStartsAtItsFirstItem();
    void rightClickSelectsTheItemFirst();
    void nameCutShortShowsAsToolTip();
    void oneLongNameLeavesNoEmptyPage();
    void shownExecutablesGetTheirIcon_data();
    void shownExecutablesGetTheirIcon();
    void hostBytesShowWrittenOut();
    void keys_data();
    void keys();
    void menuEntriesShowTheirKeys();
    void contextMenuOffersTrashOnlyForItems_data();
    void contextMenuOffersTrashOnlyForItems();
    void newFolderInTheEmptySpace_data();
    void pasteWhatAFileManagerCopied_data();
    void pasteIntoAHungDrive();
    void dropFiles_data();
    void dropFiles();
    void pasteWhatAFileManagerCopied();
    void newFolderInTheEmptySpace();
    void detailsHeaderSortsAndKeepsSelection();
    void outsideChangeNeverSelectsANeighbour_data();
    void outsideChangeNeverSelectsANeighbour();
    void keysActOnTheChosenItem_data();
    void keysActOnTheChosenItem();
    void rightClickBesideItemsClearsTheSelection_data();
    void rightClickBesideItemsClearsTheSelection();
    void chooseSeveral_data();
    void chooseSeveral();
    void verbsActOnEveryChosenItem();
    void rightClickChoosesWhatTheMenuActsOn_data();
    void rightClickChoosesWhatTheMenuActsOn();
    void pasteIntoAFolderItem_data();
    void pasteIntoAFolderItem();
    void pasteChoosesEveryPastedItem_data();
    void pasteChoosesEveryPastedItem();

private:
    QStringList selectedNames() const
    {
        QStringList names;
        for (const QModelIndex& index : m_list->view()->selectionModel()->selectedIndexes()) {
            if (index.column() == 0)
                names << index.data().toString();
        }
        names.sort();
        return names;
    }
    // The files "A.txt", "b 9.txt", "b 10.txt", "c.txt", "d.txt" in C:\dir, in this order.
    void showFiveFiles()
    {
        for (const char* file : {"c/dir/c.txt", "c/dir/d.txt"})
            m_fixture->makeFile(QString::fromLatin1(file));
        showDir(QStringLiteral("C:\\dir"));
        QCOMPARE(shown(), (QStringList{"A.txt", "b 9.txt", "b 10.txt", "c.txt", "d.txt"}));
    }
    // The same in a style, laid out; the view that shows them, or null.
    QAbstractItemView* showFiveFilesIn(TViewStyle style)
    {
        m_list->SetViewStyle(style);
        showFiveFiles();
        QAbstractItemView* view = shownView();
        const auto laidOut = [&] {
            return view->visualRect(m_list->model()->index(4, 0)).isValid();
        };
        return QTest::qWaitFor(laidOut) ? view : nullptr;
    }
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {},
                  Qt::MouseButton button = Qt::LeftButton)
    {
        QAbstractItemView* view = shownView();
        const QRect rect = view->visualRect(m_list->model()->index(row, 0));
        QVERIFY(view->viewport()->rect().contains(rect.center()));
        QTest::mouseClick(view->viewport(), button, modifiers, rect.center());
    }

    QString selectedName() const
    {
        const QModelIndexList selected = m_list->view()->selectionModel()->selectedIndexes();
        return selected.isEmpty() ? QString() : selected.first().data().toString();
    }

    void showDir(const QString& parsingName)
    {
        m_list->showFolder(shell::Namespace::instance().waitForItem(parsingName));
        QTRY_VERIFY(!m_list->model()->isFilling());
    }
    QAbstractItemView* shownView() const
    {
        return m_list->detailsView() && m_list->detailsView()->isVisible()
                   ? static_cast<QAbstractItemView*>(m_list->detailsView())
                   : m_list->view();
    }
    QStringList shown() const
    {
        QStringList names;
        for (int row = 0; row < m_list->model()->rowCount(); ++row)
            names << m_list->model()->item(row).name().toString();
        return names;
    }

    std::unique_ptr<ShellFixture> m_fixture;
    std::unique_ptr<forms::Component> m_owner;
    TShellListView* m_list = nullptr;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void tst_TShellListView::initTestCase()
{
    new TApplication(nullptr);
}

void tst_TShellListView::init()
{
    m_fixture = std::make_unique<ShellFixture>();
    for (const char* file : {"c/dir/b 10.txt", "c/dir/b 9.txt", "c/dir/A.txt", "c/dir/.hidden"})
        m_fixture->makeFile(QString::fromLatin1(file));
    m_fixture->makeDir(QStringLiteral("c/dir/folder"));
    m_owner = std::make_unique<forms::Component>(nullptr);
    m_list = new TShellListView(m_owner.get());
    m_list->SetName(QStringLiteral("ShellListView1"));
    m_list->SetObjectTypes({otNonFolders});
    m_list->SetSorted(true);
    m_list->SetReadOnly(false);
    m_list->SetHideSelection(false);
    m_list->SetViewStyle(vsList);
    m_list->loaded();
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_list->widget()->resize(300, 200);
    m_list->widget()->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_list->widget()));
}

void tst_TShellListView::cleanup()
{
    m_tester.reset();
    m_owner.reset();
    m_fixture.reset();
}

void tst_TShellListView::showsNonFoldersSortedAsAList()
{
    showDir(QStringLiteral("C:\\dir"));
    QCOMPARE(shown(), (QStringList{"A.txt", "b 9.txt", "b 10.txt"}));
    auto* view = m_list->view();
    QCOMPARE(view->viewMode(), QListView::ListMode);
    QCOMPARE(view->flow(), QListView::TopToBottom);
    QVERIFY(view->isWrapping());
    QVERIFY(view->uniformItemSizes());
    QCOMPARE(view->objectName(), QStringLiteral("ShellListView1"));
}

// The items share one size: it must fit the longest name and its icon, whichever row holds
// it and whether or not the icon has loaded yet.
void tst_TShellListView::itemsAreWideEnoughForTheLongestName()
{
    const QString longest = QStringLiteral("a longer name.txt");
    m_fixture->makeFile(QStringLiteral("c/dir/") + longest);
    showDir(QStringLiteral("C:\\dir"));
    auto* view = m_list->view();
    const int row = m_list->model()->rowOf(QFile::encodeName(longest));
    QVERIFY(row >= 0);
    QVERIFY(row < m_list->model()->rowCount() - 1); // not the row whose size the view asks
    const int needed = view->fontMetrics().horizontalAdvance(longest) + view->iconSize().width();
    // Once laid out: the layout follows the fill by a turn or two of the event loop.
    for (int i = 0; i < m_list->model()->rowCount(); ++i) {
        const QModelIndex index = m_list->model()->index(i);
        QTRY_VERIFY2(view->visualRect(index).width() >= needed,
                     qPrintable(QString::number(view->visualRect(index).width())));
    }
}

// The selection is drawn in the active highlight while the list has the focus, and in the
// inactive one, still visible, while another control has it: the user sees where keys go.
void tst_TShellListView::selectionStaysVisibleWithoutFocus()
{
    TabChainWindow window(m_list->widget());
    QVERIFY(window.isActive());
    showDir(QStringLiteral("C:\\dir"));
    auto* view = m_list->view();
    view->setCurrentIndex(m_list->model()->index(0));
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    const QPalette colours = view->palette();
    const QColor active = colours.color(QPalette::Active, QPalette::Highlight);
    const QColor inactive = colours.color(QPalette::Inactive, QPalette::Highlight);
    QVERIFY(inactive != colours.color(QPalette::Inactive, QPalette::Base));
    QVERIFY(!looksLike(inactive, active));
    const QModelIndex selected = m_list->model()->index(0);
    QVERIFY2(looksLike(selectionColour(view, selected), active),
             qPrintable(selectionColour(view, selected).name()));
    window.next->setFocus();
    QTRY_VERIFY(!view->hasFocus());
    QVERIFY2(looksLike(selectionColour(view, selected), inactive),
             qPrintable(selectionColour(view, selected).name()));
}

void tst_TShellListView::opensThroughTheShell_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("double click") << false;
    QTest::newRow("enter") << true;
}

void tst_TShellListView::opensThroughTheShell()
{
    QFETCH(bool, byKeyboard);
    OpenerStub opener(*m_fixture);
    showDir(QStringLiteral("C:\\dir"));
    auto* view = m_list->view();
    const QModelIndex item = m_list->model()->index(1); // "b 9.txt"
    view->setCurrentIndex(item);
    if (byKeyboard) {
        QTest::keyClick(view, Qt::Key_Return);
    } else {
        const QPoint at = view->visualRect(item).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    QTRY_COMPARE(opener.opened(), m_fixture->host(QStringLiteral("c/dir/b 9.txt")));
}

void tst_TShellListView::renameEditorSelectsTheStem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("selected");
    QTest::newRow("file: without its extension") << "b 10.txt"
                                                 << "b 10";
    QTest::newRow("file without an extension") << "plain"
                                               << "plain";
    QTest::newRow("name starting with a dot") << ".hidden"
                                              << ".hidden";
    QTest::newRow("folder with a dot: whole") << "my.folder"
                                              << "my.folder";
}

// Typing over the selection keeps a file's extension; the editor is framed.
void tst_TShellListView::renameEditorSelectsTheStem()
{
    QFETCH(QString, name);
    QFETCH(QString, selected);
    m_fixture->makeFile(QStringLiteral("c/dir/plain"));
    m_fixture->makeDir(QStringLiteral("c/dir/my.folder"));
    m_list->SetObjectTypes({otFolders, otNonFolders, otHidden});
    showDir(QStringLiteral("C:\\dir"));
    auto* view = m_list->view();
    const int row = m_list->model()->rowOf(QFile::encodeName(name));
    QVERIFY(row >= 0);
    view->setCurrentIndex(m_list->model()->index(row));
    QTest::keyClick(view, Qt::Key_F2);
    QLineEdit* editor = nullptr;
    QTRY_VERIFY((editor = view->findChild<QLineEdit*>()) != nullptr);
    QCOMPARE(editor->text(), name);
    QCOMPARE(editor->selectedText(), selected);
    QVERIFY(editor->hasFrame());
    QTest::keyClick(editor, Qt::Key_Escape);
}

// The drives listed in Computer cannot be renamed: F2 opens no editor there, as the menu's
// Rename is disabled for them; a file opens one.
void tst_TShellListView::noEditorWhereRenameIsDisabled()
{
    m_list->SetObjectTypes({otFolders, otNonFolders});
    showDir(QStringLiteral("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"));
    auto* view = m_list->view();
    QVERIFY(m_list->model()->rowCount() > 0);
    view->setCurrentIndex(m_list->model()->index(0)); // a drive
    QTest::keyClick(view, Qt::Key_F2);
    QVERIFY(view->findChild<QLineEdit*>() == nullptr);
    showDir(QStringLiteral("C:\\dir"));
    view->setCurrentIndex(m_list->model()->index(0));
    QTest::keyClick(view, Qt::Key_F2);
    QLineEdit* editor = view->findChild<QLineEdit*>();
    QVERIFY(editor != nullptr);
    QTest::keyClick(editor, Qt::Key_Escape);
}

void tst_TShellListView::renameInPlace_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("collision") << "b 10.txt" << false;
    QTest::newRow("new name") << "C.txt" << true;
}

void tst_TShellListView::renameInPlace()
{
    QFETCH(QString, newName);
    QFETCH(bool, succeeds);
    showDir(QStringLiteral("C:\\dir"));
    auto* view = m_list->view();
    view->setCurrentIndex(m_list->model()->index(0)); // "A.txt"
    ModalAnswerer answer;
    typeNewName(view, newName);
    const QDir dir(m_fixture->host(QStringLiteral("c/dir")));
    if (succeeds) {
        // The new name shows at once; the outcome comes from the event loop.
        QTRY_VERIFY(dir.exists(newName));
        QTRY_COMPARE(shown(), (QStringList{"b 9.txt", "b 10.txt", "C.txt"}));
        QVERIFY(!dir.exists(QStringLiteral("A.txt")));
        QVERIFY(answer.texts().isEmpty());
    } else {
        QTRY_COMPARE(answer.texts().size(), 1);
        QVERIFY(answer.texts().first().contains(QLatin1String("already exists")));
        QVERIFY(dir.exists(QStringLiteral("A.txt")));
        QCOMPARE(shown(), (QStringList{"A.txt", "b 9.txt", "b 10.txt"}));
        // The editor opens again on the item, holding what the user typed.
        QLineEdit* editor = nullptr;
        QTRY_VERIFY((editor = view->findChild<QLineEdit*>()) != nullptr);
        QCOMPARE(editor->text(), newName);
        QCOMPARE(view->currentIndex().data().toString(), QStringLiteral("A.txt"));
        QTest::keyClick(editor, Qt::Key_Escape);
    }
}

// Tab commits the name and moves the focus on; it opens no editor on the next item.
void tst_TShellListView::tabEndsTheEdit()
{
    TabChainWindow window(m_list->widget());
    QVERIFY(window.isActive());

    showDir(QStringLiteral("C:\\dir"));
    auto* view = m_list->view();
    view->setFocus();
    view->setCurrentIndex(m_list->model()->index(0)); // "A.txt"
    QTest::keyClick(view, Qt::Key_F2);
    QLineEdit* editor = nullptr;
    QTRY_VERIFY((editor = view->findChild<QLineEdit*>()) != nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("C.txt"));
    QTest::keyClick(editor, Qt::Key_Tab);
    QTRY_COMPARE(shown(), (QStringList{"b 9.txt", "b 10.txt", "C.txt"}));
    QTRY_VERIFY(view->findChild<QLineEdit*>() == nullptr);
    QTRY_VERIFY(window.next->hasFocus());
    QCOMPARE(view->currentIndex().data().toString(), QStringLiteral("C.txt"));
}

// A rename the drive takes its time over: the new name shows at once, the item keeps its
// place on the disk until the drive answers, and the view never waits for it.
void tst_TShellListView::renameShowsTheNewNameWhileUnderWay()
{
    m_fixture->makeDir(QStringLiteral("c/mount"));
    fixture::FaultMount mount(QFile::encodeName(m_fixture->host(QStringLiteral("c/mount/fs"))));
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    QFile file(QFile::decodeName(mount.backing()) + QStringLiteral("/A.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    showDir(QStringLiteral("C:\\mount\\fs"));
    QCOMPARE(shown(), QStringList{"A.txt"});
    // This file system renames by a hard link (it has no RENAME_NOREPLACE): held there.
    const QByteArray held = mount.hang("link", "*");
    QVERIFY(!held.isEmpty());
    auto* view = m_list->view();
    view->setCurrentIndex(m_list->model()->index(0));
    ModalAnswerer answer;
    typeNewName(view, QStringLiteral("B.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(mount.held(held) > 0, 5000);
    QCOMPARE(shown(), QStringList{"B.txt"});
    const QDir backing(QFile::decodeName(mount.backing()));
    QVERIFY(backing.exists(QStringLiteral("A.txt")));
    QVERIFY(!backing.exists(QStringLiteral("B.txt")));
    QVERIFY(mount.release(held));
    QTRY_VERIFY(backing.exists(QStringLiteral("B.txt")));
    QTRY_COMPARE(m_list->model()->rowOf("B.txt"), 0);
    QCOMPARE(shown(), QStringList{"B.txt"});
    QVERIFY2(answer.texts().isEmpty(), qPrintable(answer.texts().join(QLatin1Char('\n'))));
}

void tst_TShellListView::refreshKeepsScrollAndSelection()
{
    for (int i = 0; i < 400; ++i)
        m_fixture->makeFile(QStringLiteral("c/many/item %1").arg(i));
    showDir(QStringLiteral("C:\\many"));
    auto* view = m_list->view();
    const QModelIndex chosen = m_list->model()->index(200);
    view->setCurrentIndex(chosen);
    view->scrollTo(chosen);
    const QString name = chosen.data().toString();
    QScrollBar* bar = view->horizontalScrollBar();
    QTRY_VERIFY(bar->value() > 0);
    const int scrolled = bar->value();
    // New items far after the selection, and one removed after it.
    m_fixture->makeFile(QStringLiteral("c/many/item 9999"));
    QVERIFY(QFile::remove(m_fixture->host(QStringLiteral("c/many/item 399"))));
    QTRY_VERIFY(m_list->model()->rowOf("item 9999") >= 0);
    QTRY_COMPARE(m_list->model()->rowOf("item 399"), -1);
    QCOMPARE(view->currentIndex().data().toString(), name);
    QCOMPARE(bar->value(), scrolled);
}

// Going up from a long folder scrolled sideways to a short one with a name wider than the
// list: the list starts at its first item, and shows every item, the wide one cut short
// rather than a column wider than the list.
void tst_TShellListView::newFolderStartsAtItsFirstItem()
{
    auto* view = m_list->view();
    QString wide; // a little wider than the list
    while (view->fontMetrics().horizontalAdvance(wide) < view->viewport()->width())
        wide += QLatin1Char('w');
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("b"), wide})
        m_fixture->makeFile(QStringLiteral("c/wide/") + name);
    for (int i = 0; i < 400; ++i)
        m_fixture->makeFile(QStringLiteral("c/wide/many/item %1").arg(i));
    QScrollBar* bar = view->horizontalScrollBar();
    showDir(QStringLiteral("C:\\wide"));
    // Held, as the tree holds the folders it shows: going back finds it listed.
    const auto held = m_list->model()->folder();
    showDir(QStringLiteral("C:\\wide\\many"));
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    showDir(QStringLiteral("C:\\wide"));
    QCOMPARE(m_list->model()->rowCount(), 3);
    QTRY_COMPARE(view->indexAt(QPoint(4, 4)), m_list->model()->index(0));
    QCOMPARE(bar->value(), 0);
    for (int row = 0; row < 3; ++row)
        QTRY_VERIFY(
            view->viewport()->rect().contains(view->visualRect(m_list->model()->index(row))));
}

// The menu acts on the item under the mouse: the highlight moves there first, so what Move
// to Trash will hit is what is highlighted.
void tst_TShellListView::rightClickSelectsTheItemFirst()
{
    showDir(QStringLiteral("C:\\dir"));
    auto* view = m_list->view();
    view->setCurrentIndex(m_list->model()->index(0));
    const QModelIndex clicked = m_list->model()->index(2); // "b 10.txt"
    const QPoint at = view->visualRect(clicked).center();
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
    QCOMPARE(view->selectionModel()->selectedIndexes(), QModelIndexList{clicked});
    QCOMPARE(view->currentIndex(), clicked);
    menu->findChild<QAction*>(QStringLiteral("actionCopyPathName"))->trigger();
    menu->close();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("C:\\dir\\b 10.txt"));
}

// The items share the size of the names longest in characters; a shorter name of wide letters
// is cut with an ellipsis, and shows in full as its tool tip. A name that fits has none.
void tst_TShellListView::nameCutShortShowsAsToolTip()
{
    for (int i = 0; i < 9; ++i)
        m_fixture->makeFile(
            QStringLiteral("c/cut/z%1%2").arg(i).arg(QString(14, QLatin1Char('i'))));
    const QString wide(12, QLatin1Char('W'));
    m_fixture->makeFile(QStringLiteral("c/cut/") + wide);
    showDir(QStringLiteral("C:\\cut"));
    auto* view = m_list->view();
    const QModelIndex cut = m_list->model()->index(m_list->model()->rowOf(QFile::encodeName(wide)));
    QVERIFY(cut.isValid());
    QTRY_VERIFY(view->visualRect(cut).width() > 0);
    QVERIFY(view->visualRect(cut).width() < view->fontMetrics().horizontalAdvance(wide));
    QTRY_COMPARE(toolTipOf(view, cut), wide);
    QTRY_COMPARE(toolTipOf(view, m_list->model()->index(m_list->model()->rowCount() - 1)),
                 QString());
}

void tst_TShellListView::shownExecutablesGetTheirIcon_data()
{
    QTest::addColumn<int>("style");
    QTest::newRow("icons") << int(vsIcon);
    QTest::newRow("small icons") << int(vsSmallIcon);
    QTest::newRow("list") << int(vsList);
    QTest::newRow("details") << int(vsReport);
}

// The listing says nothing of the execute bits: the rows shown read them on a worker, in
// every view style, and an executable's icon follows.
void tst_TShellListView::shownExecutablesGetTheirIcon()
{
    QFETCH(int, style);
    m_fixture->makeFile(QStringLiteral("c/run/tool"));
    m_fixture->makeFile(QStringLiteral("c/run/notes"));
    QVERIFY(QFile::setPermissions(m_fixture->host(QStringLiteral("c/run/tool")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_list->SetViewStyle(TViewStyle(style));
    showDir(QStringLiteral("C:\\run"));
    auto* model = m_list->model();
    const auto iconOf = [&](const char* id) {
        return model->folder()->iconName(model->item(model->rowOf(id)));
    };
    const QString executable = QStringLiteral("application-x-executable ");
    QTRY_VERIFY2(iconOf("tool").startsWith(executable), qPrintable(iconOf("tool")));
    QVERIFY(model->item(model->rowOf("notes")).hasDetails());
    QVERIFY2(!iconOf("notes").startsWith(executable), qPrintable(iconOf("notes")));
}

// A byte that is no character of its own shows as its value, in the cut name's tool tip and
// the accessible name alike; the model's name and the rename editor keep the name itself.
void tst_TShellListView::hostBytesShowWrittenOut()
{
    const QByteArray host = "caf\xe9" + QByteArray(60, 'x');
    m_fixture->makeDir(QStringLiteral("c/bytes"));
    const QByteArray hostPath =
        QFile::encodeName(m_fixture->host(QStringLiteral("c/bytes"))) + '/' + host;
    fixture::make(hostPath);
    // The fixture's QTemporaryDir removes only names that decode.
    const auto removeFile = qScopeGuard([&] { ::unlink(hostPath.constData()); });
    showDir(QStringLiteral("C:\\bytes"));
    auto* view = m_list->view();
    const QModelIndex index = m_list->model()->index(m_list->model()->rowOf(host));
    QVERIFY(index.isValid());
    const QString name = QStringLiteral(u"caf\uF0E9") + QString(60, u'x');
    const QString shown = QStringLiteral("caf\\xE9") + QString(60, u'x');
    QCOMPARE(index.data().toString(), name);
    QTRY_VERIFY(view->visualRect(index).width() > 0);
    QTRY_COMPARE(toolTipOf(view, index), shown);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    QVERIFY(list);
    QStringList accessibleNames;
    for (int i = 0; i < list->childCount(); ++i)
        accessibleNames << list->child(i)->text(QAccessible::Name);
    QVERIFY2(accessibleNames.contains(shown), qPrintable(accessibleNames.join(u'|')));
    view->setCurrentIndex(index);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F2);
    QLineEdit* editor = nullptr;
    QTRY_VERIFY((editor = view->findChild<QLineEdit*>()) != nullptr);
    QCOMPARE(editor->text(), name);
    QTest::keyClick(editor, Qt::Key_Escape);
}

// One long name among many short ones: the columns stay narrow (the long name ends in an
// ellipsis, with its tool tip), and the end of the scroll range shows the last column.
void tst_TShellListView::oneLongNameLeavesNoEmptyPage()
{
    for (int i = 0; i < 150; ++i)
        m_fixture->makeFile(QStringLiteral("c/long/s%1.txt").arg(i, 3, 10, QLatin1Char('0')));
    const QString longName = QString(200, QLatin1Char('L')) + QStringLiteral(".txt");
    m_fixture->makeFile(QStringLiteral("c/long/") + longName);
    showDir(QStringLiteral("C:\\long"));
    auto* view = m_list->view();
    QTRY_COMPARE(m_list->model()->rowCount(), 151);
    const QModelIndex cut = m_list->model()->index(0);
    QCOMPARE(cut.data().toString(), longName);
    QTRY_VERIFY(view->visualRect(cut).width() > 0);
    QVERIFY2(view->visualRect(cut).width() <= view->viewport()->width() / 2,
             qPrintable(QString::number(view->visualRect(cut).width())));
    QTRY_COMPARE(toolTipOf(view, cut), longName);
    QScrollBar* bar = view->horizontalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    const QModelIndex last = m_list->model()->index(150);
    QVERIFY2(view->viewport()->rect().contains(view->visualRect(last)),
             qPrintable(QStringLiteral("the last item at %1, %2 in a list %3 wide")
                            .arg(view->visualRect(last).x())
                            .arg(view->visualRect(last).y())
                            .arg(view->viewport()->width())));
}

void tst_TShellListView::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("effect");
    QTest::newRow("Delete: the selected file to the trash") << int(Qt::Key_Delete) << 0 << "trash";
    QTest::newRow("Ctrl+C: the file, with its path name as text")
        << int(Qt::Key_C) << int(Qt::ControlModifier) << "copy";
    QTest::newRow("Ctrl+X: the file to be moved")
        << int(Qt::Key_X) << int(Qt::ControlModifier) << "cut";
    QTest::newRow("Backspace: the parent folder") << int(Qt::Key_Backspace) << 0 << "parent";
    QTest::newRow("Alt+Up: the parent folder")
        << int(Qt::Key_Up) << int(Qt::AltModifier) << "parent";
    QTest::newRow("Shift+F10: the menu") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << "menu";
    QTest::newRow("Menu key: the menu") << int(Qt::Key_Menu) << 0 << "menu";
}

// The selected item is "b 9.txt"; the keys act on it (or on the folder shown).
void tst_TShellListView::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, effect);
    TrashHome trash(*m_fixture);
    QGuiApplication::clipboard()->clear();
    showDir(QStringLiteral("C:\\dir"));
    auto* view = m_list->view();
    view->setCurrentIndex(m_list->model()->index(1));
    QTest::keyClick(view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    const QString file = m_fixture->host(QStringLiteral("c/dir/b 9.txt"));
    if (effect == QLatin1String("trash")) {
        QTRY_VERIFY(!QFile::exists(file));
        QVERIFY(QFile::exists(trash.file(QStringLiteral("b 9.txt"))));
        QTRY_COMPARE(shown(), (QStringList{"A.txt", "b 10.txt"}));
        return;
    }
    QVERIFY(QFile::exists(file));
    if (effect == QLatin1String("copy") || effect == QLatin1String("cut")) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(data->text(), QStringLiteral("C:\\dir\\b 9.txt"));
        QCOMPARE(data->data(QStringLiteral("x-special/gnome-copied-files")),
                 effect.toLatin1() + "\nfile://" +
                     QFile::encodeName(m_fixture->host(QStringLiteral("c/dir/b"))) + "%209.txt");
    } else if (effect == QLatin1String("parent")) {
        QCOMPARE(m_list->folder(),
                 shell::Namespace::instance().waitForItem(QStringLiteral("C:\\")));
    } else {
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
        menu->findChild<QAction*>(QStringLiteral("actionCopyPathName"))->trigger();
        menu->close();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("C:\\dir\\b 9.txt"));
    }
}

// Each entry has a mnemonic and a theme icon, and shows the key that does the same.
void tst_TShellListView::menuEntriesShowTheirKeys()
{
    showDir(QStringLiteral("C:\\dir"));
    auto* view = m_list->view();
    view->setCurrentIndex(m_list->model()->index(0));
    QTest::keyClick(view, Qt::Key_Menu);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
    const QList<std::pair<const char*, QKeySequence>> entries{
        {"actionOpen", QKeySequence(Qt::Key_Enter)},
        {"actionCut", QKeySequence(QKeySequence::Cut)},
        {"actionCopy", QKeySequence(QKeySequence::Copy)},
        {"actionRename", QKeySequence(Qt::Key_F2)},
        {"actionMoveToTrash", QKeySequence(Qt::Key_Delete)},
        {"actionCopyPathName", QKeySequence()},
        {"actionRefresh", QKeySequence(Qt::Key_F5)},
    };
    QStringList mnemonics;
    for (const auto& [name, key] : entries) {
        auto* action = menu->findChild<QAction*>(QLatin1String(name));
        QVERIFY2(action, name);
        QCOMPARE(action->shortcut(), key);
        QVERIFY2(action->isShortcutVisibleInContextMenu(), name);
        QVERIFY2(!action->icon().isNull(), name);
        const qsizetype amp = action->text().indexOf(QLatin1Char('&'));
        QVERIFY2(amp >= 0, name);
        mnemonics << action->text().mid(amp + 1, 1).toLower();
    }
    mnemonics.removeDuplicates();
    QCOMPARE(mnemonics.size(), entries.size());
    menu->close();
}

void tst_TShellListView::contextMenuOffersTrashOnlyForItems_data()
{
    QTest::addColumn<bool>("onItem");
    QTest::newRow("on an item") << true;
    QTest::newRow("on the empty space beside the items") << false;
}

// The menu on the empty space is the shown folder's own: one click there must not offer to
// put the whole folder in the trash.
void tst_TShellListView::contextMenuOffersTrashOnlyForItems()
{
    QFETCH(bool, onItem);
    showDir(QStringLiteral("C:\\dir"));
    auto* view = m_list->view();
    const QPoint where =
        onItem ? view->visualRect(m_list->model()->index(0, 0)).center()
               : QPoint(view->viewport()->width() - 2, view->viewport()->height() - 2);
    QVERIFY(onItem == view->indexAt(where).isValid());
    QContextMenuEvent event(QContextMenuEvent::Mouse, where, view->viewport()->mapToGlobal(where));
    QApplication::sendEvent(view->viewport(), &event);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
    QCOMPARE(menu->objectName(), QStringLiteral("shellContextMenu"));
    QVERIFY(menu->findChild<QAction*>(QStringLiteral("actionCopyPathName")));
    QCOMPARE(menu->findChild<QAction*>(QStringLiteral("actionMoveToTrash")) != nullptr, onItem);
    menu->close();
}

void tst_TShellListView::newFolderInTheEmptySpace_data()
{
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("made"); // empty: the folder is gone, a box says why
    QTest::newRow("the name is free") << QStringList{} << "New Folder";
    QTest::newRow("taken by a file and a folder")
        << QStringList{"New Folder", "New Folder 2/"} << "New Folder 3";
    QTest::newRow("the folder is gone") << QStringList{} << QString();
}

// New Folder in the menu of the list's empty space makes the folder off the GUI thread; once
// the folder's refresh shows it, it is the current item, in its rename editor.
void tst_TShellListView::newFolderInTheEmptySpace()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, made);
    for (const QString& name : taken) {
        if (name.endsWith(QLatin1Char('/')))
            m_fixture->makeDir(QStringLiteral("c/dir/") + name);
        else
            m_fixture->makeFile(QStringLiteral("c/dir/") + name);
    }
    m_list->SetObjectTypes({otFolders, otNonFolders});
    showDir(QStringLiteral("C:\\dir"));
    auto* view = m_list->view();
    view->resize(400, 300);
    QMenu* menu = openMenuOfEmptySpace(view);
    QVERIFY(menu);
    auto* action = menu->findChild<QAction*>(QStringLiteral("actionNewFolder"));
    QVERIFY(action && action->isEnabled());
    ModalAnswerer answerer;
    if (made.isEmpty())
        QVERIFY(QDir(m_fixture->host(QStringLiteral("c/dir"))).removeRecursively());
    action->trigger();
    menu->close();
    if (made.isEmpty()) {
        QTRY_COMPARE(answerer.texts().size(), 1);
        QVERIFY2(answerer.texts().first().startsWith(
                     QStringLiteral("Cannot make a new folder in \"C:\\dir\": ")),
                 qPrintable(answerer.texts().first()));
        return;
    }
    QTRY_VERIFY(QFileInfo(m_fixture->host(QStringLiteral("c/dir/") + made)).isDir());
    QLineEdit* editor = nullptr;
    QTRY_VERIFY((editor = view->findChild<QLineEdit*>()) != nullptr);
    QCOMPARE(editor->text(), made);
    QCOMPARE(view->currentIndex().data().toString(), made);
    QCOMPARE(view->selectionModel()->selectedIndexes(), QModelIndexList{view->currentIndex()});
    for (const QString& name : taken)
        QVERIFY(QFileInfo::exists(m_fixture->host(QStringLiteral("c/dir/") + name)));
    QVERIFY(answerer.texts().isEmpty());
}

void tst_TShellListView::outsideChangeNeverSelectsANeighbour_data()
{
    QTest::addColumn<TViewStyle>("style");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("alsoChosen"); // Ctrl+clicked beside "b 9.txt"
    QTest::addColumn<QStringList>("selectedAfter");
    for (const auto& [style, name] : {std::pair{vsList, "list"}, std::pair{vsReport, "details"}}) {
        QTest::addRow("%s: renamed, the selection follows it", name)
            << style << "rename" << QString() << QStringList{"b 9b.txt"};
        QTest::addRow("%s: removed, nothing is selected", name)
            << style << "remove" << QString() << QStringList();
        QTest::addRow("%s: one of two renamed, both stay chosen", name)
            << style << "rename"
            << "A.txt" << QStringList{"A.txt", "b 9b.txt"};
        QTest::addRow("%s: one of two removed, the other alone stays chosen", name)
            << style << "remove"
            << "A.txt" << QStringList{"A.txt"};
    }
}

// The selected item changed by another program: renamed, it stays selected under its new
// name; removed, it leaves nothing selected (the other chosen items stay chosen). Delete
// then puts nothing in the trash the user did not choose.
void tst_TShellListView::outsideChangeNeverSelectsANeighbour()
{
    QFETCH(TViewStyle, style);
    QFETCH(QString, change);
    QFETCH(QString, alsoChosen);
    QFETCH(QStringList, selectedAfter);
    m_list->SetViewStyle(style);
    TrashHome trash(*m_fixture);
    TabChainWindow window(m_list->widget());
    QVERIFY(window.isActive());
    showDir(QStringLiteral("C:\\dir"));
    QAbstractItemView* view = shownView();
    // Watched once a first change has come through; the one below comes through the watch.
    m_fixture->makeFile(QStringLiteral("c/dir/first.txt"));
    QTRY_VERIFY(m_list->model()->rowOf("first.txt") >= 0);
    // "b 9.txt" is chosen last, so that it holds the focus frame too.
    const auto click = [&](const QByteArray& name, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(
            view->viewport(), Qt::LeftButton, modifiers,
            view->visualRect(m_list->model()->index(m_list->model()->rowOf(name))).center());
    };
    if (!alsoChosen.isEmpty())
        click(alsoChosen.toUtf8(), {});
    click("b 9.txt", alsoChosen.isEmpty() ? Qt::NoModifier : Qt::ControlModifier);
    QStringList chosen{QStringLiteral("b 9.txt")};
    if (!alsoChosen.isEmpty())
        chosen << alsoChosen;
    chosen.sort();
    QCOMPARE(selectedNames(), chosen);
    const QByteArray from = QFile::encodeName(m_fixture->host(QStringLiteral("c/dir/b 9.txt")));
    if (change == QLatin1String("rename")) {
        const QByteArray to = QFile::encodeName(m_fixture->host(QStringLiteral("c/dir/b 9b.txt")));
        QCOMPARE(::rename(from.constData(), to.constData()), 0);
        QTRY_VERIFY(m_list->model()->rowOf("b 9b.txt") >= 0);
    } else {
        QCOMPARE(::unlink(from.constData()), 0);
    }
    QTRY_COMPARE(m_list->model()->rowOf("b 9.txt"), -1);
    QCOMPARE(selectedNames(), selectedAfter);
    QTest::keyClick(view, Qt::Key_Delete);
    for (const QString& name : selectedAfter) {
        QTRY_VERIFY(QFile::exists(trash.file(name)));
        QTRY_COMPARE(m_list->model()->rowOf(QFile::encodeName(name)), -1);
    }
    // Whatever the trash was asked to do is done once the list shows it; nothing else went.
    QTest::keyClick(view, Qt::Key_F5);
    QTRY_VERIFY(!m_list->model()->isFilling());
    for (const char* name : {"A.txt", "b 10.txt", "first.txt"}) {
        if (!selectedAfter.contains(QLatin1String(name)))
            QVERIFY2(QFile::exists(m_fixture->host(QStringLiteral("c/dir/") + QLatin1String(name))),
                     name);
    }
    QStringList trashed = QDir(trash.file({})).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    trashed.sort();
    QCOMPARE(trashed, selectedAfter);
}

void tst_TShellListView::keysActOnTheChosenItem_data()
{
    QTest::addColumn<TViewStyle>("style");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("chosen"); // what the keys act on; empty: nothing
    for (const auto& [style, name] : {std::pair{vsList, "list"}, std::pair{vsReport, "details"}}) {
        QTest::addRow("%s: Tab in chooses the item with the focus frame", name) << style << "tab"
                                                                                << "A.txt";
        QTest::addRow("%s: the chosen item removed, the focus frame alone chooses nothing", name)
            << style << "remove" << QString();
    }
}

// F2, the Menu key, Delete, Ctrl+C and Enter all act on the item shown as chosen, or on none.
void tst_TShellListView::keysActOnTheChosenItem()
{
    QFETCH(TViewStyle, style);
    QFETCH(QString, before);
    QFETCH(QString, chosen);
    m_list->SetViewStyle(style);
    // What Enter opens goes to a program of the test's own; the trash is the test's too.
    OpenerStub opener(*m_fixture);
    TrashHome trash(*m_fixture);
    ModalAnswerer answer;
    TabChainWindow window(m_list->widget());
    QVERIFY(window.isActive());
    showDir(QStringLiteral("C:\\dir"));
    QAbstractItemView* view = shownView();
    if (before == QLatin1String("tab")) {
        window.next->setFocus();
        QTest::keyClick(window.next, Qt::Key_Tab);
        QTRY_VERIFY(view->hasFocus());
    } else {
        view->setFocus();
        view->setCurrentIndex(m_list->model()->index(1, style == vsReport ? 2 : 0));
        QCOMPARE(selectedName(), QStringLiteral("b 9.txt"));
        QVERIFY(QFile::remove(m_fixture->host(QStringLiteral("c/dir/b 9.txt"))));
        m_list->refresh();
        QTRY_COMPARE(m_list->model()->rowOf("b 9.txt"), -1);
        QVERIFY(view->currentIndex().isValid()); // the frame stays, on a neighbour
    }
    QCOMPARE(selectedName(), chosen);

    QGuiApplication::clipboard()->setText(QStringLiteral("nothing"));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             chosen.isEmpty() ? QStringLiteral("nothing") : QStringLiteral("C:\\dir\\") + chosen);

    QTest::keyClick(view, Qt::Key_Menu);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
    menu->findChild<QAction*>(QStringLiteral("actionCopyPathName"))->trigger();
    menu->close();
    // With nothing chosen, the menu is the folder's.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             chosen.isEmpty() ? QStringLiteral("C:\\dir") : QStringLiteral("C:\\dir\\") + chosen);

    QTest::keyClick(view, Qt::Key_F2);
    QCOMPARE(view->findChild<QLineEdit*>() != nullptr, !chosen.isEmpty());
    if (auto* editor = view->findChild<QLineEdit*>()) {
        QTest::keyClick(editor, Qt::Key_Escape);
        QTRY_VERIFY(view->findChild<QLineEdit*>() == nullptr);
    }

    // Enter opens what the view hands on as activated.
    QSignalSpy activated(view, &QAbstractItemView::activated);
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(activated.size(), chosen.isEmpty() ? 0 : 1);
    if (!chosen.isEmpty())
        QCOMPARE(activated.first().first().toModelIndex().siblingAtColumn(0).data().toString(),
                 chosen);

    QTest::keyClick(view, Qt::Key_Delete);
    if (!chosen.isEmpty())
        QTRY_VERIFY(QFile::exists(trash.file(chosen)));
    m_list->refresh();
    QTRY_VERIFY(!m_list->model()->isFilling());
    QCOMPARE(QDir(trash.file({})).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             chosen.isEmpty() ? QStringList() : QStringList{chosen});
}

// The menu beside the items is the folder's: no item stays highlighted, and its Open says
// what it opens.
void tst_TShellListView::rightClickBesideItemsClearsTheSelection_data()
{
    QTest::addColumn<TViewStyle>("style");
    QTest::newRow("list") << vsList;
    QTest::newRow("details") << vsReport;
}

void tst_TShellListView::rightClickBesideItemsClearsTheSelection()
{
    QFETCH(TViewStyle, style);
    m_list->SetViewStyle(style);
    showDir(QStringLiteral("C:\\dir"));
    QAbstractItemView* view = shownView();
    view->setCurrentIndex(m_list->model()->index(0));
    const QPoint beside(view->viewport()->width() - 2, view->viewport()->height() - 2);
    QVERIFY(!view->indexAt(beside).isValid());
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, beside);
    QContextMenuEvent event(QContextMenuEvent::Mouse, beside,
                            view->viewport()->mapToGlobal(beside));
    QApplication::sendEvent(view->viewport(), &event);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
    QCOMPARE(view->selectionModel()->selectedIndexes(), QModelIndexList());
    QCOMPARE(menu->findChild<QAction*>(QStringLiteral("actionOpen"))->text(),
             QStringLiteral("&Open Folder"));
    menu->findChild<QAction*>(QStringLiteral("actionCopyPathName"))->trigger();
    menu->close();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("C:\\dir"));
}

void tst_TShellListView::pasteWhatAFileManagerCopied_data()
{
    QTest::addColumn<QByteArray>("operation"); // the GNOME format's first line
    QTest::addColumn<QString>("answer");       // the conflict box's button, if one comes
    QTest::addColumn<QString>("selected");     // the item selected after, empty: none
    QTest::addColumn<QString>("content");      // what "A.txt" in the folder holds after
    QTest::newRow("copied") << QByteArray("copy") << QString() << "new.txt"
                            << "";
    QTest::newRow("cut: moved") << QByteArray("cut") << QString() << "new.txt"
                                << "";
    QTest::newRow("a taken name, keep both") << QByteArray("copy") << "KeepBoth"
                                             << "A (2).txt"
                                             << "";
    QTest::newRow("a taken name, replace") << QByteArray("copy") << "Replace"
                                           << "A.txt"
                                           << "pasted";
    QTest::newRow("a taken name, skipped") << QByteArray("copy") << "Skip"
                                           << ""
                                           << "";
}

// Ctrl+V in the list pastes into the folder shown what a file manager put on the clipboard
// (its GNOME format); a taken name asks, and the item pasted is selected once it shows.
void tst_TShellListView::pasteWhatAFileManagerCopied()
{
    QFETCH(QByteArray, operation);
    QFETCH(QString, answer);
    QFETCH(QString, selected);
    QFETCH(QString, content);
    TrashHome trash(*m_fixture);
    const bool conflict = !answer.isEmpty();
    const QString source =
        m_fixture->host(conflict ? QStringLiteral("c/src/A.txt") : QStringLiteral("c/src/new.txt"));
    QVERIFY(QDir().mkpath(QFileInfo(source).path()));
    {
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("pasted");
    }
    auto* data = new QMimeData;
    data->setData(QStringLiteral("x-special/gnome-copied-files"),
                  operation + "\nfile://" + QFile::encodeName(source));
    QGuiApplication::clipboard()->setMimeData(data);
    showDir(QStringLiteral("C:\\dir"));
    auto* view = m_list->view();
    view->setCurrentIndex(m_list->model()->index(1));
    ModalAnswerer answerer;
    answerer.whileShown = [&](QMessageBox& box) {
        if (auto* button = box.findChild<QPushButton*>(answer))
            button->click();
    };
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    const QString name = selected.isEmpty() ? QStringLiteral("A.txt") : selected;
    if (!selected.isEmpty())
        QTRY_COMPARE(view->currentIndex().data().toString(), selected);
    else
        QTRY_COMPARE(answerer.boxes.size(), 2); // the question, then the summary
    QFile pasted(m_fixture->host(QStringLiteral("c/dir/") + name));
    QVERIFY(pasted.open(QIODevice::ReadOnly));
    QCOMPARE(pasted.readAll(), selected.isEmpty() || selected == QLatin1String("A.txt")
                                   ? content.toUtf8()
                                   : QByteArray("pasted"));
    QCOMPARE(QFileInfo::exists(source), operation == "copy");
    QCOMPARE(answerer.boxes.size(), conflict ? (selected.isEmpty() ? 2 : 1) : 0);
    if (conflict)
        QVERIFY2(answerer.boxes.first().text.contains(QStringLiteral("\"A.txt\"")) &&
                     answerer.boxes.first().text.contains(QStringLiteral("\"C:\\dir\"")),
                 qPrintable(answerer.boxes.first().text));
    // The boxes name folders by their path names, as the caption does, never by host paths.
    for (const auto& box : answerer.boxes)
        QVERIFY2(!box.text.contains(m_fixture->host(QString())), qPrintable(box.text));
    if (answer == QLatin1String("Replace"))
        QVERIFY(QFile::exists(trash.file(QStringLiteral("A.txt"))));
    QCOMPARE(view->selectionModel()->selectedIndexes().size(), 1);
}

// A paste into a drive that stops answering: the progress comes after half a second all
// the same, says the drive is quiet, and its Cancel leaves nothing under the file's name
// once the drive answers again.
void tst_TShellListView::pasteIntoAHungDrive()
{
    m_fixture->makeDir(QStringLiteral("c/mount"));
    fixture::FaultMount mount(QFile::encodeName(m_fixture->host(QStringLiteral("c/mount/fs"))));
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    m_fixture->makeFile(QStringLiteral("c/src/new.txt"));
    auto* data = new QMimeData;
    data->setData(QStringLiteral("x-special/gnome-copied-files"),
                  "copy\nfile://" +
                      QFile::encodeName(m_fixture->host(QStringLiteral("c/src/new.txt"))));
    QGuiApplication::clipboard()->setMimeData(data);
    showDir(QStringLiteral("C:\\mount\\fs"));
    // The file is written under a temporary name first: its making is held.
    const QByteArray held = mount.hang("create", "/*");
    QVERIFY(!held.isEmpty());
    ModalAnswerer answer;
    auto* view = m_list->view();
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(mount.held(held) > 0, 5000);
    QProgressDialog* progress = nullptr;
    QTRY_VERIFY((progress = view->findChild<QProgressDialog*>(QStringLiteral("PasteProgress"))));
    QVERIFY(progress->isVisible());
    QTRY_VERIFY2_WITH_TIMEOUT(
        progress->labelText().contains(QStringLiteral("Waiting for the drive")),
        qPrintable(progress->labelText()), 5000);
    QPushButton* cancel = progress->findChild<QPushButton*>();
    QVERIFY(cancel);
    cancel->click();
    QVERIFY(mount.release(held));
    QTRY_COMPARE(answer.boxes.size(), 1); // what was done, and that it was cancelled
    const QDir backing(QFile::decodeName(mount.backing()));

    QCOMPARE(backing.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void tst_TShellListView::dropFiles_data()
{
    QTest::addColumn<TViewStyle>("style");
    QTest::addColumn<QString>("dragged"); // the host item dragged
    QTest::addColumn<QString>("on");      // the item dropped on, empty: beside the items
    QTest::addColumn<QString>("choice");  // the drop menu's entry, empty: the drag refused
    QTest::addColumn<QString>("into");    // the host folder that gets the file, empty: none
    const QString file = QStringLiteral("src/dropped.txt");
    for (const auto& [style, name] : {std::pair{vsList, "list"}, std::pair{vsReport, "details"}}) {
        QTest::addRow("%s: beside the items, into the folder shown", name)
            << style << file << QString() << "actionCopyHere"
            << "c/dir";
        QTest::addRow("%s: on a folder, into it", name) << style << file << "folder"
                                                        << "actionMoveHere"
                                                        << "c/dir/folder";
        QTest::addRow("%s: on a file, into the folder shown", name) << style << file << "A.txt"
                                                                    << "actionCopyHere"
                                                                    << "c/dir";
        QTest::addRow("%s: on a folder, cancelled", name) << style << file << "folder"
                                                          << "actionCancel" << QString();
        // A folder is no place for itself, nor for a folder it holds.
        QTest::addRow("%s: a folder on itself, refused", name)
            << style << "c/dir/folder"
            << "folder" << QString() << QString();
        QTest::addRow("%s: the folder shown beside its items, refused", name)
            << style << "c/dir" << QString() << QString() << QString();
        QTest::addRow("%s: the folder shown on a folder in it, refused", name)
            << style << "c/dir"
            << "folder" << QString() << QString();
        QTest::addRow("%s: a folder beside the items of its parent", name)
            << style << "c/dir/folder" << QString() << "actionCancel" << QString();
        QTest::addRow("%s: a folder whose name begins the shown one's", name)
            << style << "c/di" << QString() << "actionCancel" << QString();
    }
}

// Files dragged from a file manager over the list frame the folder under them and nothing
// else happens; dropped, a menu asks what to do, and they go into that folder, or beside
// the items or on a file into the folder shown (the item made there then selected). Where
// they would go into a folder dragged, the drag is refused.
void tst_TShellListView::dropFiles()
{
    QFETCH(TViewStyle, style);
    QFETCH(QString, dragged);
    QFETCH(QString, on);
    QFETCH(QString, choice);
    QFETCH(QString, into);
    if (dragged.endsWith(QLatin1String(".txt")))
        m_fixture->makeFile(dragged);
    else if (!QFileInfo::exists(m_fixture->host(dragged)))
        m_fixture->makeDir(dragged);
    const QString source = m_fixture->host(dragged);
    const bool refused = choice.isEmpty();
    m_list->SetObjectTypes({otFolders, otNonFolders});
    m_list->SetViewStyle(style);
    showDir(QStringLiteral("C:\\dir"));
    QAbstractItemView* view = shownView();
    view->setCurrentIndex(m_list->model()->index(m_list->model()->rowOf("b 9.txt"), 0));
    const QPersistentModelIndex target =
        on.isEmpty() ? QModelIndex() : m_list->model()->index(m_list->model()->rowOf(on.toUtf8()));
    const QPoint at = on.isEmpty()
                          ? QPoint(view->viewport()->width() - 2, view->viewport()->height() - 2)
                          : view->visualRect(target).center();
    QCOMPARE(view->indexAt(at).siblingAtColumn(0), QModelIndex(target));
    const auto framed = [&] {
        const QRect row = view->visualRect(target);
        return looksLike(
            view->viewport()->grab().toImage().pixelColor(row.left(), row.center().y()),
            view->palette().color(QPalette::Active, QPalette::Highlight));
    };
    if (target.isValid())
        QVERIFY(!framed());

    FileDrag drag(source);
    QCOMPARE(drag.over(view, at), refused ? Qt::IgnoreAction : Qt::CopyAction);
    QVERIFY(drag.entered()); // the moves elsewhere still reach the view
    if (target.isValid())
        QCOMPARE(framed(), on == QLatin1String("folder") && !refused);
    // Hovering opens nothing and chooses nothing.
    QCOMPARE(m_list->model()->rowOf("b 9.txt"), view->currentIndex().row());
    QCOMPARE(selectedName(), QStringLiteral("b 9.txt"));

    QCOMPARE(drag.drop(view, at), refused ? Qt::IgnoreAction : Qt::CopyAction);
    if (target.isValid())
        QVERIFY(!framed());
    if (refused) {
        QCOMPARE(m_list->widget()->findChild<QMenu*>(QStringLiteral("dropMenu")), nullptr);
        QVERIFY(QFileInfo(source).isDir());
        QCOMPARE(selectedName(), QStringLiteral("b 9.txt"));
        return;
    }
    QVERIFY(chooseInDropMenu(choice));
    for (const QString& folder : {QStringLiteral("c/dir"), QStringLiteral("c/dir/folder")}) {
        const QString made = m_fixture->host(folder + QStringLiteral("/dropped.txt"));
        if (folder == into)
            QTRY_VERIFY(QFileInfo::exists(made));
        else
            QVERIFY2(!QFileInfo::exists(made), qPrintable(made));
    }
    QCOMPARE(QFileInfo::exists(source), choice != QLatin1String("actionMoveHere"));
    // What came into the folder shown is selected once it shows; the list stays where it was.
    if (into == QLatin1String("c/dir"))
        QTRY_COMPARE(selectedName(), QStringLiteral("dropped.txt"));
    else
        QCOMPARE(selectedName(), QStringLiteral("b 9.txt"));
    QCOMPARE(m_list->model()->rowOf("b 10.txt") >= 0, true);
}

// The details view: its header's click sorts by the column, again reverses; the selection
// stays on its item across each sort; a rename in place works as in the list.
void tst_TShellListView::detailsHeaderSortsAndKeepsSelection()
{
    for (const auto& [name, size] : {std::pair{"A.txt", 100}, std::pair{"b 9.txt", 10}}) {
        QFile file(m_fixture->host(QStringLiteral("c/dir/") + QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
    }
    m_list->SetViewStyle(vsReport);
    showDir(QStringLiteral("C:\\dir"));
    controls::DetailsView* details = m_list->detailsView();
    QVERIFY(details);
    QTRY_VERIFY(details->isVisible());
    QVERIFY(!m_list->view()->isVisible());
    QHeaderView* header = details->horizontalHeader();
    QCOMPARE(header->count(), 4);
    QStringList titles;
    for (int section = 0; section < header->count(); ++section)
        titles << m_list->model()
                      ->headerData(header->logicalIndex(section), Qt::Horizontal)
                      .toString();
    QCOMPARE(titles, (QStringList{"Name", "Size", "Type", "Date Modified"}));
    // Each column's size hint fits its title and the sort arrow; the header fits the text.
    const QFontMetrics metrics = header->fontMetrics();
    for (int logical = 0; logical < header->count(); ++logical) {
        const QString title = m_list->model()->headerData(logical, Qt::Horizontal).toString();
        QVERIFY2(header->sectionSizeHint(logical) >=
                     metrics.horizontalAdvance(title) + metrics.height(),
                 qPrintable(title));
    }
    QVERIFY(header->sizeHint().height() >= metrics.height());
    QVERIFY(header->sectionsMovable());
    QVERIFY(header->sectionsClickable());
    QCOMPARE(header->sectionResizeMode(0), QHeaderView::Interactive);
    QCOMPARE(shown(), (QStringList{"A.txt", "b 9.txt", "b 10.txt"}));

    const int chosen = m_list->model()->rowOf("b 9.txt");
    details->setCurrentIndex(m_list->model()->index(chosen, 0));
    // Each click elsewhere in the section, so that two are not taken for a double click.
    int offset = 5;
    const auto clickSection = [&](int logical) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(logical) + offset, header->height() / 2));
        offset += 30;
    };
    const auto current = [&] {
        return m_list->model()->item(details->currentIndex().row()).name().toString();
    };
    clickSection(controls::FolderListModel::SizeColumn);
    QTRY_COMPARE(shown(), (QStringList{"b 10.txt", "b 9.txt", "A.txt"}));
    QCOMPARE(current(), QStringLiteral("b 9.txt"));
    QCOMPARE(m_list->view()->selectionModel()->selectedRows().size(), 1);
    clickSection(controls::FolderListModel::SizeColumn);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QTRY_COMPARE(shown(), (QStringList{"A.txt", "b 9.txt", "b 10.txt"}));
    QCOMPARE(current(), QStringLiteral("b 9.txt"));
    // What a cell of the size column shows, once read.
    QTRY_COMPARE(m_list->model()->index(0, controls::FolderListModel::SizeColumn).data().toString(),
                 QLocale().formattedDataSize(100));

    details->setFocus();
    typeNewName(details, QStringLiteral("c.txt"));
    QTRY_VERIFY(shown().contains(QStringLiteral("c.txt")));
    QCOMPARE(current(), QStringLiteral("c.txt"));

    m_list->SetViewStyle(vsList);
    QTRY_VERIFY(m_list->view()->isVisible());
    QCOMPARE(m_list->model()->columnCount(), 1);
    QTRY_COMPARE(shown(), (QStringList{"A.txt", "b 10.txt", "c.txt"}));
}

void tst_TShellListView::chooseSeveral_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QStringList>("chosen"); // sorted; for the band, what it covers
    const QList<std::pair<const char*, TViewStyle>> styles{
        {"icons", vsIcon}, {"small icons", vsSmallIcon}, {"list", vsList}, {"details", vsReport}};
    for (const auto& [name, style] : styles) {
        const auto row = [&](const char* gesture) -> QTestData& {
            return QTest::newRow(qPrintable(
                       QStringLiteral("%1: %2").arg(QLatin1String(name), QLatin1String(gesture))))
                   << int(style) << QString::fromLatin1(gesture);
        };
        row("ctrl-click adds") << QStringList{"A.txt", "b 10.txt"};
        row("ctrl-click again lets go") << QStringList{"b 10.txt"};
        row("shift-click takes the range") << QStringList{"b 10.txt", "b 9.txt", "c.txt"};
        row("shift-arrows take the range") << QStringList{"b 10.txt", "b 9.txt", "c.txt"};
        row("ctrl-a takes all") << QStringList{"A.txt", "b 10.txt", "b 9.txt", "c.txt", "d.txt"};
        // A table has no band: a press below its rows only clears the selection.
        if (style != vsReport)
            row("a band from the space beside the items") << QStringList();
    }
}

// Several items chosen with the mouse and keys as in the desktop's file managers, in every
// style; Ctrl+C then puts all of them on the clipboard, in the list's order.
void tst_TShellListView::chooseSeveral()
{
    QFETCH(int, style);
    QFETCH(QString, gesture);
    QFETCH(QStringList, chosen);
    QAbstractItemView* view = showFiveFilesIn(TViewStyle(style));
    QVERIFY(view);
    // The key that goes to the next item: the icon styles lay their items out in rows.
    const Qt::Key next = style == vsIcon || style == vsSmallIcon ? Qt::Key_Right : Qt::Key_Down;
    if (gesture.startsWith(QLatin1String("ctrl-click"))) {
        clickRow(0);
        clickRow(2, Qt::ControlModifier);
        if (gesture.endsWith(QLatin1String("lets go")))
            clickRow(0, Qt::ControlModifier);
    } else if (gesture.startsWith(QLatin1String("shift-click"))) {
        clickRow(1);
        clickRow(3, Qt::ShiftModifier);
    } else if (gesture.startsWith(QLatin1String("shift-arrows"))) {
        clickRow(1);
        QTest::keyClick(view, next, Qt::ShiftModifier);
        QTest::keyClick(view, next, Qt::ShiftModifier);
    } else if (gesture.startsWith(QLatin1String("ctrl-a"))) {
        clickRow(1);
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    } else {
        clickRow(0);
        QWidget* viewport = view->viewport();
        const QPoint beside(viewport->width() - 2, viewport->height() - 2);
        QVERIFY(!view->indexAt(beside).isValid());
        const QPoint to = view->visualRect(m_list->model()->index(1, 0)).center();
        QTest::mousePress(viewport, Qt::LeftButton, {}, beside);
        for (const QPoint& at : {(beside + to) / 2, to}) {
            QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        const QRect band = QRect(beside, to).normalized();
        for (int row = 0; row < m_list->model()->rowCount(); ++row) {
            if (view->visualRect(m_list->model()->index(row, 0)).intersects(band))
                chosen << m_list->model()->index(row, 0).data().toString();
        }
        chosen.sort();
        QVERIFY2(chosen.size() >= 2 && !chosen.contains(QStringLiteral("A.txt")),
                 qPrintable(chosen.join(QLatin1Char(','))));
    }
    QCOMPARE(selectedNames(), chosen);

    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QStringList pathNames;
    QByteArrayList uris;
    for (const QString& name : shown()) {
        if (!chosen.contains(name))
            continue;
        pathNames << QStringLiteral("C:\\dir\\") + name;
        uris << "file://" + QFile::encodeName(m_fixture->host(QStringLiteral("c/dir/") + name))
                                .toPercentEncoding("/");
    }
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(data->text(), pathNames.join(QLatin1Char('\n')));
    QCOMPARE(data->data(QStringLiteral("x-special/gnome-copied-files")),
             "copy\n" + uris.join('\n'));
    QCOMPARE(data->data(QStringLiteral("text/uri-list")), uris.join("\r\n") + "\r\n");
}

// Of two chosen items, the menu's verbs for one item are disabled and the others take both;
// Enter opens each; Delete puts both in the trash and chooses nothing else; when one of
// them cannot go, one box says so for all, and the other goes.
void tst_TShellListView::verbsActOnEveryChosenItem()
{
    OpenerStub opener(*m_fixture);
    ModalAnswerer answerer;
    // Unwatched: a file removed below stays listed, as when the watch has not told it yet.
    m_list->model()->setWatching(false);
    showFiveFiles();
    auto* view = m_list->view();
    clickRow(0);
    clickRow(2, Qt::ControlModifier);
    QCOMPARE(selectedNames(), (QStringList{"A.txt", "b 10.txt"}));

    QTest::keyClick(view, Qt::Key_Menu);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
    for (const char* one : {"actionRename", "actionProperties", "actionOpenWith"})
        QVERIFY2(!menu->findChild<QAction*>(QLatin1String(one))->isEnabled(), one);
    for (const char* all : {"actionOpen", "actionCut", "actionCopy", "actionMoveToTrash"})
        QVERIFY2(menu->findChild<QAction*>(QLatin1String(all))->isEnabled(), all);
    menu->findChild<QAction*>(QStringLiteral("actionCopyPathName"))->trigger();
    menu->close();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("C:\\dir\\A.txt\nC:\\dir\\b 10.txt"));

    QTest::keyClick(view, Qt::Key_F2);
    QVERIFY(view->findChild<QLineEdit*>() == nullptr);

    QTest::keyClick(view, Qt::Key_Return);
    const auto openedFiles = [&] {
        QStringList files = opener.opened().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        files.sort();
        return files;
    };
    QTRY_COMPARE(openedFiles(), (QStringList{m_fixture->host(QStringLiteral("c/dir/A.txt")),
                                             m_fixture->host(QStringLiteral("c/dir/b 10.txt"))}));

    // The desktop's applications are known now (read once per process): the trash can take
    // the data folder the opener's stub had.
    TrashHome trash(*m_fixture);
    QTest::keyClick(view, Qt::Key_Delete);
    QTRY_COMPARE(shown(), (QStringList{"b 9.txt", "c.txt", "d.txt"}));
    QVERIFY(QFile::exists(trash.file(QStringLiteral("A.txt"))));
    QVERIFY(QFile::exists(trash.file(QStringLiteral("b 10.txt"))));
    QCOMPARE(selectedNames(), QStringList());
    QCOMPARE(answerer.texts(), QStringList());

    clickRow(1);
    clickRow(2, Qt::ControlModifier);
    QCOMPARE(selectedNames(), (QStringList{"c.txt", "d.txt"}));
    QVERIFY(QFile::remove(m_fixture->host(QStringLiteral("c/dir/d.txt"))));
    QTest::keyClick(view, Qt::Key_Delete);
    QTRY_COMPARE(answerer.boxes.size(), 1);
    const QString text = answerer.boxes.first().text;
    QVERIFY2(text.startsWith(QStringLiteral("1 of 2 items could not be moved to the trash")) &&
                 text.contains(QStringLiteral("\"C:\\dir\\d.txt\"")) &&
                 !text.contains(QStringLiteral("c.txt")),
             qPrintable(text));
    QTRY_COMPARE(shown(), (QStringList{"b 9.txt"}));
    QVERIFY(QFile::exists(trash.file(QStringLiteral("c.txt"))));
    QCOMPARE(QDir(trash.file({})).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             (QStringList{"A.txt", "b 10.txt", "c.txt"}));
    QCOMPARE(selectedNames(), QStringList());
}

void tst_TShellListView::rightClickChoosesWhatTheMenuActsOn_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("clicked"); // the row; -1: beside the items
    QTest::addColumn<QStringList>("chosen");
    for (const auto& [name, style] :
         QList<std::pair<const char*, TViewStyle>>{{"list", vsList}, {"details", vsReport}}) {
        const auto row = [&](const char* where) -> QTestData& {
            return QTest::newRow(qPrintable(
                QStringLiteral("%1: %2").arg(QLatin1String(name), QLatin1String(where))));
        };
        row("on a chosen item, the menu is for all chosen")
            << int(style) << 2 << QStringList{"A.txt", "b 10.txt"};
        row("on another item, that item alone") << int(style) << 3 << QStringList{"c.txt"};
        row("beside the items, the folder's") << int(style) << -1 << QStringList();
    }
}

// With "A.txt" and "b 10.txt" chosen, a right click decides what the menu is for, and the
// highlight shows it: Copy Path Name gives exactly that.
void tst_TShellListView::rightClickChoosesWhatTheMenuActsOn()
{
    QFETCH(int, style);
    QFETCH(int, clicked);
    QFETCH(QStringList, chosen);
    QAbstractItemView* view = showFiveFilesIn(TViewStyle(style));
    QVERIFY(view);
    clickRow(0);
    clickRow(2, Qt::ControlModifier);
    QWidget* viewport = view->viewport();
    const QPoint at = clicked >= 0 ? view->visualRect(m_list->model()->index(clicked, 0)).center()
                                   : QPoint(viewport->width() - 2, viewport->height() - 2);
    QCOMPARE(view->indexAt(at).isValid(), clicked >= 0);
    QTest::mouseClick(viewport, Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
    QCOMPARE(selectedNames(), chosen);
    menu->findChild<QAction*>(QStringLiteral("actionCopyPathName"))->trigger();
    menu->close();
    QStringList pathNames;
    for (const QString& name : shown()) {
        if (chosen.contains(name))
            pathNames << QStringLiteral("C:\\dir\\") + name;
    }
    QCOMPARE(QGuiApplication::clipboard()->text(),
             chosen.isEmpty() ? QStringLiteral("C:\\dir") : pathNames.join(QLatin1Char('\n')));
}

void tst_TShellListView::pasteIntoAFolderItem_data()
{
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QString>("alsoChosen"); // Ctrl+clicked after the clicked item
    QTest::addColumn<bool>("pastes");
    QTest::newRow("a folder: Paste puts the file into it") << "folder" << QString() << true;
    QTest::newRow("a file: no Paste") << "A.txt" << QString() << false;
    QTest::newRow("a folder among two chosen: no Paste") << "folder"
                                                         << "A.txt" << false;
}

// The menu of a folder item, chosen alone, pastes into that folder; the list's selection
// stays as it was, since what was pasted is not in the folder it shows.
void tst_TShellListView::pasteIntoAFolderItem()
{
    QFETCH(QString, clicked);
    QFETCH(QString, alsoChosen);
    QFETCH(bool, pastes);
    const QString source = m_fixture->host(QStringLiteral("c/src/new.txt"));
    m_fixture->makeFile(QStringLiteral("c/src/new.txt"));
    auto* data = new QMimeData;
    data->setData(QStringLiteral("x-special/gnome-copied-files"),
                  "copy\nfile://" + QFile::encodeName(source));
    QGuiApplication::clipboard()->setMimeData(data);
    m_list->SetObjectTypes({otFolders, otNonFolders});
    showDir(QStringLiteral("C:\\dir"));
    const int row = m_list->model()->rowOf(clicked.toUtf8());
    QVERIFY(row >= 0);
    clickRow(row);
    if (!alsoChosen.isEmpty())
        clickRow(m_list->model()->rowOf(alsoChosen.toUtf8()), Qt::ControlModifier);
    const QStringList chosen = selectedNames();
    auto* view = m_list->view();
    const QPoint at = view->visualRect(m_list->model()->index(row)).center();
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
    auto* paste = menu->findChild<QAction*>(QStringLiteral("actionPaste"));
    QCOMPARE(paste != nullptr, pastes);
    if (!paste) {
        menu->close();
        return;
    }
    QVERIFY(paste->isEnabled());
    paste->trigger();
    menu->close();
    QTRY_VERIFY(QFileInfo::exists(m_fixture->host(QStringLiteral("c/dir/folder/new.txt"))));
    QVERIFY(QFileInfo::exists(source));
    QVERIFY(!QFileInfo::exists(m_fixture->host(QStringLiteral("c/dir/new.txt"))));
    QCOMPARE(selectedNames(), chosen);
}

void tst_TShellListView::pasteChoosesEveryPastedItem_data()
{
    QTest::addColumn<QStringList>("pasted"); // in c/src, in the clipboard's order
    QTest::newRow("files, then a folder") << QStringList{"x.txt", "y.txt", "sub"};
    QTest::newRow("a folder first") << QStringList{"sub", "x.txt", "y.txt"};
}

// Files pasted together are chosen together once the list shows them, the first shown
// current; a pasted folder that the list does not show is left out.
void tst_TShellListView::pasteChoosesEveryPastedItem()
{
    QFETCH(QStringList, pasted);
    m_fixture->makeFile(QStringLiteral("c/src/x.txt"));
    m_fixture->makeFile(QStringLiteral("c/src/y.txt"));
    m_fixture->makeDir(QStringLiteral("c/src/sub"));
    QByteArray list = "copy";
    for (const QString& name : pasted)
        list += "\nfile://" + QFile::encodeName(m_fixture->host(QStringLiteral("c/src/") + name));
    auto* data = new QMimeData;
    data->setData(QStringLiteral("x-special/gnome-copied-files"), list);
    QGuiApplication::clipboard()->setMimeData(data);
    showDir(QStringLiteral("C:\\dir"));
    auto* view = m_list->view();
    clickRow(0);
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    QTRY_COMPARE(selectedNames(), (QStringList{"x.txt", "y.txt"}));
    QCOMPARE(view->currentIndex().data().toString(), QStringLiteral("x.txt"));
    QVERIFY(QFileInfo(m_fixture->host(QStringLiteral("c/dir/sub"))).isDir());
}

QTEST_MAIN(tst_TShellListView)
#include "tst_tshelllistview.moc"
