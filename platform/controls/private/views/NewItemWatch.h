#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QAbstractItemView;
class QModelIndex;
template <typename T> class QList;
using QModelIndexList = QList<QModelIndex>;

namespace controls {

// Waits for an item the shell has just made (a new folder, a pasted file) to show in a view,
// which its folder's own refresh brings, then makes it the view's current item (and, for a
// new folder, opens its rename editor), once. A newer watch on the same view replaces it; it gives
// up after giveUpMs (the item never came: the folder was left, or another program took it away at
// once). GUI thread only.
class NewItemWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int giveUpMs = 10000;
    // find: the item's index in the view's model, or an invalid one while it is not there.
    static void editWhenShown(QAbstractItemView* view, std::function<QModelIndex()> find);
    // also: more items made with it (several pasted), their indexes (invalid while not
    // shown), chosen beside it as they show, until the user chooses anything else.
    static void selectWhenShown(QAbstractItemView* view, std::function<QModelIndex()> find,
                                std::function<QModelIndexList()> also = {});
    // Opens the rename editor without making the item current: the view's choice stays (a
    // tree whose choice is the folder that the new item was made in).
    static void editBesideTheChoice(QAbstractItemView* view, std::function<QModelIndex()> find);
    // Scrolls to the item alone (a tree's scroll opens the nodes above it).
    static void revealBesideTheChoice(QAbstractItemView* view, std::function<QModelIndex()> find);

private:
    NewItemWatch(QAbstractItemView* view, std::function<QModelIndex()> find, bool edit, bool choose,
                 std::function<QModelIndexList()> also);
    static void watch(QAbstractItemView* view, std::function<QModelIndex()> find, bool edit,
                      bool choose = true, std::function<QModelIndexList()> also = {});
    void look();
    // Chooses the other items shown so far beside the first; true once all are shown.
    bool chooseOthers();

    QPointer<QAbstractItemView> m_view;
    std::function<QModelIndex()> m_find;
    std::function<QModelIndexList()> m_also;
    bool m_edit;
    bool m_choose;
    bool m_selecting = false; // the selection changing is this watch's own doing
};

} // namespace controls
