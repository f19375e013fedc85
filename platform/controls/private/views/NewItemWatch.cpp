/*
 * A small child object hung on the view calls its find function at once, and again after the model
 * inserts rows, changes its layout or resets, until the index is valid. The public entry points
 * differ only in the edit and choose flags they hand to watch. look deals with the found item
 * once; later calls only let chooseOthers add the items made with it. The object deletes itself
 * when nothing is left to wait for, when giveUpMs runs out, or when the user selects something
 * else while others are awaited.
 */
#include <views/NewItemWatch.h>

#include <views/ViewEvents.h>

#include <QAbstractItemView>
#include <QTimer>

namespace controls {

void NewItemWatch::editWhenShown(QAbstractItemView* view, std::function<QModelIndex()> find)
{
    watch(view, std::move(find), true);
}

void NewItemWatch::selectWhenShown(QAbstractItemView* view, std::function<QModelIndex()> find,
                                   std::function<QModelIndexList()> also)
{
    watch(view, std::move(find), false, true, std::move(also));
}

void NewItemWatch::editBesideTheChoice(QAbstractItemView* view, std::function<QModelIndex()> find)
{
    watch(view, std::move(find), true, false);
}

void NewItemWatch::revealBesideTheChoice(QAbstractItemView* view, std::function<QModelIndex()> find)
{
    watch(view, std::move(find), false, false);
}

void NewItemWatch::watch(QAbstractItemView* view, std::function<QModelIndex()> find, bool edit,
                         bool choose, std::function<QModelIndexList()> also)
{
    // Two watches on one view would compete for its current item and its editor. Only direct
    // children are looked up, as the constructor makes the view the parent.
    for (NewItemWatch* older : view->findChildren<NewItemWatch*>(Qt::FindDirectChildrenOnly))
        older->deleteLater();
    auto* watch = new NewItemWatch(view, std::move(find), edit, choose, std::move(also));
    // The item may already be in the model, in which case no further model signal need come.
    watch->look();
}

NewItemWatch::NewItemWatch(QAbstractItemView* view, std::function<QModelIndex()> find, bool edit,
                           bool choose, std::function<QModelIndexList()> also)
    : QObject(view), m_view(view), m_find(std::move(find)), m_also(std::move(also)), m_edit(edit),
      m_choose(choose)
{
    QAbstractItemModel* model = view->model();
    // Queued: the view takes in the change first, and no editor opens inside the model's.
    connect(model, &QAbstractItemModel::rowsInserted, this, &NewItemWatch::look,
            Qt::QueuedConnection);
    connect(model, &QAbstractItemModel::layoutChanged, this, &NewItemWatch::look,
            Qt::QueuedConnection);
    connect(model, &QAbstractItemModel::modelReset, this, &NewItemWatch::look,
            Qt::QueuedConnection);
    QTimer::singleShot(giveUpMs, this, &QObject::deleteLater);
}

void NewItemWatch::look()
{
    if (!m_view)
        return;
    if (m_find) {
        const QModelIndex index = m_find();
        if (!index.isValid())
            return;
        // An empty m_find marks the first item as dealt with, so later model changes neither
        // scroll nor open the editor again.
        m_find = nullptr;
        if (m_choose) {
            m_selecting = true;
            chooseAlone(m_view, index);
            m_selecting = false;
            // The user choosing anything else ends the watch: a late item joins no choice
            // of theirs.
            if (m_also && m_view->selectionModel())
                connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                        [this] {
                            // Selections made by chooseOthers raise this signal too; the flag
                            // keeps them from ending the watch.
                            if (!m_selecting)
                                deleteLater();
                        });
        }
        m_view->scrollTo(index);
        if (m_edit)
            m_view->edit(index);
    }
    if (!chooseOthers())
        return;
    deleteLater();
}

bool NewItemWatch::chooseOthers()
{
    // True here means nothing to wait for, so look ends the watch right after the first item.
    if (!m_choose || !m_also || !m_view->selectionModel())
        return true;
    // The others join as their folder's refreshes show them; one the view never shows
    // (left out by its filter) holds the watch until it gives up.
    bool all = true;
    m_selecting = true;
    for (const QModelIndex& other : m_also()) {
        if (!other.isValid())
            all = false;
        else if (!m_view->selectionModel()->isSelected(other))
            m_view->selectionModel()->select(other,
                                             QItemSelectionModel::Select | selectionUnit(m_view));
    }
    m_selecting = false;
    return all;
}

} // namespace controls
