/*
 * Tests the sizes the item delegate reports, the pixels it paints and the text it puts into a
 * style option. Each test builds its own small model and list view and installs a delegate made
 * with the view, a data role and a predicate over the model. It then asks for size hints, or
 * paints one item into an image. That image is compared with what the style draws from the same
 * option, or searched for pixels in the link colour. Nothing passes from test to test but the
 * application style, which the painting tests set to Fusion.
 */
#include <views/IconPlaceDelegate.h>
#include <views/VisibleName.h>

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTest>

// An item whose icon has not come yet takes the size it will have with it.
class tst_IconPlaceDelegate : public QObject {
    Q_OBJECT
private slots:
    // QTest runs a slot ending in _data first, then the slot of the same name once for each row it
    // added.
    void keepsTheIconPlace_data();
    void keepsTheIconPlace();
    void keptSizesFollowWhatIsMeasured();
    void drawsAsTheStyle_data();
    void drawsAsTheStyle();
    void hostBytesShowApart_data();
    void hostBytesShowApart();
};

namespace {

// Makes the protected initStyleOption callable, so a test can fill an option just as the delegate
// does and hand it to the style or read its text. The inherited constructors take the same
// arguments as the base.
class OpenDelegate : public controls::IconPlaceDelegate {
public:
    using IconPlaceDelegate::IconPlaceDelegate;
    using IconPlaceDelegate::initStyleOption;
};

} // namespace

void tst_IconPlaceDelegate::keepsTheIconPlace_data()
{
    // The value is what the delegate's predicate answers, so the second row proves that a place is
    // kept only when the model is said to show icons.
    QTest::addColumn<bool>("showsIcons");
    QTest::newRow("model shows icons") << true;
    QTest::newRow("model shows none") << false;
}

// Both rows hold the same text, one with a 16-pixel icon and one without, so a difference between
// their size hints can come only from the icon's place.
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
            // Answers true only for the view's own model, so a delegate that passed another
            // pointer would fail the equal sizes below. The captured locals are declared before
            // the view, which owns the delegate, and so outlive it.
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
    // Only the widget is set in this option, so the icon size has to be reached through it. With
    // icons shown the hint must be at least as wide as the item with an icon; without them it must
    // stay narrower.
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
    // The same text as row 0 but with an icon: a size kept by text alone would give both rows one
    // width.
    model.appendRow(new QStandardItem(QIcon(pixmap), QStringLiteral("short")));
    QListView view;
    view.setIconSize(QSize(16, 16));
    view.setModel(&model);
    auto* delegate = new controls::IconPlaceDelegate(
        &view, Qt::UserRole, [](const QAbstractItemModel*) { return false; });
    // Must be switched on for this test to mean anything, as it is about sizes answered from
    // earlier measurements.
    delegate->setKeepsSizes(true);
    view.setItemDelegate(delegate);
    const QModelIndex shortName = model.index(0, 0);
    const QModelIndex longName = model.index(1, 0);
    const QModelIndex withIcon = model.index(2, 0);
    // The first pass measures the items, the second asks for the same ones again, when kept sizes
    // may answer. Both must give the same order of widths.
    for (int pass = 0; pass < 2; ++pass) {
        QVERIFY(view.sizeHintForIndex(shortName).width() < view.sizeHintForIndex(longName).width());
        QVERIFY(view.sizeHintForIndex(shortName).width() < view.sizeHintForIndex(withIcon).width());
    }
    QStyleOptionViewItem wrapped;
    wrapped.widget = &view;
    wrapped.features = QStyleOptionViewItem::WrapText;
    // As wide as "a name" in the view's font, so the long name has to break into several lines.
    wrapped.rect = QRect(0, 0, view.fontMetrics().horizontalAdvance(QStringLiteral("a name")), 20);
    const int narrow = delegate->sizeHint(wrapped, longName).height();
    // Only the width changes. At 1000 pixels the name needs fewer lines, so a height kept for the
    // narrow width would fail the check.
    wrapped.rect.setWidth(1000);
    QVERIFY(delegate->sizeHint(wrapped, longName).height() < narrow);
}

void tst_IconPlaceDelegate::drawsAsTheStyle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("icon");
    QTest::addColumn<bool>("rightToLeft");
    QTest::addColumn<int>("alignment"); // 0: the view's own
    QTest::addColumn<bool>("iconAbove");
    QTest::addColumn<int>("width");
    const QString name = QStringLiteral("Data 0000001.JPG");
    // The flags are combined as int because the column is one; the test turns them back into a
    // QStyle::State.
    const int active = QStyle::State_Enabled | QStyle::State_Active;
    QTest::newRow("plain") << name << active << true << false << 0 << false << 160;
    QTest::newRow("selected") << name << (active | QStyle::State_Selected) << true << false << 0
                              << false << 160;
    QTest::newRow("selected, window inactive")
        << name << int(QStyle::State_Enabled | QStyle::State_Selected) << true << false << 0
        << false << 160;
    QTest::newRow("focused") << name << (active | QStyle::State_HasFocus) << true << false << 0
                             << false << 160;
    QTest::newRow("selected and focused")
        << name << (active | QStyle::State_Selected | QStyle::State_HasFocus) << true << false << 0
        << false << 160;
    // State 0 lacks State_Active as well as State_Enabled.
    QTest::newRow("disabled") << name << 0 << true << false << 0 << false << 160;
    QTest::newRow("no icon") << name << active << false << false << 0 << false << 160;
    QTest::newRow("right to left")
        << name << (active | QStyle::State_Selected) << true << true << 0 << false << 160;
    QTest::newRow("centred") << name << active << true << false << int(Qt::AlignCenter) << false
                             << 200;
    QTest::newRow("icon above") << name << (active | QStyle::State_Selected) << true << false << 0
                                << true << 120;
    // With 16 of the 70 pixels going to the icon, the 16-character name does not fit and must be
    // elided on the right.
    QTest::newRow("cut short") << name << (active | QStyle::State_Selected) << true << false << 0
                               << false << 70;
    QTest::newRow("two lines") << QStringLiteral("Data\n0000001.JPG") << active << true << false
                               << 0 << false << 160;
}

// However the delegate lays the name out, the item looks as the style draws it.
void tst_IconPlaceDelegate::drawsAsTheStyle()
{
    QFETCH(QString, text);
    QFETCH(int, state);
    QFETCH(bool, icon);
    QFETCH(bool, rightToLeft);
    QFETCH(int, alignment);
    QFETCH(bool, iconAbove);
    QFETCH(int, width);
    // Set before the view is made, so that view.style() below and the delegate's painting use one
    // style, whatever the desktop's own is.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::blue);
    QStandardItemModel model;
    auto* item = icon ? new QStandardItem(QIcon(pixmap), text) : new QStandardItem(text);
    if (alignment)
        item->setData(alignment, Qt::TextAlignmentRole);
    model.appendRow(item);
    QListView view;
    view.setIconSize(QSize(16, 16));
    view.setModel(&model);
    // The predicate is true even for the row without an icon, so there too both drawings must
    // agree on where the text starts.
    auto* delegate =
        new OpenDelegate(&view, Qt::UserRole, [](const QAbstractItemModel*) { return true; });
    view.setItemDelegate(delegate);
    const QModelIndex index = model.index(0, 0);
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.widget = &view;
    // The state, direction and rectangle must be set after initFrom(), which fills them from the
    // widget and would overwrite them.
    option.state = QStyle::State(state);
    option.direction = rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
    option.rect = QRect(2, 3, width, iconAbove ? 40 : 20);
    option.decorationSize = QSize(16, 16);
    option.decorationPosition = iconAbove ? QStyleOptionViewItem::Top : QStyleOptionViewItem::Left;
    option.decorationAlignment = Qt::AlignCenter;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.textElideMode = Qt::ElideRight;
    const auto render = [&](const std::function<void(QPainter*)>& draw) {
        // Larger than the item's rectangle, which starts at (2, 3): two pixels stay free on either
        // side, and below it ends at row 43 at most. Paint that spills past the rectangle
        // therefore shows in the comparison too.
        QImage image(width + 4, 46, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        draw(&painter);
        return image;
    };
    const QImage drawn =
        render([&](QPainter* painter) { delegate->paint(painter, option, index); });
    const QImage byStyle = render([&](QPainter* painter) {
        QStyleOptionViewItem styled = option;
        // Works on a copy, filled by the delegate itself, so the style gets the delegate's text
        // and icon while the shared option stays as it was.
        delegate->initStyleOption(&styled, index);
        view.style()->drawControl(QStyle::CE_ItemViewItem, &styled, painter, &view);
    });
    // Two empty images would compare equal, so the item must first be shown to have left a mark.
    // Filling the copy detaches it and leaves the drawn image alone.
    QImage blank = drawn;
    blank.fill(Qt::white);
    QVERIFY(drawn != blank);
    QCOMPARE(drawn, byStyle);
}

using Ranges = QList<controls::VisibleName::Range>;

void tst_IconPlaceDelegate::hostBytesShowApart_data()
{
    QTest::addColumn<QString>("name"); // as the namespace gives it
    QTest::addColumn<QString>("shown");
    QTest::addColumn<Ranges>("escapes");
    QTest::addColumn<int>("width");
    // The low eight bits of the private-use character are the byte: U+F0E9 is written \xE9. A
    // range is a start and a length in the shown text, here the four characters from position 3.
    QTest::newRow("invalid UTF-8") << QStringLiteral(u"caf\uF0E9.txt")
                                   << QStringLiteral("caf\\xE9.txt") << Ranges{{3, 4}} << 160;
    QTest::newRow("control character")
        << QStringLiteral(u"a\uF001b") << QStringLiteral("a\\x01b") << Ranges{{1, 4}} << 160;
    // The byte 5C is a printable character, so it shows as the single backslash it is, yet still
    // counts as an escape, of length 1.
    QTest::newRow("backslash") << QStringLiteral(u"back\uF05Cslash")
                               << QStringLiteral("back\\slash") << Ranges{{4, 1}} << 160;
    // A private-use character on the host is kept as its three bytes.
    QTest::newRow("bytes of a private-use character")
        << QStringLiteral(u"\uF0EF\uF080\uF081") << QStringLiteral("\\xEF\\x80\\x81")
        << Ranges{{0, 4}, {4, 4}, {8, 4}} << 160;
    // The escape sits near the start, so it stays visible when 90 pixels cut off the end.
    QTest::newRow("cut short") << QStringLiteral(u"caf\uF0E9 and a long name after it.txt")
                               << QStringLiteral("caf\\xE9 and a long name after it.txt")
                               << Ranges{{3, 4}} << 90;
    QTest::newRow("valid UTF-8 shows as itself")
        << QStringLiteral(u"caf\u00E9") << QStringLiteral(u"caf\u00E9") << Ranges{} << 160;
}

// The bytes of a host name that are no character of their own are written out and drawn in
// a colour of their own, and the name keeps its own text in the model.
void tst_IconPlaceDelegate::hostBytesShowApart()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(Ranges, escapes);
    QFETCH(int, width);
    // The text and ranges are checked on their own first, so a failure here is told apart from one
    // in the delegate's use of them.
    const controls::VisibleName visible(name);
    QCOMPARE(visible.text(), shown);
    QCOMPARE(visible.escapes(), escapes);

    QApplication::setStyle(QStringLiteral("Fusion"));
    QStandardItemModel model;
    model.appendRow(new QStandardItem(name));
    QListView view;
    view.setModel(&model);
    auto* delegate =
        new OpenDelegate(&view, Qt::UserRole, [](const QAbstractItemModel*) { return false; });
    view.setItemDelegate(delegate);
    const QModelIndex index = model.index(0, 0);
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.widget = &view;
    // Not selected: a selection's background may be saturated itself and would then be counted as
    // ink or link colour below.
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    option.rect = QRect(0, 0, width, 20);
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.textElideMode = Qt::ElideRight;
    QStyleOptionViewItem styled = option;
    delegate->initStyleOption(&styled, index);
    // The escaped form exists only in the style option; the next check makes sure the model still
    // gives the name unchanged.
    QCOMPARE(styled.text, shown);
    QCOMPARE(index.data().toString(), name);

    QImage image(width, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate->paint(&painter, option, index);
    painter.end();
    // Drawn in the link colour: its hue, well saturated (the glyphs, not their faint box).
    const QColor link = option.palette.color(QPalette::Normal, QPalette::Link);
    int linkPixels = 0;
    int inkPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Each comparison adds 0 or 1. Greys have the hue -1, and the saturation test keeps
            // them out of the count.
            linkPixels += pixel.hsvSaturation() > 100 && qAbs(pixel.hsvHue() - link.hsvHue()) < 20;
            inkPixels += pixel.value() < 200 || pixel.hsvSaturation() > 100;
        }
    }
    // Without this, an item that drew nothing would pass the rows that have no escapes.
    QVERIFY(inkPixels > 0);
    // Holds both ways: link-coloured pixels must appear with escapes and must be absent without
    // them.
    QCOMPARE(linkPixels > 0, !escapes.isEmpty());
}

QTEST_MAIN(tst_IconPlaceDelegate)
#include "tst_iconplacedelegate.moc"
