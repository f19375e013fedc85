#pragma once

#include <views/RenameDelegate.h>
#include <views/VisibleName.h>

#include <QFont>
#include <QHash>
#include <functional>

class QAbstractItemView;

namespace controls {

// Keeps an item's icon place while its icon is still loading (IconCache gives a null icon
// until then), so that neither an item's size nor its text moves when the icon comes. The
// views of the shell controls use it for the models that show icons. A name cut short, by
// its place or by the view's edge, ends in an ellipsis and shows in full as its tool tip
// (unless the model gives one, e.g. why a folder is unreadable).
// A name is shown as VisibleName writes it, the bytes that stand for no character of their
// own (invalid UTF-8, control characters) drawn apart, in the link colour on a faint box;
// its tool tip is that text too. It renames in place as its base does, the editor holding
// the display name itself. GUI thread only.
class IconPlaceDelegate : public RenameDelegate {
public:
    // showsIcons: whether the items of the model an index belongs to show icons.
    IconPlaceDelegate(QAbstractItemView* view, int attributesRole,
                      std::function<bool(const QAbstractItemModel*)> showsIcons);

    // A view whose column is as wide as its names asks for the size of the same names on
    // every layout (up to a thousand rows each time): with this set, a size is measured once
    // for each text and icon place, and measured again when the font or the style changes.
    void setKeepsSizes(bool keeps);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Draws as the style does, but in a list view drawn by the Fusion style a one-line name
    // that fits is laid out once instead of four times (the style lays it out to place it,
    // to see whether it must be cut short, and twice more to draw it): the text is most of
    // the cost of painting a screen of items.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    void paintWithHostBytes(QPainter* painter, const QStyleOptionViewItem& option,
                            const QList<VisibleName::Range>& escapes) const;

    struct SizeKey {
        QString text;
        int features;
        QSize decorationSize;
        friend bool operator==(const SizeKey&, const SizeKey&) = default;
        friend size_t qHash(const SizeKey& key, size_t seed)
        {
            return qHashMulti(seed, key.text, key.features, key.decorationSize.width(),
                              key.decorationSize.height());
        }
    };
    // What every kept size was measured with besides its key.
    struct SizeContext {
        QFont font;
        const QStyle* style = nullptr;
        Qt::Alignment alignment;
        Qt::TextElideMode elideMode = Qt::ElideNone;
        Qt::Alignment decorationAlignment;
        int decorationPosition = 0;
        bool operator==(const SizeContext&) const = default;
    };

    QAbstractItemView* m_view;
    std::function<bool(const QAbstractItemModel*)> m_showsIcons;
    bool m_keepsSizes = false;
    mutable SizeContext m_sizeContext;
    mutable QHash<SizeKey, QSize> m_sizes;
};

} // namespace controls
