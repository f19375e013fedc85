#include <views/NewItemWatch.h>

#include <QAbstractItemView>
#include <QTimer>

namespace controls {

void NewItemWatch::editWhenShown(QAbstractItemView* view, std::function<QModelIndex()> find)
{
    for (NewItemWatch* older : view->findChildren<NewItemWatch*>(Qt::FindDirectChildrenOnly))
        older->deleteLater();
    auto* watch = new NewItemWatch(view, std::move(find));
    watch->look();
}

NewItemWatch::NewItemWatch(QAbstractItemView* view, std::function<QModelIndex()> find)
    : QObject(view), m_view(view), m_find(std::move(find))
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
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index);
    m_view->edit(index);
    deleteLater();
}

} // namespace controls
