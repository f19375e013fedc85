#pragma once

#include "RenameDelegate.h"

#include <functional>

class QAbstractItemView;

namespace controls {

// Keeps an item's icon place while its icon is still loading (IconCache gives a null icon
// until then), so that neither an item's size nor its text moves when the icon comes. The
// views of the shell controls use it for the models that show icons. A name drawn cut short
// shows in full as its tool tip (unless the model gives one, e.g. why a folder is unreadable).
// It renames in place as its base does. GUI thread only.
class IconPlaceDelegate : public RenameDelegate {
public:
    // showsIcons: whether the items of the model an index belongs to show icons.
    IconPlaceDelegate(QAbstractItemView* view, int attributesRole,
                      std::function<bool(const QAbstractItemModel*)> showsIcons);

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QAbstractItemView* m_view;
    std::function<bool(const QAbstractItemModel*)> m_showsIcons;
};

} // namespace controls
