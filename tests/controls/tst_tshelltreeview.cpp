#include "FaultMount.h"
#include "LoopTurns.h"
#include "RevealPath.h"
#include "ViewHelpers.h"
#include <controls/TFileListBox.h>
#include <controls/TShellListView.h>
#include <controls/TShellTreeView.h>
#include <models/FolderListModel.h>
#include <models/ShellTreeModel.h>
#include <views/ItemListView.h>
#include <views/ShellTreeWidget.h>

#include <forms/TApplication.h>
#include <shell/ShellError.h>

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Longer than any turn of a responsive loop on a loaded machine, far shorter than a wait
// on a host that does not answer.
constexpr qint64 LongestTurnMs = 1000;

// What the change handler saw, each time it ran.
struct ChangeSeen {
    QString path;
    bool folderMatchesPath = false;
    bool listShowsFolder = false;
};

class tst_TShellTreeView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startsWithDesktopExpandedAndNothingSelected();
    void listSwitchesBeforeChange();
    void oneChangePerChange_data();
    void oneChangePerChange();
    void rightClick_data();
    void rightClick();
    void menuOffersChangesOnlyForHostItems_data();
    void menuOffersChangesOnlyForHostItems();
    void dropOnAFolder_data();
    void dropOnAFolder();
    void newFolderInANode_data();
    void newFolderInANode();
    void newFolderInTheLinkedList_data();
    void newFolderInTheLinkedList();
    void selectedFolderDeletedMovesToParent();
    void removedAncestorMovesSelectionToSurvivor();
    void rootThatIsGoneOrHungPaints_data();
    void rootThatIsGoneOrHungPaints();
    void renameInPlace_data();
    void renameInPlace();
    void selectionLooksDifferentWithoutFocus();
    void longNamesScrollSideways();
    void columnFollowsNamesAndFont_data();
    void columnFollowsNamesAndFont();
    void tabEndsTheEdit_data();
    void tabEndsTheEdit();
    void f5Refreshes();
    void keys_data();
    void keys();
    void openSelectsAndExpandsTheFolder();
    void handlerExceptionIsReported();
    void hungFolderLeavesWindowResponsive();
    void hungFolderSaysSoAndIsPickedUp();
    void keyboardDescendsDeepPaths();
    void outsideRenameKeepsTheChosenFolder_data();
    void outsideRenameKeepsTheChosenFolder();
    void renameAboveKeepsThePlace();
    void clickBesideNodesKeepsTheSelection();
    void treeKeys_data();
    void treeKeys();
    void collapsedFolderGetsItsArrow_data();
    void collapsedFolderGetsItsArrow();

private:
    QModelIndex reveal(const QString& parsingName);
    // Opens the context menu on a node as a right click does; nullptr when none pops up.
    QMenu* openMenu(const QModelIndex& index)
    {
        auto* view = m_tree->view();
        const QPoint at = view->visualRect(index).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
        QMenu* menu = nullptr;
        [&] { QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))); }();
        return menu;
    }
    void click(const QModelIndex& index, Qt::MouseButton button = Qt::LeftButton)
    {
        auto* view = m_tree->view();
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), button, {}, view->visualRect(index).center());
    }

    std::unique_ptr<ShellFixture> m_fixture;
    std::unique_ptr<forms::Component> m_owner;
    TShellTreeView* m_tree = nullptr;
    TShellListView* m_list = nullptr;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    QList<ChangeSeen> m_changes;
    bool m_throwInHandler = false;
    // When set, the change handler hands it the path as the bench's handler does.
    TFileListBox* m_files = nullptr;
};

void tst_TShellTreeView::initTestCase()
{
    new TApplication(nullptr);
}

void tst_TShellTreeView::init()
{
    m_fixture = std::make_unique<ShellFixture>();
    for (const char* dir : {"c/alpha/inner", "c/beta", "c/gamma"})
        m_fixture->makeDir(QString::fromLatin1(dir));
    m_fixture->makeFile(QStringLiteral("c/alpha/file.txt"));
    m_owner = std::make_unique<forms::Component>(nullptr);
    m_tree = new TShellTreeView(m_owner.get());
    m_list = new TShellListView(m_owner.get());
    m_tree->SetName(QStringLiteral("ShellTreeView1"));
    m_list->SetName(QStringLiteral("ShellListView1"));
    m_tree->SetObjectTypes({otFolders});
    m_tree->SetAutoRefresh(true);
    m_tree->SetRightClickSelect(true);
    m_tree->SetShowRoot(false);
    m_tree->SetShellListView(m_list);
    m_list->SetObjectTypes({otNonFolders});
    m_changes.clear();
    m_throwInHandler = false;
    m_files = nullptr;
    m_tree->OnChange = [this](forms::Component* sender, TTreeNode*) {
        QCOMPARE(sender, m_tree);
        ChangeSeen seen;
        seen.path = m_tree->Path();
        TShellFolder* folder = m_tree->SelectedFolder();
        seen.folderMatchesPath = folder ? folder->PathName() == seen.path : seen.path.isEmpty();
        seen.listShowsFolder = folder && m_list->folder() == folder->idList();
        m_changes << seen;
        if (m_throwInHandler)
            throw shell::ShellError(QStringLiteral("handler failed on purpose"));
        if (m_files && seen.path.size() > 1 && seen.path.at(1) == QLatin1Char(':'))
            m_files->ApplyFilePath(seen.path);
    };
    m_tree->loaded();
    m_list->loaded();
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_tree->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_tree->widget()->resize(300, 600);
    m_tree->widget()->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_tree->widget()));
}

void tst_TShellTreeView::cleanup()
{
    m_tester.reset();
    m_owner.reset();
    m_fixture.reset();
}

QModelIndex tst_TShellTreeView::reveal(const QString& parsingName)
{
    const QModelIndex index = revealPath(
        *m_tree->model(), parsingName, [this](const auto& node) { m_tree->view()->expand(node); });
    [&] { QVERIFY2(index.isValid(), qPrintable(parsingName)); }();
    return index;
}

void tst_TShellTreeView::startsWithDesktopExpandedAndNothingSelected()
{
    QCOMPARE(m_tree->model()->rowCount(), 1);
    const QModelIndex desktop = m_tree->model()->index(0, 0);
    QVERIFY(m_tree->view()->isExpanded(desktop));
    QTRY_VERIFY(m_tree->model()->rowCount(desktop) >= 4);
    QVERIFY(!m_tree->view()->rootIsDecorated());
    QCOMPARE(m_tree->view()->indentation(), m_tree->Indent());
    QVERIFY(m_tree->SelectedFolder() == nullptr);
    QCOMPARE(m_tree->Path(), QString());
    QVERIFY(!m_tree->view()->selectionModel()->hasSelection());
    QVERIFY(!m_tree->view()->currentIndex().isValid());
    QCOMPARE(m_tree->widget()->objectName(), QStringLiteral("ShellTreeView1"));
    // Its own window colour, on the view's item background, whatever its parent's is.
    QCOMPARE(m_tree->Color(), clWindow);
    QVERIFY(!m_tree->ParentColor());
    QCOMPARE(m_tree->view()->palette().color(QPalette::Base),
             forms::toQColor(clWindow, QApplication::palette()));
    QVERIFY(m_changes.isEmpty());
}

void tst_TShellTreeView::listSwitchesBeforeChange()
{
    const QModelIndex alpha = reveal(QStringLiteral("C:\\alpha"));
    QVERIFY(alpha.isValid());
    click(alpha);
    QCOMPARE(m_changes.size(), 1);
    QCOMPARE(m_changes[0].path, QStringLiteral("C:\\alpha"));
    QVERIFY(m_changes[0].folderMatchesPath);
    QVERIFY(m_changes[0].listShowsFolder);
    QTRY_COMPARE(m_list->model()->rowCount(), 1); // file.txt, not the folder "inner"
    QCOMPARE(m_list->model()->item(0).name().toString(), QStringLiteral("file.txt"));
}

void tst_TShellTreeView::oneChangePerChange_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("expectedPath");
    QTest::newRow("click another") << "click gamma"
                                   << "C:\\gamma";
    QTest::newRow("click the selected again") << "click beta"
                                              << "C:\\beta";
    QTest::newRow("down arrow") << "key down"
                                << "C:\\gamma";
    QTest::newRow("up arrow") << "key up"
                              << "C:\\alpha";
    QTest::newRow("type-ahead") << "type g"
                                << "C:\\gamma";
    QTest::newRow("left goes to the parent") << "key left"
                                             << "C:\\";
}

void tst_TShellTreeView::oneChangePerChange()
{
    QFETCH(QString, action);
    QFETCH(QString, expectedPath);
    const QModelIndex beta = reveal(QStringLiteral("C:\\beta"));
    QVERIFY(beta.isValid());
    click(beta);
    QCOMPARE(m_changes.size(), 1);
    m_changes.clear();

    auto* view = m_tree->view();
    if (action == QLatin1String("click gamma"))
        click(reveal(QStringLiteral("C:\\gamma")));
    else if (action == QLatin1String("click beta"))
        click(beta);
    else if (action == QLatin1String("key down"))
        QTest::keyClick(view, Qt::Key_Down);
    else if (action == QLatin1String("key up"))
        QTest::keyClick(view, Qt::Key_Up);
    else if (action == QLatin1String("type g"))
        QTest::keyClicks(view, QStringLiteral("g"));
    else if (action == QLatin1String("key left"))
        QTest::keyClick(view, Qt::Key_Left);

    QCOMPARE(m_tree->Path(), expectedPath);
    QCOMPARE(m_changes.size(), expectedPath == QLatin1String("C:\\beta") ? 0 : 1);
    for (const ChangeSeen& seen : std::as_const(m_changes)) {
        QCOMPARE(seen.path, expectedPath);
        QVERIFY(seen.listShowsFolder);
    }
}

void tst_TShellTreeView::rightClick_data()
{
    QTest::addColumn<bool>("rightClickSelect");
    QTest::addColumn<QString>("pathAfter");
    QTest::addColumn<int>("changes");
    QTest::newRow("keeps the selection") << true << "C:\\alpha" << 0;
    QTest::newRow("selects first") << false << "C:\\gamma" << 1;
}

void tst_TShellTreeView::rightClick()
{
    QFETCH(bool, rightClickSelect);
    QFETCH(QString, pathAfter);
    QFETCH(int, changes);
    m_tree->SetRightClickSelect(rightClickSelect);
    click(reveal(QStringLiteral("C:\\alpha")));
    m_changes.clear();
    const QModelIndex gamma = reveal(QStringLiteral("C:\\gamma"));
    click(gamma, Qt::RightButton);
    QMenu* menu = openMenu(gamma);
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), QStringLiteral("shellContextMenu"));
    // While the menu is open, the node it is for is framed in the highlight colour.
    auto* view = m_tree->view();
    QCOMPARE(view->markedNode(), gamma);
    const QRect rect = view->visualRect(gamma);
    const QImage shown = view->viewport()->grab().toImage();
    QCOMPARE(shown.pixelColor(rect.center().x(), rect.top()),
             view->palette().color(QPalette::Active, QPalette::Highlight));
    auto* copy = menu->findChild<QAction*>(QStringLiteral("actionCopyPathName"));
    QVERIFY(copy);
    for (const char* name : {"actionOpen", "actionRename", "actionMoveToTrash", "actionRefresh"})
        QVERIFY2(menu->findChild<QAction*>(QLatin1String(name)), name);
    copy->trigger();
    menu->close();
    QVERIFY(!view->markedNode().isValid());
    // The menu was for the node under the mouse, whatever the selection did.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("C:\\gamma"));
    QCOMPARE(m_tree->Path(), pathAfter);
    QCOMPARE(m_changes.size(), changes);
}

void tst_TShellTreeView::menuOffersChangesOnlyForHostItems_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<bool>("changeable");
    QTest::newRow("folder on a drive") << QStringLiteral("C:\\gamma") << true;
    QTest::newRow("drive") << QStringLiteral("C:\\") << false;
    QTest::newRow("share") << QStringLiteral("\\\\server\\share") << false;
}

void tst_TShellTreeView::menuOffersChangesOnlyForHostItems()
{
    QFETCH(QString, node);
    QFETCH(bool, changeable);
    QMenu* menu = openMenu(reveal(node));
    QVERIFY(menu);
    for (const char* name : {"actionRename", "actionMoveToTrash"}) {
        auto* action = menu->findChild<QAction*>(QLatin1String(name));
        QVERIFY2(action, name);
        QCOMPARE(action->isEnabled(), changeable);
    }
    QVERIFY(menu->findChild<QAction*>(QStringLiteral("actionOpen"))->isEnabled());
    menu->close();
    // F2 opens an editor only where the menu's Rename is enabled.
    auto* view = m_tree->view();
    view->setCurrentIndex(reveal(node));
    QTest::keyClick(view, Qt::Key_F2);
    QCOMPARE(view->findChild<QLineEdit*>() != nullptr, changeable);
}

void tst_TShellTreeView::dropOnAFolder_data()
{
    QTest::addColumn<QString>("dragged"); // the host item dragged
    QTest::addColumn<QString>("node");    // the folder dropped on
    QTest::addColumn<QString>("choice");  // the drop menu's entry, empty: the drag refused
    const QString file = QStringLiteral("d/dropped.txt");
    const QString alpha = QStringLiteral("C:\\alpha");
    QTest::newRow("Copy Here") << file << alpha << "actionCopyHere";
    QTest::newRow("Move Here") << file << alpha << "actionMoveHere";
    QTest::newRow("Link Here") << file << alpha << "actionLinkHere";
    QTest::newRow("Cancel") << file << alpha << "actionCancel";
    // A folder is no place for itself, nor for a folder it holds.
    QTest::newRow("a folder on itself, refused") << "c/alpha" << alpha << QString();
    QTest::newRow("a folder on one within it, refused")
        << "c/alpha" << QStringLiteral("C:\\alpha\\inner") << QString();
    QTest::newRow("a folder on another") << "c/beta" << alpha << "actionCancel";
}

// Files dragged from a file manager over a collapsed folder frame it, and open it after a
// moment; dropped on it, a menu asks what to do, and the drag's source is told they were
// copied whatever the choice, so it removes nothing itself. A folder dragged onto itself or
// into a folder it holds is refused there.
void tst_TShellTreeView::dropOnAFolder()
{
    QFETCH(QString, dragged);
    QFETCH(QString, node);
    QFETCH(QString, choice);
    const bool refused = choice.isEmpty();
    const QString source = m_fixture->host(dragged);
    if (dragged.endsWith(QLatin1String(".txt")))
        m_fixture->makeFile(dragged);
    const QModelIndex folder = reveal(node);
    auto* view = m_tree->view();
    QVERIFY(!view->isExpanded(folder));
    const auto framed = [&] {
        const QRect rect = view->visualRect(folder);
        return looksLike(
            view->viewport()->grab().toImage().pixelColor(rect.left(), rect.center().y()),
            view->palette().color(QPalette::Active, QPalette::Highlight));
    };
    QVERIFY(!framed());
    FileDrag drag(source);
    const QPoint at = view->visualRect(folder).center();
    QCOMPARE(drag.over(view, at), refused ? Qt::IgnoreAction : Qt::CopyAction);
    QVERIFY(drag.entered()); // the moves elsewhere still reach the tree
    QCOMPARE(framed(), !refused);
    if (!refused)
        QTRY_VERIFY(view->isExpanded(folder));
    QCOMPARE(drag.drop(view, at), refused ? Qt::IgnoreAction : Qt::CopyAction);
    QVERIFY(!framed());
    if (refused) {
        QCOMPARE(view->findChild<QMenu*>(QStringLiteral("dropMenu")), nullptr);
        QVERIFY(QFileInfo(source).isDir());
        return;
    }
    QVERIFY(chooseInDropMenu(choice));
    const QFileInfo made(
        m_fixture->host(QStringLiteral("c/alpha/") + QFileInfo(source).fileName()));
    if (choice == QLatin1String("actionCancel")) {
        QVERIFY(!made.exists() && !made.isSymLink());
        QVERIFY(m_tree->view()->findChildren<QObject*>(QStringLiteral("PasteProgress")).isEmpty());
        QVERIFY(QFileInfo::exists(source));
        return;
    }
    QTRY_VERIFY(QFileInfo(made.filePath()).exists() || QFileInfo(made.filePath()).isSymLink());
    QCOMPARE(QFileInfo(made.filePath()).isSymLink(), choice == QLatin1String("actionLinkHere"));
    QCOMPARE(QFileInfo::exists(source), choice != QLatin1String("actionMoveHere"));
}

void tst_TShellTreeView::newFolderInANode_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<bool>("offered");
    QTest::newRow("a collapsed folder") << "C:\\alpha" << true;
    QTest::newRow("a drive's root") << "C:\\" << true;
    QTest::newRow("Computer: nothing on a disk")
        << "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}" << false;
}

// New Folder in a node's menu makes the folder in it; the node opens, and the new node is
// selected in its rename editor once the folder's refresh has brought it.
void tst_TShellTreeView::newFolderInANode()
{
    QFETCH(QString, node);
    QFETCH(bool, offered);
    const QModelIndex index = reveal(node);
    QMenu* menu = openMenu(index);
    QVERIFY(menu);
    auto* action = menu->findChild<QAction*>(QStringLiteral("actionNewFolder"));
    QVERIFY(action);
    QCOMPARE(action->isEnabled(), offered);
    if (!offered) {
        menu->close();
        return;
    }
    action->trigger();
    menu->close();
    const QString made = node + (node.endsWith(QLatin1Char('\\')) ? "" : "\\") + "New Folder";
    QString expected = m_fixture->host(QStringLiteral("c")) + made.mid(2).replace(u'\\', u'/');
    QTRY_VERIFY(QFileInfo(expected).isDir());
    auto* view = m_tree->view();
    QLineEdit* editor = nullptr;
    QTRY_VERIFY((editor = view->findChild<QLineEdit*>()) != nullptr);
    QCOMPARE(editor->text(), QStringLiteral("New Folder"));
    QVERIFY(view->isExpanded(index));
    QCOMPARE(m_tree->Path(), made);
}

void tst_TShellTreeView::newFolderInTheLinkedList_data()
{
    QTest::addColumn<QString>("verb"); // of the menu of the list's empty space
    QTest::newRow("New Folder") << "actionNewFolder";
    QTest::newRow("Paste, a folder first") << "actionPaste";
}

// New Folder in the empty space of a linked list that shows no folders (as the bench's):
// the tree shows the new folder in its rename editor, and the chosen folder stays chosen.
// A paste there of a folder and a file: the tree opens the node and scrolls to the pasted
// folder, the choice left alone, and the list chooses the file.
void tst_TShellTreeView::newFolderInTheLinkedList()
{
    QFETCH(QString, verb);
    const bool paste = verb == QLatin1String("actionPaste");
    if (paste) {
        m_fixture->makeFile(QStringLiteral("d/pasted.txt"));
        QByteArray list = "copy";
        for (const char* place : {"c/beta", "d/pasted.txt"})
            list += "\nfile://" + QFile::encodeName(m_fixture->host(QString::fromLatin1(place)));
        auto* data = new QMimeData;
        data->setData(QStringLiteral("x-special/gnome-copied-files"), list);
        QGuiApplication::clipboard()->setMimeData(data);
    }
    const QModelIndex alpha = reveal(QStringLiteral("C:\\alpha"));
    click(alpha);
    QCOMPARE(m_tree->Path(), QStringLiteral("C:\\alpha"));
    m_changes.clear();
    QVERIFY(!m_tree->view()->isExpanded(alpha));
    m_list->widget()->resize(300, 200);
    m_list->widget()->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_list->widget()));
    QMenu* menu = openMenuOfEmptySpace(m_list->view());
    QVERIFY(menu);
    auto* action = menu->findChild<QAction*>(verb);
    QVERIFY(action && action->isEnabled());
    action->trigger();
    menu->close();
    auto* view = m_tree->view();
    if (paste) {
        QTRY_VERIFY(QFileInfo(m_fixture->host(QStringLiteral("c/alpha/beta"))).isDir());
        QModelIndex made;
        QTRY_VERIFY((made = m_tree->model()->indexOf(shell::Namespace::instance().waitForItem(
                         QStringLiteral("C:\\alpha\\beta"))))
                        .isValid());
        QTRY_VERIFY(view->isExpanded(alpha));
        QVERIFY(view->viewport()->rect().contains(view->visualRect(made)));
        QTRY_COMPARE(m_list->view()->currentIndex().data().toString(),
                     QStringLiteral("pasted.txt"));
        QCOMPARE(m_list->view()->selectionModel()->selectedIndexes().size(), 1);
    } else {
        QTRY_VERIFY(QFileInfo(m_fixture->host(QStringLiteral("c/alpha/New Folder"))).isDir());
        QLineEdit* editor = nullptr;
        QTRY_VERIFY((editor = view->findChild<QLineEdit*>()) != nullptr);
        QCOMPARE(editor->text(), QStringLiteral("New Folder"));
    }
    QCOMPARE(m_tree->Path(), QStringLiteral("C:\\alpha"));
    QVERIFY(m_changes.isEmpty());
}

void tst_TShellTreeView::selectedFolderDeletedMovesToParent()
{
    click(reveal(QStringLiteral("C:\\alpha\\inner")));
    QCOMPARE(m_tree->Path(), QStringLiteral("C:\\alpha\\inner"));
    m_changes.clear();
    QVERIFY(QDir(m_fixture->host(QStringLiteral("c/alpha/inner"))).removeRecursively());
    QTRY_COMPARE(m_tree->Path(), QStringLiteral("C:\\alpha"));
    QCOMPARE(m_changes.size(), 1);
    QCOMPARE(m_changes[0].path, QStringLiteral("C:\\alpha"));
    QVERIFY(m_changes[0].listShowsFolder);
}

void tst_TShellTreeView::removedAncestorMovesSelectionToSurvivor()
{
    // As the bench's form does: the caption and the file list box follow the selection.
    m_fixture->makeDir(QStringLiteral("c/victim/sub/deeper"));
    auto* files = new TFileListBox(m_owner.get());
    files->loaded();
    QString caption;
    QStringList changes; // the path at each change event
    m_tree->OnChange = [&](forms::Component*, TTreeNode*) {
        changes << m_tree->Path();
        if (TShellFolder* folder = m_tree->SelectedFolder()) {
            caption = folder->PathName();
            files->ApplyFilePath(caption);
        }
    };
    auto& space = shell::Namespace::instance();
    const shell::ItemIdList victim = space.waitForItem(QStringLiteral("C:\\victim"));
    const QModelIndex sub = reveal(QStringLiteral("C:\\victim\\sub"));
    m_tree->view()->expand(sub);
    QTRY_VERIFY(m_tree->model()->isListed(sub));
    click(sub);
    QCOMPARE(caption, QStringLiteral("C:\\victim\\sub"));
    // The file list box checks the path on a worker: it has shown it before it goes, or the
    // check would rightly tell that the path asked for does not exist.
    QTRY_COMPARE(files->Directory(), QStringLiteral("C:\\victim\\sub"));

    // A box is read while the folders' changes go on landing: it stays up until the tree
    // has dropped the victim.
    QStringList boxes;
    QTimer answerer;
    answerer.setInterval(10);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || m_tree->model()->indexOf(victim).isValid())
            return;
        auto* label = box->findChild<QLabel*>(QStringLiteral("MessageText"));
        boxes << (label ? label->text() : QString());
        if (auto* ok = box->findChild<QAbstractButton*>(QStringLiteral("OK")))
            ok->click();
    });
    answerer.start();
    changes.clear();
    QVERIFY(QDir(m_fixture->host(QStringLiteral("c/victim"))).removeRecursively());
    QTRY_VERIFY(!m_tree->model()->indexOf(victim).isValid());
    QTRY_COMPARE(m_tree->Path(), QStringLiteral("C:\\"));
    QTRY_COMPARE(caption, QStringLiteral("C:\\"));
    QTRY_COMPARE(files->Directory(), QStringLiteral("C:\\"));
    QCOMPARE(m_list->folder(), space.waitForItem(QStringLiteral("C:\\")));
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(QLatin1Char('\n'))));
    // One step, past the folder that failed with it: the form never shows the victim.
    QCOMPARE(changes, QStringList{QStringLiteral("C:\\")});
}

void tst_TShellTreeView::rootThatIsGoneOrHungPaints_data()
{
    QTest::addColumn<bool>("hung");
    QTest::newRow("deleted") << false;
    QTest::newRow("on a hung mount") << true;
}

void tst_TShellTreeView::rootThatIsGoneOrHungPaints()
{
    QFETCH(bool, hung);
    std::unique_ptr<fixture::FaultMount> mount;
    QString root = QStringLiteral("C:\\alpha");
    if (hung) {
        mount = std::make_unique<fixture::FaultMount>(
            QFile::encodeName(m_fixture->host(QStringLiteral("c/hung"))),
            fixture::hangingBelowRoot());
        if (!mount->whyNot().isEmpty())
            QSKIP(qPrintable(mount->whyNot()));
        root = QStringLiteral("C:\\hung\\deep");
    }
    const LoopTurns stalls;
    m_tree->SetUseShellImages(true);
    m_tree->SetRoot(root);
    const QModelIndex top = m_tree->model()->index(0, 0);
    QCOMPARE(top.data().toString(), hung ? QStringLiteral("deep") : QStringLiteral("alpha"));
    if (!hung) {
        QTRY_VERIFY(m_tree->model()->isListed(top));
        QVERIFY(QDir(m_fixture->host(QStringLiteral("c/alpha"))).removeRecursively());
    }
    // Painting asks for the icon and text of the top node, before and after its folder fails.
    m_tree->view()->viewport()->repaint();
    QVERIFY(!top.data(Qt::DecorationRole).isNull());
    if (!hung) {
        QTRY_VERIFY(m_tree->model()->hasFailed(top));
        m_tree->view()->viewport()->repaint();
        QVERIFY(!top.data(Qt::DecorationRole).isNull());
    }
    QVERIFY2(stalls.longest() < 500, qPrintable(QString::number(stalls.longest())));
}

void tst_TShellTreeView::renameInPlace_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("collision") << "gamma" << false;
    QTest::newRow("new name") << "delta" << true;
}

void tst_TShellTreeView::renameInPlace()
{
    QFETCH(QString, newName);
    QFETCH(bool, succeeds);
    const QModelIndex beta = reveal(QStringLiteral("C:\\beta"));
    click(beta);
    m_changes.clear();
    const QPersistentModelIndex node(beta);
    auto* view = m_tree->view();
    ModalAnswerer answer;
    typeNewName(view, newName);
    const QDir c(m_fixture->host(QStringLiteral("c")));
    if (succeeds) {
        // The rename's outcome comes from the event loop, after the disk has changed.
        QTRY_COMPARE(m_tree->Path(), QStringLiteral("C:\\") + newName);
        QVERIFY(c.exists(newName));
        QVERIFY2(answer.texts().isEmpty(), qPrintable(answer.texts().join(QLatin1Char('\n'))));
        QVERIFY(!c.exists(QStringLiteral("beta")));
        QCOMPARE(m_changes.size(), 1);
    } else {
        QTRY_COMPARE(answer.texts().size(), 1);
        QVERIFY2(answer.texts().first().contains(QLatin1String("already exists")),
                 qPrintable(answer.texts().first()));
        // The editor opens again on the node, holding what the user typed.
        QLineEdit* editor = nullptr;
        QTRY_VERIFY((editor = view->findChild<QLineEdit*>()) != nullptr);
        QCOMPARE(editor->text(), newName);
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(c.exists(QStringLiteral("beta")));
        QCOMPARE(node.data().toString(), QStringLiteral("beta")); // the name shown meanwhile goes
        QCOMPARE(m_tree->Path(), QStringLiteral("C:\\beta"));
        QVERIFY(m_changes.isEmpty());
    }
    QTRY_VERIFY(m_tree->model()
                    ->indexOf(shell::Namespace::instance().waitForItem(
                        QStringLiteral("C:\\") + (succeeds ? newName : QStringLiteral("beta"))))
                    .isValid());
}

// The user sees which pane the keys go to: the tree's selection is drawn in the active
// highlight while it has the focus, in the inactive one (still visible) while it has not.
void tst_TShellTreeView::selectionLooksDifferentWithoutFocus()
{
    TabChainWindow window(m_tree->widget());
    QVERIFY(window.isActive());
    auto* view = m_tree->view();
    const QModelIndex beta = reveal(QStringLiteral("C:\\beta"));
    click(beta);
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    const QPalette colours = view->palette();
    const QColor active = colours.color(QPalette::Active, QPalette::Highlight);
    const QColor inactive = colours.color(QPalette::Inactive, QPalette::Highlight);
    QVERIFY(!looksLike(inactive, active));
    QVERIFY(!looksLike(inactive, colours.color(QPalette::Inactive, QPalette::Base)));
    QVERIFY2(looksLike(selectionColour(view, beta), active),
             qPrintable(selectionColour(view, beta).name()));
    window.next->setFocus();
    QTRY_VERIFY(!view->hasFocus());
    QVERIFY2(looksLike(selectionColour(view, beta), inactive),
             qPrintable(selectionColour(view, beta).name()));
}

// A name wider than the tree can be seen whole, the tree scrolling sideways to it; where the
// tree's edge cuts it, it shows in full as its tool tip.
void tst_TShellTreeView::longNamesScrollSideways()
{
    auto* view = m_tree->view();
    QString name;
    while (view->fontMetrics().horizontalAdvance(name) < view->viewport()->width())
        name += QStringLiteral("long ");
    name = name.trimmed();
    m_fixture->makeDir(QStringLiteral("c/") + name);
    const QModelIndex index = reveal(QStringLiteral("C:\\") + name);
    QVERIFY(index.isValid());
    QTRY_VERIFY(view->horizontalScrollBar()->maximum() > 0);
    QTRY_VERIFY(view->visualRect(index).right() - view->visualRect(index).left() >
                view->fontMetrics().horizontalAdvance(name));
    QTRY_COMPARE(toolTipOf(view, index), name);
    const QModelIndex shortName = index.parent();
    QTRY_COMPARE(toolTipOf(view, shortName), QString()); // not cut, so no tool tip
}

// The column's width follows what its names need, however often it has measured them before.
void tst_TShellTreeView::columnFollowsNamesAndFont_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a longer name") << "name";
    QTest::newRow("a larger font") << "font";
}

void tst_TShellTreeView::columnFollowsNamesAndFont()
{
    QFETCH(QString, change);
    auto* view = m_tree->view();
    const QModelIndex beta = reveal(QStringLiteral("C:\\beta"));
    QVERIFY(beta.isValid());
    const auto needed = [&] {
        return view->visualRect(beta).left() - view->visualRect(beta.parent()).left() +
               view->fontMetrics().horizontalAdvance(beta.data().toString());
    };
    QTRY_VERIFY(view->columnWidth(0) >= needed());
    const int before = view->columnWidth(0);
    if (change == QLatin1String("name")) {
        m_tree->model()->showName(beta, QStringLiteral("beta, shown under a much longer name"));
    } else {
        QFont font = view->font();
        font.setPixelSize(QFontInfo(font).pixelSize() * 2);
        view->setFont(font);
        // The view sizes its column again on a change of its rows, not of its font.
        m_tree->model()->showName(beta, beta.data().toString());
    }
    QTRY_VERIFY(view->columnWidth(0) > before);
    QTRY_VERIFY(view->columnWidth(0) >= needed());
}

void tst_TShellTreeView::tabEndsTheEdit_data()
{
    QTest::addColumn<bool>("byClick");
    QTest::newRow("F2") << false;
    QTest::newRow("a click on the selected node") << true;
}

// Tab commits the name and moves the focus to the next control; it never opens the editor
// on the next node, which would walk the selection (and the lists) through the tree.
void tst_TShellTreeView::tabEndsTheEdit()
{
    QFETCH(bool, byClick);
    TabChainWindow window(m_tree->widget());
    QVERIFY(window.isActive());

    auto* view = m_tree->view();
    const QModelIndex beta = reveal(QStringLiteral("C:\\beta"));
    click(beta);
    view->setFocus();
    m_changes.clear();
    if (byClick)
        click(beta);
    else
        QTest::keyClick(view, Qt::Key_F2);
    QLineEdit* editor = nullptr;
    QTRY_VERIFY((editor = view->findChild<QLineEdit*>()) != nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("delta"));
    QTest::keyClick(editor, Qt::Key_Tab);
    QTRY_VERIFY(QDir(m_fixture->host(QStringLiteral("c"))).exists(QStringLiteral("delta")));
    QTRY_VERIFY(view->findChild<QLineEdit*>() == nullptr);
    QTRY_VERIFY(window.next->hasFocus());
    // The rename's outcome comes back from a worker: the selected node takes its new name
    // when the folder's refresh lands, which may be after the focus has moved on.
    QTRY_COMPARE(m_tree->Path(), QStringLiteral("C:\\delta"));
    QCOMPARE(m_changes.size(), 1);
}

void tst_TShellTreeView::f5Refreshes()
{
    m_tree->SetAutoRefresh(false);
    click(reveal(QStringLiteral("C:\\beta")));
    const QModelIndex beta = m_tree->model()->indexOf(
        shell::Namespace::instance().waitForItem(QStringLiteral("C:\\beta")));
    m_tree->view()->expand(beta);
    QTRY_VERIFY(m_tree->model()->isListed(beta));
    QCOMPARE(m_tree->model()->rowCount(beta), 0);
    m_fixture->makeDir(QStringLiteral("c/beta/new"));
    QTest::keyClick(m_tree->view(), Qt::Key_F5);
    QTRY_COMPARE(m_tree->model()->rowCount(beta), 1);
}

void tst_TShellTreeView::keys_data()
{
    QTest::addColumn<bool>("inList");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("effect");
    QTest::newRow("Delete: the selected folder to the trash")
        << false << int(Qt::Key_Delete) << 0 << "trash";
    QTest::newRow("Ctrl+C: the folder, with its path name as text")
        << false << int(Qt::Key_C) << int(Qt::ControlModifier) << "copy";
    QTest::newRow("Ctrl+X: the folder to be moved")
        << false << int(Qt::Key_X) << int(Qt::ControlModifier) << "cut";
    QTest::newRow("Backspace in the list: the tree's parent")
        << true << int(Qt::Key_Backspace) << 0 << "parent";
    QTest::newRow("Alt+Up in the list: the tree's parent")
        << true << int(Qt::Key_Up) << int(Qt::AltModifier) << "parent";
}

// C:\alpha\inner is selected; the keys act on it, the list's on the folder it shows.
void tst_TShellTreeView::keys()
{
    QFETCH(bool, inList);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, effect);
    TrashHome trash(*m_fixture);
    QGuiApplication::clipboard()->clear();
    click(reveal(QStringLiteral("C:\\alpha\\inner")));
    m_changes.clear();
    QWidget* target = inList ? static_cast<QWidget*>(m_list->view()) : m_tree->view();
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    const QString folder = m_fixture->host(QStringLiteral("c/alpha/inner"));
    if (effect == QLatin1String("trash")) {
        QTRY_VERIFY(!QFileInfo::exists(folder));
        QVERIFY(QFileInfo(trash.file(QStringLiteral("inner"))).isDir());
        QTRY_COMPARE(m_tree->Path(), QStringLiteral("C:\\alpha"));
        return;
    }
    QVERIFY(QFileInfo::exists(folder));
    if (effect == QLatin1String("copy") || effect == QLatin1String("cut")) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(data->text(), QStringLiteral("C:\\alpha\\inner"));
        QCOMPARE(data->data(QStringLiteral("x-special/gnome-copied-files")),
                 effect.toLatin1() + "\nfile://" +
                     QFile::encodeName(m_fixture->host(QStringLiteral("c/alpha/inner"))));
        QVERIFY(m_changes.isEmpty());
    } else {
        QCOMPARE(m_tree->Path(), QStringLiteral("C:\\alpha"));
        QCOMPARE(m_changes.size(), 1);
        QVERIFY(m_changes[0].listShowsFolder);
    }
}

// Open on a folder of the tree shows it in the tree, selected and expanded; it starts no
// program (the desktop's opener is replaced by one that writes down what it was given).
void tst_TShellTreeView::openSelectsAndExpandsTheFolder()
{
    OpenerStub opener(*m_fixture);
    click(reveal(QStringLiteral("C:\\beta")));
    m_changes.clear();
    const QModelIndex alpha = reveal(QStringLiteral("C:\\alpha"));
    QVERIFY(!m_tree->view()->isExpanded(alpha));
    QMenu* menu = openMenu(alpha);
    QVERIFY(menu);
    menu->findChild<QAction*>(QStringLiteral("actionOpen"))->trigger();
    menu->close();
    QCOMPARE(m_tree->Path(), QStringLiteral("C:\\alpha"));
    QCOMPARE(m_changes.size(), 1);
    QVERIFY(m_tree->view()->isExpanded(alpha));
    QTRY_COMPARE(m_tree->model()->rowCount(alpha), 1); // inner
    QCOMPARE(opener.opened(), QString());
}

void tst_TShellTreeView::handlerExceptionIsReported()
{
    m_throwInHandler = true;
    ModalAnswerer answer;
    click(reveal(QStringLiteral("C:\\alpha")));
    QTRY_COMPARE(answer.texts(), QStringList{"handler failed on purpose"});
    m_throwInHandler = false;
    // The tree goes on.
    QTest::keyClick(m_tree->view(), Qt::Key_Down);
    QCOMPARE(m_tree->Path(), QStringLiteral("C:\\beta"));
    QCOMPARE(answer.texts().size(), 1);
}

void tst_TShellTreeView::hungFolderLeavesWindowResponsive()
{
    fixture::FaultMount mount(QFile::encodeName(m_fixture->host(QStringLiteral("c/hung"))),
                              fixture::hangingBelowRoot());
    if (!mount.isMounted())
        QSKIP(qPrintable(mount.whyNot()));

    // The window as the bench has it: a file list box follows the tree too.
    m_files = new TFileListBox(m_owner.get());
    m_files->loaded();
    ModalAnswerer answer;

    // Selecting the hung folder switches the lists to it; expanding it lists it: none of it
    // holds the GUI thread, so every turn of its loop stays short.
    const QModelIndex hung = reveal(QStringLiteral("C:\\hung"));
    QVERIFY(hung.isValid());
    // Now not even the mount's root answers, as when its server dies while shown.
    QVERIFY(!mount.hang("getattr", "/").isEmpty());
    const LoopTurns turns;
    click(hung);
    QCOMPARE(m_tree->Path(), QStringLiteral("C:\\hung"));
    m_tree->view()->expand(hung);
    QVERIFY(m_tree->SelectedFolder());
    QCOMPARE(m_list->folder(), m_tree->SelectedFolder()->idList());
    click(reveal(QStringLiteral("C:\\alpha")));
    QCOMPARE(m_tree->Path(), QStringLiteral("C:\\alpha"));
    QTRY_COMPARE(m_list->model()->rowCount(), 1);
    QTRY_COMPARE(m_files->Directory(), QStringLiteral("C:\\alpha"));
    QVERIFY2(turns.longest() < LongestTurnMs,
             qPrintable(QStringLiteral("the loop stood still for %1 ms").arg(turns.longest())));
}

// A folder whose listing hangs shows, in its node and in the list's empty area, first that
// it is being read, then that its drive does not answer; its contents come when it answers.
void tst_TShellTreeView::hungFolderSaysSoAndIsPickedUp()
{
    fixture::FaultMount mount(QFile::encodeName(m_fixture->host(QStringLiteral("h"))),
                              {{"hang", "readdir", "/"}});
    if (!mount.isMounted())
        QSKIP(qPrintable(mount.whyNot()));
    QVERIFY(QDir().mkpath(QFile::decodeName(mount.backing() + "/sub")));
    QFile file(QFile::decodeName(mount.backing() + "/file.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    shell::DriveDescription c;
    c.letter = u'C';
    c.hostPath = QFile::encodeName(m_fixture->host(QStringLiteral("c")));
    shell::DriveDescription h;
    h.letter = u'H';
    h.hostPath = mount.path();
    shell::Namespace::instance().updateDrives({c, h}, {});

    const QModelIndex hung = reveal(QStringLiteral("H:\\"));
    click(hung);
    m_tree->view()->expand(hung);
    const auto* list = m_list->view();
    QTRY_VERIFY(hung.data(Qt::ToolTipRole).toString().startsWith(QStringLiteral("Reading")));
    QTRY_VERIFY(list->emptyNote().startsWith(QStringLiteral("Reading")));
    const QString slow = QStringLiteral("Reading \"H:\\\": the drive is slow to answer");
    QTRY_VERIFY_WITH_TIMEOUT(hung.data(Qt::ToolTipRole).toString().startsWith(slow), 10000);
    QVERIFY(!hung.data(Qt::DecorationRole).isNull());
    QTRY_VERIFY(list->emptyNote().startsWith(slow));
    QCOMPARE(m_tree->model()->rowCount(hung), 0);

    QVERIFY(mount.releaseAll());
    QTRY_COMPARE(m_tree->model()->rowCount(hung), 1);
    QTRY_COMPARE(m_list->model()->rowCount(), 1);
    QVERIFY(hung.data(Qt::ToolTipRole).isNull());
    QVERIFY(list->emptyNote().isEmpty());
}

// 25 levels of 200-byte names: the path passes PATH_MAX on the way down, and the arrow keys
// keep the selection on the folder they went to at every level.
void tst_TShellTreeView::keyboardDescendsDeepPaths()
{
    const QByteArray name(200, 'a');
    int fd = ::open(QFile::encodeName(m_fixture->host(QStringLiteral("c"))).constData(),
                    O_DIRECTORY | O_RDONLY);
    QVERIFY(fd >= 0);
    for (int level = 0; level < 25; ++level) {
        QCOMPARE(::mkdirat(fd, name.constData(), 0755), 0);
        const int next = ::openat(fd, name.constData(), O_DIRECTORY | O_RDONLY);
        ::close(fd);
        fd = next;
        QVERIFY(fd >= 0);
    }
    ::close(fd);
    const auto removeDeep = qScopeGuard([&] {
        // Bottom up through descriptors: the tree is deeper than a path can name.
        QList<int> fds{::open(QFile::encodeName(m_fixture->host(QStringLiteral("c"))).constData(),
                              O_DIRECTORY | O_RDONLY)};
        for (int level = 0; level < 24; ++level)
            fds << ::openat(fds.last(), name.constData(), O_DIRECTORY | O_RDONLY);
        for (int level = 24; level >= 0; --level) {
            ::unlinkat(fds.at(level), name.constData(), AT_REMOVEDIR);
            ::close(fds.at(level));
        }
    });
    QString path = QStringLiteral("C:\\");
    click(reveal(path));
    auto* view = m_tree->view();
    for (int level = 0; level < 25; ++level) {
        // Right opens the folder, Right again goes to its first child (the deep one comes
        // first: it sorts before "alpha").
        QTest::keyClick(view, Qt::Key_Right);
        const QModelIndex current = view->currentIndex();
        QTRY_VERIFY(m_tree->model()->isListed(current));
        QTest::keyClick(view, Qt::Key_Right);
        path += (level ? QStringLiteral("\\") : QString()) + QString::fromLatin1(name);
        QTRY_COMPARE(m_tree->Path(), path);
        QVERIFY2(view->currentIndex().data().toString() == QString::fromLatin1(name),
                 qPrintable(QString::number(level)));
    }
}

void tst_TShellTreeView::outsideRenameKeepsTheChosenFolder_data()
{
    QTest::addColumn<QString>("renamed"); // host path, below c/
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("pathAfter");
    QTest::newRow("the chosen folder") << "alpha/inner"
                                       << "outer"
                                       << "C:\\alpha\\outer";
    QTest::newRow("a folder above it") << "alpha"
                                       << "omega"
                                       << "C:\\omega\\inner";
}

// Another program renames the chosen folder, or one above it: the node stays chosen under
// its new path name, its subtree stays expanded, one change event says the new path name and
// the list follows. Delete then trashes that folder, and nothing else.
void tst_TShellTreeView::outsideRenameKeepsTheChosenFolder()
{
    QFETCH(QString, renamed);
    QFETCH(QString, newName);
    QFETCH(QString, pathAfter);
    TrashHome trash(*m_fixture);
    m_fixture->makeDir(QStringLiteral("c/alpha/inner/deep"));
    m_fixture->makeFile(QStringLiteral("c/alpha/inner/shown.txt"));
    const QPersistentModelIndex chosen(reveal(QStringLiteral("C:\\alpha\\inner")));
    m_tree->view()->expand(chosen);
    QTRY_VERIFY(m_tree->model()->isListed(chosen));
    QTRY_COMPARE(m_tree->model()->rowCount(chosen), 1);
    click(chosen);
    QCOMPARE(m_tree->Path(), QStringLiteral("C:\\alpha\\inner"));
    QTRY_COMPARE(m_list->model()->rowOf("shown.txt"), 0);
    // Watched once a first change has come through, in each folder on the way.
    m_fixture->makeDir(QStringLiteral("c/first"));
    m_fixture->makeDir(QStringLiteral("c/alpha/first"));
    QTRY_VERIFY(
        m_tree->model()
            ->indexOf(shell::Namespace::instance().waitForItem(QStringLiteral("C:\\alpha\\first")))
            .isValid());
    QTRY_VERIFY(m_tree->model()
                    ->indexOf(shell::Namespace::instance().waitForItem(QStringLiteral("C:\\first")))
                    .isValid());
    m_changes.clear();
    const QString from = m_fixture->host(QStringLiteral("c/") + renamed);
    const QString to = QFileInfo(from).path() + QLatin1Char('/') + newName;
    QCOMPARE(::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0);
    QTRY_COMPARE(m_tree->Path(), pathAfter);
    QCOMPARE(m_changes.size(), 1);
    QCOMPARE(m_changes[0].path, pathAfter);
    QVERIFY(m_changes[0].listShowsFolder);
    QVERIFY(chosen.isValid());
    QCOMPARE(m_tree->view()->selectionModel()->selectedIndexes(), QModelIndexList{chosen});
    QVERIFY(m_tree->view()->isExpanded(chosen));
    QTRY_COMPARE(m_tree->model()->rowCount(chosen), 1);
    QTRY_COMPARE(m_list->model()->rowOf("shown.txt"), 0);
    QCOMPARE(m_changes.size(), 1);

    QTest::keyClick(m_tree->view(), Qt::Key_Delete);
    const QString trashed = pathAfter.section(QLatin1Char('\\'), -1);
    QTRY_VERIFY(QFileInfo(trash.file(trashed)).isDir());
    QCOMPARE(QDir(trash.file({})).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{trashed});
    QVERIFY(QFileInfo::exists(m_fixture->host(QStringLiteral("c/beta"))));
}

// The user renames a folder above the chosen one through its menu: the chosen node stays
// chosen under its new path, the subtree stays expanded, one change event says the new path
// name and both lists follow.
void tst_TShellTreeView::renameAboveKeepsThePlace()
{
    m_fixture->makeDir(QStringLiteral("c/upper/middle/lower/lowest"));
    m_fixture->makeFile(QStringLiteral("c/upper/middle/lower/in lower.txt"));
    auto* files = new TFileListBox(m_owner.get());
    files->loaded();
    m_files = files;
    const QModelIndex lower = reveal(QStringLiteral("C:\\upper\\middle\\lower"));
    m_tree->view()->expand(lower);
    QTRY_COMPARE(m_tree->model()->rowCount(lower), 1);
    click(lower);
    QTRY_COMPARE(files->Directory(), QStringLiteral("C:\\upper\\middle\\lower"));
    m_changes.clear();
    const QPersistentModelIndex chosen(lower);
    const QPersistentModelIndex middle(lower.parent());
    QMenu* menu = openMenu(middle);
    QVERIFY(menu);
    menu->findChild<QAction*>(QStringLiteral("actionRename"))->trigger();
    menu->close();
    QLineEdit* editor = nullptr;
    QTRY_VERIFY((editor = m_tree->view()->findChild<QLineEdit*>()) != nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("centre"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(m_tree->Path(), QStringLiteral("C:\\upper\\centre\\lower"));
    QVERIFY(QFileInfo::exists(m_fixture->host(QStringLiteral("c/upper/centre/lower"))));
    QCOMPARE(m_changes.size(), 1);
    QCOMPARE(m_changes[0].path, QStringLiteral("C:\\upper\\centre\\lower"));
    QVERIFY(m_changes[0].listShowsFolder);
    QCOMPARE(m_tree->view()->selectionModel()->selectedIndexes(), QModelIndexList{chosen});
    QCOMPARE(middle.data().toString(), QStringLiteral("centre"));
    QVERIFY(m_tree->view()->isExpanded(middle));
    QVERIFY(m_tree->view()->isExpanded(chosen));
    QTRY_COMPARE(m_tree->model()->rowCount(chosen), 1);
    QTRY_COMPARE(m_list->model()->rowOf("in lower.txt"), 0);
    QTRY_COMPARE(files->Directory(), QStringLiteral("C:\\upper\\centre\\lower"));
    QCOMPARE(m_changes.size(), 1);
}

// A click beside the nodes keeps the chosen folder, which the caption and the lists show and
// the keys act on.
void tst_TShellTreeView::clickBesideNodesKeepsTheSelection()
{
    const QModelIndex beta = reveal(QStringLiteral("C:\\beta"));
    click(beta);
    m_changes.clear();
    auto* view = m_tree->view();
    const QPoint below(view->viewport()->width() / 2, view->viewport()->height() - 4);
    QVERIFY(!view->indexAt(below).isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, below);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(view->selectionModel()->selectedIndexes(), QModelIndexList{beta});
    QCOMPARE(m_tree->Path(), QStringLiteral("C:\\beta"));
    QVERIFY(m_changes.isEmpty());
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("C:\\beta"));
}

void tst_TShellTreeView::treeKeys_data()
{
    QTest::addColumn<QString>("start"); // the chosen folder
    QTest::addColumn<bool>("expandedBefore");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("pathAfter");
    QTest::addColumn<bool>("expandedAfter");
    QTest::newRow("Enter opens: selected and expanded")
        << "C:\\alpha" << false << int(Qt::Key_Return) << 0 << "C:\\alpha" << true;
    QTest::newRow("Right on a folder without subfolders: nothing")
        << "C:\\gamma" << false << int(Qt::Key_Right) << 0 << "C:\\gamma" << false;
    QTest::newRow("Right on a folder with subfolders expands it")
        << "C:\\alpha" << false << int(Qt::Key_Right) << 0 << "C:\\alpha" << true;
    QTest::newRow("Alt+Right is no Right") << "C:\\alpha" << false << int(Qt::Key_Right)
                                           << int(Qt::AltModifier) << "C:\\alpha" << false;
    QTest::newRow("Alt+Left is no Left")
        << "C:\\alpha" << true << int(Qt::Key_Left) << int(Qt::AltModifier) << "C:\\alpha" << true;
    QTest::newRow("Backspace: the parent")
        << "C:\\alpha\\inner" << false << int(Qt::Key_Backspace) << 0 << "C:\\alpha" << true;
    QTest::newRow("Alt+Up: the parent") << "C:\\alpha\\inner" << false << int(Qt::Key_Up)
                                        << int(Qt::AltModifier) << "C:\\alpha" << true;
}

// The tree's own keys; the tree is narrow, so a key that scrolled it sideways would show.
void tst_TShellTreeView::treeKeys()
{
    QFETCH(QString, start);
    QFETCH(bool, expandedBefore);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, pathAfter);
    QFETCH(bool, expandedAfter);
    auto* view = m_tree->view();
    m_tree->widget()->resize(90, 600);
    const QModelIndex chosen = reveal(start);
    if (expandedBefore) {
        view->expand(chosen);
        QTRY_VERIFY(m_tree->model()->isListed(chosen));
    }
    // Its arrow settled: the listing of its parent has looked inside it.
    QTRY_VERIFY(m_tree->model()->isListed(chosen.parent()));
    QTRY_VERIFY(
        shell::Attributes::fromInt(chosen.data(controls::ShellTreeModel::AttributesRole).toUInt())
            .testFlag(shell::Attribute::SubfoldersSettled));
    view->setFocus();
    view->setCurrentIndex(chosen);
    QCOMPARE(m_tree->Path(), start);
    view->horizontalScrollBar()->setValue(0);
    QTRY_VERIFY(view->horizontalScrollBar()->maximum() > 0);
    m_changes.clear();
    QTest::keyClick(view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_COMPARE(m_tree->Path(), pathAfter);
    const QModelIndex after = view->selectionModel()->selectedIndexes().value(0);
    QCOMPARE(view->isExpanded(after), expandedAfter);
    QCOMPARE(m_changes.size(), pathAfter == start ? 0 : 1);
    QCOMPARE(view->horizontalScrollBar()->value(), 0);
}

void tst_TShellTreeView::collapsedFolderGetsItsArrow_data()
{
    QTest::addColumn<bool>("autoRefresh");
    QTest::addColumn<QString>("how"); // what the user does on C:\beta after the change
    QTest::newRow("in sight, watched") << true << "";
    QTest::newRow("chosen by a click") << false << "click";
    QTest::newRow("double-clicked while chosen") << false << "double-click";
    QTest::newRow("Enter while chosen") << false << "enter";
}

// A collapsed folder given a subfolder from outside gets its expand arrow, drawn, by itself
// where the tree refreshes automatically, else when the user goes to it; Right then opens it.
void tst_TShellTreeView::collapsedFolderGetsItsArrow()
{
    QFETCH(bool, autoRefresh);
    QFETCH(QString, how);
    if (!autoRefresh)
        m_tree->SetAutoRefresh(false);
    auto* view = m_tree->view();
    auto* model = m_tree->model();
    // The model tester would list C:\beta while its arrow is the first hint: it comes once
    // the arrows are settled.
    m_tester.reset();
    const QModelIndex beta = reveal(QStringLiteral("C:\\beta"));
    QTRY_VERIFY(
        shell::Attributes::fromInt(beta.data(controls::ShellTreeModel::AttributesRole).toUInt())
            .testFlag(shell::Attribute::SubfoldersSettled));
    QVERIFY(!model->hasChildren(beta));
    QVERIFY(model->canFetchMore(beta)); // not listed
    m_tester = std::make_unique<QAbstractItemModelTester>(
        model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    view->setFocus();
    // Chosen before the change, and its look taken: what the user does next looks again.
    if (how == QLatin1String("double-click") || how == QLatin1String("enter")) {
        view->setCurrentIndex(beta);
        QTest::qWait(400);
    }
    view->scrollTo(beta);
    const QRect row = view->visualRect(beta);
    const QRect branch(0, row.top(), row.left(), row.height());
    QTRY_VERIFY(!view->viewport()->grab(branch).isNull());
    const QImage before = view->viewport()->grab(branch).toImage();
    QVERIFY(QDir().mkdir(m_fixture->host(QStringLiteral("c/beta/newsub"))));
    if (how == QLatin1String("click")) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
    } else if (how == QLatin1String("double-click")) {
        // As the window system sends it: a click, then the second press as a double click.
        QSignalSpy doubleClicked(view, &QAbstractItemView::doubleClicked);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(doubleClicked.size(), 1);
    } else if (how == QLatin1String("enter")) {
        QTest::keyClick(view, Qt::Key_Return);
    }
    QTRY_VERIFY(model->hasChildren(beta));
    QTRY_VERIFY(view->viewport()->grab(branch).toImage() != before);
    if (how.isEmpty())
        view->setCurrentIndex(beta);
    QCOMPARE(view->currentIndex(), beta);
    if (!view->isExpanded(beta))
        QTest::keyClick(view, Qt::Key_Right);
    QTRY_VERIFY(view->isExpanded(beta));
    QTRY_COMPARE(model->rowCount(beta), 1);
    QCOMPARE(model->index(0, 0, beta).data().toString(), QStringLiteral("newsub"));
}

QTEST_MAIN(tst_TShellTreeView)
#include "tst_tshelltreeview.moc"
