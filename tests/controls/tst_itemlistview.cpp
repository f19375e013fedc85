#include <views/ItemListView.h>

#include <QApplication>
#include <QStringListModel>
#include <QTest>

// A list view that showed a huge folder and then a small one lets go of the big layout by
// making a new one: the view must come out of it as it was set up, its rows laid out so.
class tst_ItemListView : public QObject {
    Q_OBJECT
private slots:
    void aBigLayoutLetGoKeepsTheSettings_data();
    void aBigLayoutLetGoKeepsTheSettings();
};

namespace {

QStringList manyNames(int count)
{
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("item %1").arg(i);
    return names;
}

} // namespace

void tst_ItemListView::aBigLayoutLetGoKeepsTheSettings_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("flow");
    QTest::addColumn<bool>("wrapping");
    QTest::newRow("a list") << int(QListView::ListMode) << int(QListView::TopToBottom) << false;
    QTest::newRow("columns") << int(QListView::ListMode) << int(QListView::TopToBottom) << true;
    QTest::newRow("icons") << int(QListView::IconMode) << int(QListView::LeftToRight) << true;
}

void tst_ItemListView::aBigLayoutLetGoKeepsTheSettings()
{
    QFETCH(int, mode);
    QFETCH(int, flow);
    QFETCH(bool, wrapping);
    const auto setUp = [&](controls::ItemListView& view, QStringListModel& model) {
        view.setViewMode(QListView::ViewMode(mode));
        view.setFlow(QListView::Flow(flow));
        view.setWrapping(wrapping);
        view.setResizeMode(QListView::Adjust);
        view.setModel(&model);
        view.resize(400, 300);
        view.show();
    };
    controls::ItemListView view;
    QStringListModel model(manyNames(70000));
    setUp(view, model);
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(view.visualRect(model.index(69999)).isValid());

    model.setStringList(manyNames(10));
    QTRY_VERIFY(view.visualRect(model.index(9)).isValid());
    QCOMPARE(int(view.viewMode()), mode);
    QCOMPARE(int(view.flow()), flow);
    QCOMPARE(view.isWrapping(), wrapping);
    QCOMPARE(view.resizeMode(), QListView::Adjust);
    QVERIFY(view.uniformItemSizes());
    QCOMPARE(view.layoutMode(), QListView::Batched);
    // Its rows are where a view set up alike, that never showed the big folder, has them.
    controls::ItemListView fresh;
    QStringListModel few(manyNames(10));
    setUp(fresh, few);
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    QTRY_VERIFY(fresh.visualRect(few.index(9)).isValid());
    for (int row : {0, 1, 9})
        QCOMPARE(view.visualRect(model.index(row)), fresh.visualRect(few.index(row)));
}

QTEST_MAIN(tst_ItemListView)
#include "tst_itemlistview.moc"
