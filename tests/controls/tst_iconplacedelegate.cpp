#include "IconPlaceDelegate.h"

#include <QApplication>
#include <QListView>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTest>

// An item whose icon has not come yet takes the size it will have with it.
class tst_IconPlaceDelegate : public QObject {
    Q_OBJECT
private slots:
    void keepsTheIconPlace_data();
    void keepsTheIconPlace();
    void keptSizesFollowWhatIsMeasured();
};

void tst_IconPlaceDelegate::keepsTheIconPlace_data()
{
    QTest::addColumn<bool>("showsIcons");
    QTest::newRow("model shows icons") << true;
    QTest::newRow("model shows none") << false;
}

void tst_IconPlaceDelegate::keepsTheIconPlace()
{
    QFETCH(bool, showsIcons);
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("loading.txt")));
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::blue);
    model.appendRow(new QStandardItem(QIcon(pixmap), QStringLiteral("loading.txt")));
    QListView view;
    view.setIconSize(QSize(16, 16));
    view.setModel(&model);
    view.setItemDelegate(
        new controls::IconPlaceDelegate(&view, Qt::UserRole, [&](const QAbstractItemModel* shown) {
            return showsIcons && shown == &model;
        }));
    const QSize withoutIcon = view.sizeHintForIndex(model.index(0, 0));
    const QSize withIcon = view.sizeHintForIndex(model.index(1, 0));
    if (showsIcons)
        QCOMPARE(withoutIcon, withIcon);
    else
        QVERIFY(withoutIcon.width() < withIcon.width());
    // The view's own options may name no icon size: the view's is used then.
    QStyleOptionViewItem bare;
    bare.widget = &view;
    QCOMPARE(view.itemDelegate()->sizeHint(bare, model.index(0, 0)).width() >= withIcon.width(),
             showsIcons);
}

// A delegate that keeps the sizes it measured gives each text, icon place and wrapping width
// the size it has.
void tst_IconPlaceDelegate::keptSizesFollowWhatIsMeasured()
{
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("short")));
    model.appendRow(new QStandardItem(QStringLiteral("a name of a good many words, wrapped")));
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::blue);
    model.appendRow(new QStandardItem(QIcon(pixmap), QStringLiteral("short")));
    QListView view;
    view.setIconSize(QSize(16, 16));
    view.setModel(&model);
    auto* delegate = new controls::IconPlaceDelegate(
        &view, Qt::UserRole, [](const QAbstractItemModel*) { return false; });
    delegate->setKeepsSizes(true);
    view.setItemDelegate(delegate);
    const QModelIndex shortName = model.index(0, 0);
    const QModelIndex longName = model.index(1, 0);
    const QModelIndex withIcon = model.index(2, 0);
    for (int pass = 0; pass < 2; ++pass) {
        QVERIFY(view.sizeHintForIndex(shortName).width() < view.sizeHintForIndex(longName).width());
        QVERIFY(view.sizeHintForIndex(shortName).width() < view.sizeHintForIndex(withIcon).width());
    }
    QStyleOptionViewItem wrapped;
    wrapped.widget = &view;
    wrapped.features = QStyleOptionViewItem::WrapText;
    wrapped.rect = QRect(0, 0, view.fontMetrics().horizontalAdvance(QStringLiteral("a name")), 20);
    const int narrow = delegate->sizeHint(wrapped, longName).height();
    wrapped.rect.setWidth(1000);
    QVERIFY(delegate->sizeHint(wrapped, longName).height() < narrow);
}

QTEST_MAIN(tst_IconPlaceDelegate)
#include "tst_iconplacedelegate.moc"
