/*
 * Tests the MIME data offered for shell items, first built directly from item lists for copy, cut
 * and drag, then taken from the models behind the tree, list, details and file box views as a drag
 * would take it. The application object is made once; a fresh fixture with oddly named files is
 * made before each row and removed after it. Helpers turn places below the fixture into item lists
 * and expected URIs, so the expected bytes are put together independently of the code under test.
 */
#include "RevealPath.h"
#include "ShellFixture.h"
#include <controls/TFileListBox.h>
#include <controls/TShellListView.h>
#include <controls/TShellTreeView.h>
#include <models/FolderListModel.h>
#include <models/ItemMimeData.h>
#include <models/ShellTreeModel.h>
#include <views/DetailsView.h>
#include <views/ItemListView.h>
#include <views/ShellTreeWidget.h>

#include <forms/TApplication.h>

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

using Formats = QMap<QString, QByteArray>;

class tst_ItemMimeData : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void formats_data();
    void formats();
    void eachViewDragsItsSelection_data();
    void eachViewDragsItsSelection();

private:
    // An item by its place below the fixture ("c/dir/a"), or by a parsing name ("::{...}").
    shell::ItemIdList itemOf(const QByteArray& place) const
    {
        // A place starting with "::" is already a parsing name; another is joined to the fixture's
        // host path and mapped to one first.
        auto& space = shell::Namespace::instance();
        if (place.startsWith("::"))
            return space.parseInNamespace(QString::fromUtf8(place));
        // Joined as bytes, so that a name such as caf\xe9.txt, which is not UTF-8, reaches the
        // namespace unchanged.
        const QByteArray host = QFile::encodeName(m_fixture->host()) + '/' + place;
        const std::optional<QString> parsing = space.parsingNameOfHostPath(host);
        if (!parsing)
            return {};
        return space.parseInNamespace(*parsing);
    }
    QByteArray uri(const QByteArray& encodedPlace) const
    {
        // The place must come percent-encoded already; the host path is put in as it stands, which
        // init() checks is possible.
        return "file://" + QFile::encodeName(m_fixture->host()) + '/' + encodedPlace;
    }
    static Formats formatsOf(const QMimeData* data)
    {
        // Collects every format offered, so comparing two maps finds a format too many as well as
        // one missing or different.
        Formats formats;
        for (const QString& format : data->formats())
            formats.insert(format, data->data(format));
        return formats;
    }

    // Set only between init() and cleanup(); itemOf() and uri() dereference it and may not be
    // called outside them.
    std::unique_ptr<ShellFixture> m_fixture;
};

void tst_ItemMimeData::initTestCase()
{
    // Runs once, ahead of the first init(), so the application object exists before any fixture or
    // control.
    new TApplication(nullptr);
}

void tst_ItemMimeData::init()
{
    m_fixture = std::make_unique<ShellFixture>();
    // The fixture's own path is written into the URIs as it is: it must need no encoding.
    QCOMPARE(QFile::encodeName(m_fixture->host()).toPercentEncoding("/"),
             QFile::encodeName(m_fixture->host()));
    // The space, # and % all have to be encoded in a URI: the name becomes a%20b%231%25.txt.
    m_fixture->makeFile(QStringLiteral("c/dir/a b#1%.txt"));
    m_fixture->makeFile(QStringLiteral("c/dir/plain.txt"));
    const QByteArray odd = QFile::encodeName(m_fixture->host()) + "/c/caf\xe9.txt";
    // Created through open() because the name is raw bytes, not a QString. O_EXCL makes it fail if
    // the file is already there.
    const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
}

void tst_ItemMimeData::cleanup()
{
    // Qt's removal reads names as UTF-8 and cannot find this one.
    ::unlink((QFile::encodeName(m_fixture->host()) + "/c/caf\xe9.txt").constData());
    // Must come after the unlink, which still asks the fixture for its path.
    m_fixture.reset();
}

void tst_ItemMimeData::formats_data()
{
    QTest::addColumn<QList<QByteArray>>("places");
    QTest::addColumn<int>("transfer");
    // A null string means that the text is not compared with a given value.
    QTest::addColumn<QString>("text");
    // The URIs, percent-encoded below the fixture; empty: the text alone is offered.
    QTest::addColumn<QList<QByteArray>>("uris");

    const int copy = int(controls::ItemTransfer::Copy);
    const int cut = int(controls::ItemTransfer::Cut);
    const int drag = int(controls::ItemTransfer::Drag);
    const QByteArray computer = "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";
    QTest::newRow("a file with reserved characters, copied")
        << QList<QByteArray>{"c/dir/a b#1%.txt"} << copy << "C:\\dir\\a b#1%.txt"
        << QList<QByteArray>{"c/dir/a%20b%231%25.txt"};
    // The path name's text for such bytes is the namespace's mapping (its own tests).
    QTest::newRow("a name that is not UTF-8, cut")
        << QList<QByteArray>{"c/caf\xe9.txt"} << cut << QString()
        << QList<QByteArray>{"c/caf%E9.txt"};
    // The separators differ: the text has a line feed between items, while each URI ends in CR LF.
    QTest::newRow("two items, dragged")
        << QList<QByteArray>{"c/dir/plain.txt", "c/dir"} << drag << "C:\\dir\\plain.txt\nC:\\dir"
        << QList<QByteArray>{"c/dir/plain.txt", "c/dir"};
    QTest::newRow("a drive's root")
        << QList<QByteArray>{"c"} << copy << "C:\\" << QList<QByteArray>{"c"};
    // The text is the folder's display name, but the URI names the directory that holds its
    // contents.
    QTest::newRow("a class folder with contents on disk")
        << QList<QByteArray>{"::{4F0B6C9A-0000-4000-8000-000000000001}"} << copy << "Samples"
        << QList<QByteArray>{"samples"};
    QTest::newRow("Computer: the text alone")
        << QList<QByteArray>{computer} << copy << "Computer" << QList<QByteArray>{};
    // One item without a place on disk is enough to drop the URIs of the whole selection, and with
    // them the cut and copy formats.
    QTest::newRow("a file and Computer: the text alone")
        << QList<QByteArray>{"c/dir/plain.txt", computer} << cut << "C:\\dir\\plain.txt\nComputer"
        << QList<QByteArray>{};
}

void tst_ItemMimeData::formats()
{
    QFETCH(QList<QByteArray>, places);
    QFETCH(int, transfer);
    QFETCH(QString, text);
    QFETCH(QList<QByteArray>, uris);
    QList<shell::ItemIdList> items;
    for (const QByteArray& place : places) {
        items << itemOf(place);
        // Ends the row, naming the place, if it came out as the desktop instead of the item meant.
        QVERIFY2(!items.last().isDesktop(), place.constData());
    }
    const auto kind = controls::ItemTransfer(transfer);
    std::unique_ptr<QMimeData> data(controls::itemMimeData(items, kind));
    // For a null text the actual bytes are copied into the expected map. The key is still there,
    // so the data must offer text/plain all the same.
    Formats expected;
    if (!text.isNull())
        expected.insert(QStringLiteral("text/plain"), text.toUtf8());
    else
        expected.insert(QStringLiteral("text/plain"), data->data(QStringLiteral("text/plain")));
    if (!uris.isEmpty()) {
        QByteArray list;
        // The verb comes first and each URI follows a line feed, with none at the end: "cut", then
        // the URI on a line of its own.
        QByteArray gnome = kind == controls::ItemTransfer::Cut ? "cut" : "copy";
        for (const QByteArray& place : uris) {
            list += uri(place) + "\r\n";
            gnome += '\n' + uri(place);
        }
        expected.insert(QStringLiteral("text/uri-list"), list);
        // These two formats tell a paste whether to copy or move, so a drag must not offer them;
        // the KDE one is 1 for a cut and 0 for a copy.
        if (kind != controls::ItemTransfer::Drag) {
            expected.insert(QStringLiteral("x-special/gnome-copied-files"), gnome);
            expected.insert(QStringLiteral("application/x-kde-cutselection"),
                            kind == controls::ItemTransfer::Cut ? "1" : "0");
        }
    }
    QCOMPARE(formatsOf(data.get()), expected);
}

void tst_ItemMimeData::eachViewDragsItsSelection_data()
{
    // The string steers the test: a leading "details" picks the details view and an ending "all
    // chosen" adds Ctrl+A. A name that matches nothing gets the shell list as it is, so new rows
    // must keep to these forms.
    QTest::addColumn<QString>("view");
    QTest::newRow("the tree") << "tree";
    QTest::newRow("the shell list, icons") << "icons";
    QTest::newRow("the shell list, a big folder left") << "big folder left";
    QTest::newRow("the shell list, all its files chosen") << "all chosen";
    QTest::newRow("the details view") << "details";
    QTest::newRow("the details view, all its files chosen") << "details, all chosen";
    QTest::newRow("the file list box") << "file list box";
}

// A drag starts from what the view's model gives for the selection (as Qt's views ask it);
// the view must let it start, whatever its mode went through.
void tst_ItemMimeData::eachViewDragsItsSelection()
{
    QFETCH(QString, view);
    forms::Component owner(nullptr);
    QAbstractItemView* shown = nullptr;
    QByteArray expected;
    if (view == QLatin1String("tree")) {
        auto* tree = new TShellTreeView(&owner);
        tree->loaded();
        // The callback fetches the children of the nodes on the way, as the tree's rows are loaded
        // on demand.
        const QModelIndex drive =
            revealPath(*tree->model(), QStringLiteral("C:\\"),
                       [tree](const QModelIndex& index) { tree->model()->fetchMore(index); });
        QVERIFY(drive.isValid());
        tree->view()->setCurrentIndex(drive);
        shown = tree->view();
        expected = uri("c") + "\r\n";
    } else if (view == QLatin1String("file list box")) {
        auto* box = new TFileListBox(&owner);
        box->loaded();
        box->ApplyFilePath(QStringLiteral("C:\\dir"));
        QTRY_COMPARE(box->model()->rowCount(), 2);
        // Row 1 is plain.txt, as "a b#1%.txt" sorts before it.
        box->view()->setCurrentIndex(box->model()->index(1));
        shown = box->view();
        expected = uri("c/dir/plain.txt") + "\r\n";
    } else {
        auto* list = new TShellListView(&owner);
        const bool details = view.startsWith(QLatin1String("details"));
        if (details)
            list->SetViewStyle(vsReport);
        list->loaded();
        if (view == QLatin1String("big folder left")) {
            // Qt's list lets go of a big layout by switching modes, which also resets drags.
            for (int i = 0; i < 70000; ++i)
                m_fixture->makeFile(QStringLiteral("c/big/%1").arg(i));
            // The spy has to exist before showFolder(), or a signal sent during that call would be
            // missed; the check below accepts either case.
            QSignalSpy filled(list->model(), &controls::FolderListModel::filled);
            list->showFolder(itemOf("c/big"));
            list->view()->resize(400, 300);
            // The listing's end, however long a loaded machine takes; the bound is for a hang.
            QVERIFY(!filled.isEmpty() || filled.wait(60000));
            QCOMPARE(list->model()->rowCount(), 70000);
            // Lays the rows out now, not on a later turn of the event loop, so the big layout
            // really exists when the folder is left.
            static_cast<QAbstractItemView*>(list->view())->doItemsLayout();
        }
        list->showFolder(itemOf("c/dir"));
        QTRY_COMPARE(list->model()->rowCount(), 2);
        // Likewise done at once, so that any mode switching is over before the drag settings are
        // checked.
        static_cast<QAbstractItemView*>(list->view())->doItemsLayout();
        shown = details ? static_cast<QAbstractItemView*>(list->detailsView()) : list->view();
        // In the details view, a row's every cell is selected with it.
        shown->setCurrentIndex(list->model()->index(1, details ? 2 : 0));
        expected = uri("c/dir/plain.txt") + "\r\n";
        if (view.endsWith(QLatin1String("all chosen"))) {
            // Selects both files. The URIs are expected in row order, so the file of row 0 goes in
            // front.
            QTest::keyClick(shown, Qt::Key_A, Qt::ControlModifier);
            expected = uri("c/dir/a%20b%231%25.txt") + "\r\n" + expected;
        }
    }
    QVERIFY(shown->dragEnabled());
    // Static movement has to be checked along with dragEnabled(): in QListView, setting the
    // movement to Static turns dragging off, so a view needs both set in the right order.
    if (auto* listView = qobject_cast<QListView*>(shown))
        QCOMPARE(listView->movement(), QListView::Static);
    const QModelIndexList selected = shown->selectionModel()->selectedIndexes();
    // One CR LF stands for each expected URI, so this compares rows with URIs. It also makes sure
    // that the selection is not empty before first() is called.
    QCOMPARE(shown->selectionModel()->selectedRows().size(), expected.count("\r\n"));
    QVERIFY(selected.first().flags().testFlag(Qt::ItemIsDragEnabled));
    QVERIFY(shown->model()->supportedDragActions().testFlag(Qt::CopyAction));
    // The selection may hold several cells of one row, but the list must name each item once. The
    // caller owns the returned object.
    std::unique_ptr<QMimeData> data(shown->model()->mimeData(selected));
    QVERIFY(data);
    QCOMPARE(data->data(QStringLiteral("text/uri-list")), expected);
    QVERIFY(!data->hasFormat(QStringLiteral("x-special/gnome-copied-files")));
}

QTEST_MAIN(tst_ItemMimeData)
#include "tst_itemmimedata.moc"
