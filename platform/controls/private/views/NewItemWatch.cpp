#include <views/NewItemWatch.h>

#include <views/ViewEvents.h>

#include <QAbstractItemView>
#include <QTimer>

namespace controls {

void NewItemWatch::editWhenShown(QAbstractItemView* view, std::function<QModelIndex()> find)
{
    watch(view, std::move(find), true);
}

void NewItemWatch::selectWhenShown(QAbstractItemView* view, std::function<QModelIndex()> find)
{
    watch(view, std::move(find), false);
}

void NewItemWatch::editBesideTheChoice(QAbstractItemView* view, std::function<QModelIndex()> find)
{
    watch(view, std::move(find), true, false);
}

void NewItemWatch::watch(QAbstractItemView* view, std::function<QModelIndex()> find, bool edit,
                         bool choose)
{
    for (NewItemWatch* older : view->findChildren<NewItemWatch*>(Qt::FindDirectChildrenOnly))
        older->deleteLater();
    auto* watch = new NewItemWatch(view, std::move(find), edit, choose);
    watch->look();
}

NewItemWatch::NewItemWatch(QAbstractItemView* view, std::function<QModelIndex()> find, bool edit,
                           bool choose)
    : QObject(view), m_view(view), m_find(std::move(find)), m_edit(edit), m_choose(choose)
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
    if (!m_view || !m_find)
        return;
    const QModelIndex index = m_find();
    if (!index.isValid())
        return;
    m_find = nullptr;
    if (m_choose)
        chooseAlone(m_view, index);
    m_view->scrollTo(index);
    if (m_edit)
        m_view->edit(index);
    deleteLater();
}

} // namespace controls
