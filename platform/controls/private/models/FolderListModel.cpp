#include <models/FolderListModel.h>

#include <models/ItemMimeData.h>
#include <models/NameOrder.h>
#include <models/TypeNames.h>
#include <views/IconCache.h>
#include <views/VisibleName.h>

#include <shell/DetailsReader.h>
#include <shell/Namespace.h>
#include <shell/PoolWork.h>
#include <shell/ShellError.h>

#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <QUnhandledException>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <iterator>
#include <numeric>
#include <utility>

namespace controls {
namespace {

// While a folder fills, batches are merged in as they come until the list holds this many
// rows (the first screens and then some); the rest are held and merged in at once when the
// listing is done, so a million rows cost one sort, one insert and one layout instead of a
// chain of merges each walking and laying out the whole list.
constexpr qsizetype HoldFrom = 16384;
// Sorted held batches are merged into runs of at least this many items: a run's list is then
// large enough to be mapped on its own (see keepLargeBlocksMapped) rather than left in a
// heap, and there are few runs to merge at the end.
constexpr qsizetype HeldRunMinimum = 32768;
// In a list this long, a batch that would be put in many places makes the whole next list on
// the worker, as the end of a fill does: moving every row on the GUI thread would hold it.
constexpr qsizetype WholeMergeFrom = HoldFrom;

} // namespace

// What every worker step of the fill path is given: the order (none: the order of arrival)
// and where to read the details an order by size or date needs before it can place a row.
struct FolderListModel::FillOrder {
    std::optional<RowOrder> order;
    QByteArray hostPath; // empty for a virtual folder

    const RowOrder* sorted() const { return order ? &*order : nullptr; }
    void readDetails(const shell::ChildItems& items) const
    {
        if (order && order->needsDetails() && !hostPath.isEmpty())
            shell::DetailsReader(hostPath).fill(items);
    }
};

FolderListModel::FillOrder FolderListModel::fillOrder() const
{
    return {m_sorted ? std::optional<RowOrder>(m_order) : std::nullopt, m_hostPath};
}

FolderListModel::FolderListModel(QObject* parent) : SortedRowsModel(parent)
{
    connect(&m_mergeWatcher, &QFutureWatcher<Merge>::finished, this,
            &FolderListModel::mergeFinished);
    connect(&m_heldWatcher, &QFutureWatcher<MergedRows>::finished, this,
            &FolderListModel::heldMergeFinished);
    connect(&m_refreshWatcher, &QFutureWatcher<shell::ChildItems>::finished, this, [this] {
        m_merging = false;
        shell::ChildItems changed;
        try {
            changed = m_refreshWatcher.future().takeResult();
        } catch (...) {
            failMerge(std::current_exception());
            return;
        }
        if (m_mergeGeneration == m_generation && !changed.isEmpty())
            applyUpdate(changed);
        processQueue();
    });
    connect(&m_detailsWatcher, &QFutureWatcher<void>::finished, this,
            &FolderListModel::detailsRead);
}

// A worker holds only its own copies (rows, order, host path) and never this model, so it
// may outlive the model: the watchers go with it and nothing is told. Waiting here would hold
// the GUI thread on a drive that does not answer the details' statx, or on a task that the
// global pool queued behind others.
FolderListModel::~FolderListModel() = default;

void FolderListModel::setShowIcons(bool show)
{
    if (m_showIcons == show)
        return;
    m_showIcons = show;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {Qt::DecorationRole});
}

void FolderListModel::setDetailsColumns(bool details)
{
    const int columns = details ? int(DetailsColumns) : 1;
    if (columns == m_columns)
        return;
    if (columns > m_columns) {
        beginInsertColumns({}, m_columns, columns - 1);
        m_columns = columns;
        endInsertColumns();
    } else {
        beginRemoveColumns({}, columns, m_columns - 1);
        m_columns = columns;
        endRemoveColumns();
    }
}

void FolderListModel::setFolder(std::shared_ptr<shell::Folder> folder)
{
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_pending.clear();
    // The new folder fills in the order last asked for (a re-sort waiting is dropped).
    m_order = m_wantedOrder;
    m_fresh.clear();
    m_freshCount = 0;
    m_held.clear();
    ++m_generation;
    m_watch.reset();
    m_errorMessage.clear();
    m_longestNames.clear();

    clearRows();
    m_folder = std::move(folder);
    m_filling = bool(m_folder);
    m_hostPath.clear();
    if (!m_folder)
        return;
    if (auto path = shell::Namespace::instance().hostPath(m_folder->idList()))
        m_hostPath = *path;

    shell::Folder* source = m_folder.get();
    m_connections << connect(source, &shell::Folder::childrenAdded, this,
                             [this](const shell::ChildItems& items) {
                                 enqueue({Operation::Add, items, {}});
                             });
    m_connections << connect(source, &shell::Folder::childrenRemoved, this,
                             [this](const QList<QByteArray>& ids) {
                                 enqueue({Operation::Remove, {}, ids});
                             });
    m_connections << connect(source, &shell::Folder::childrenCleared, this, [this] {
        enqueue({Operation::Clear, {}, {}});
    });
    m_connections << connect(source, &shell::Folder::childRenamed, this,
                             [this](const QByteArray& oldId, const shell::ChildItem& item) {
                                 enqueue({Operation::Rename, {item}, {oldId}});
                             });
    m_connections << connect(source, &shell::Folder::childrenUpdated, this,
                             [this](const shell::ChildItems& items) {
                                 enqueue({Operation::Update, items, {}});
                             });
    m_connections << connect(source, &shell::Folder::delayChanged, this,
                             [this, source] { emit delayChanged(source->delayMessage()); });
    m_connections << connect(source, &shell::Folder::listed, this, [this] {
        enqueue({Operation::Listed, {}, {}});
    });
    m_connections << connect(source, &shell::Folder::listingFailed, this,
                             [this](const QString& message) {
                                 m_errorMessage = message;
                                 m_filling = false;
                                 emit listingFailed(message);
                             });
    m_connections << connect(source, &shell::Folder::watchUnavailable, this,
                             &FolderListModel::watchUnavailable);
    if (m_watching)
        m_watch = source->watch();

    if (!source->children().isEmpty())
        enqueue({Operation::Add, source->children(), {}});
    switch (source->state()) {
    case shell::Folder::State::Listed:
        enqueue({Operation::Listed, {}, {}});
        break;
    case shell::Folder::State::Listing:
        break;
    case shell::Folder::State::NotListed:
    case shell::Folder::State::Failed:
        source->populate();
        break;
    }
}

int FolderListModel::rowOf(QByteArrayView id) const
{
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].id() == id)
            return int(row);
    }
    return -1;
}

void FolderListModel::enqueue(Operation operation)
{
    if (operation.kind == Operation::Add && m_filter) {
        shell::ChildItems kept;
        kept.reserve(operation.items.size());
        for (const auto& item : std::as_const(operation.items)) {
            if (m_filter(item))
                kept.append(item);
        }
        operation.items = std::move(kept);
    }
    m_pending.push_back(std::move(operation));
    processQueue();
}

void FolderListModel::processQueue()
{
    while (!m_merging && !m_pending.empty()) {
        Operation operation = std::move(m_pending.front());
        m_pending.pop_front();
        if (operation.kind == Operation::Clear) {
            // The batches held for the end go with the rows they would have joined.
            m_fresh.clear();
            m_held.clear();
            m_freshCount = 0;
            clearRows();
            continue;
        }
        if (operation.kind != Operation::Add && (!m_held.isEmpty() || !m_fresh.isEmpty())) {
            // What comes after the held batches waits for them to be merged in.
            m_pending.push_front(std::move(operation));
            startHeldMerge();
            break;
        }
        switch (operation.kind) {
        case Operation::Add: {
            // Consecutive batches go to the worker together; it joins them, so that a
            // backlog of many batches costs the GUI thread nothing.
            QList<shell::ChildItems> batches;
            if (!operation.items.isEmpty())
                batches.append(std::move(operation.items));
            while (!m_pending.empty() && m_pending.front().kind == Operation::Add) {
                if (!m_pending.front().items.isEmpty())
                    batches.append(std::move(m_pending.front().items));
                m_pending.pop_front();
            }
            if (batches.isEmpty())
                break;
            if (m_filling && m_rows.size() >= HoldFrom)
                holdBatches(std::move(batches));
            else
                startMerge(std::move(batches));
            break;
        }
        case Operation::Remove:
            applyRemove(operation.ids);
            break;
        case Operation::Update:
            applyUpdate(operation.items);
            break;
        case Operation::Rename:
            applyRenameNow(operation.ids.first(), operation.items.first());
            break;
        case Operation::Listed:
            m_filling = false;
            emit filled();
            break;
        case Operation::Resort:
            startResort(operation.order);
            break;
        case Operation::RefreshDetails:
            startDetailsRefresh();
            break;
        case Operation::Clear:
            break;
        }
    }
}

namespace {

shell::ChildItems joined(QList<shell::ChildItems> batches)
{
    shell::ChildItems batch = std::move(batches.first());
    if (batches.size() > 1) {
        qsizetype total = 0;
        for (const auto& part : std::as_const(batches))
            total += part.size();
        batch.reserve(total);
        for (qsizetype i = 1; i < batches.size(); ++i)
            batch.append(std::move(batches[i]));
    }
    return batch;
}

// Takes the results of held tasks, in their order (waiting for those still running).
QList<shell::ChildItems> takeRuns(QList<QFuture<shell::ChildItems>> tasks)
{
    QList<shell::ChildItems> runs;
    runs.reserve(tasks.size());
    for (auto& task : tasks)
        runs.append(task.takeResult());
    return runs;
}

} // namespace

void FolderListModel::holdBatches(QList<shell::ChildItems> batches)
{
    // Each held batch is sorted on a worker as it comes, so that the end finds it sorted.
    // The tasks see their own copies only; a model gone before they end drops their results.
    for (const auto& batch : std::as_const(batches))
        m_freshCount += batch.size();
    m_fresh.append(QtConcurrent::run(shell::PoolWork::pool(),
                                     [batches = std::move(batches), fill = fillOrder()]() mutable {
                                         shell::ChildItems run = joined(std::move(batches));
                                         fill.readDetails(run);
                                         if (fill.order)
                                             sortRows(run, *fill.order);
                                         return run;
                                     }));
    if (m_freshCount >= HeldRunMinimum)
        joinHeldRuns();
}

void FolderListModel::joinHeldRuns()
{
    m_freshCount = 0;
    m_held.append(QtConcurrent::run(shell::PoolWork::pool(), [fresh = std::exchange(m_fresh, {}),
                                                              fill = fillOrder()]() mutable {
        QList<shell::ChildItems> runs = takeRuns(std::move(fresh));
        if (!fill.order)
            return joined(std::move(runs));
        // In parts, as the end's merge: the end may be waiting for it.
        return MergedRows::merge({}, std::move(runs), *fill.order).rows;
    }));
}

void FolderListModel::startHeldMerge()
{
    m_merging = true;
    m_mergeGeneration = m_generation;
    QList<QFuture<shell::ChildItems>> held = std::exchange(m_held, {});
    held.append(std::exchange(m_fresh, {}));
    m_freshCount = 0;
    m_heldWatcher.setFuture(
        QtConcurrent::run(shell::PoolWork::pool(), [existing = m_rows, held = std::move(held),
                                                    fill = fillOrder()]() mutable {
            QList<shell::ChildItems> runs = takeRuns(std::move(held));
            if (fill.order) {
                MergedRows merged = MergedRows::merge(existing, std::move(runs), *fill.order);
                existing = {};
                return merged;
            }
            // In arrival order: the old rows stay where they are, the new ones follow.
            SortedBatch batch = SortedBatch::prepare(existing, joined(std::move(runs)), nullptr);
            MergedRows merged;
            merged.oldRows.resize(existing.size());
            std::iota(merged.oldRows.begin(), merged.oldRows.end(), qsizetype(0));
            merged.longest = std::move(batch.longest);
            merged.rows = std::move(existing);
            merged.rows.append(std::move(batch.items));
            return merged;
        }));
}

void FolderListModel::setOrder(const RowOrder& order)
{
    if (order == m_wantedOrder)
        return;
    m_wantedOrder = order;
    Operation resort{Operation::Resort, {}, {}};
    resort.order = order;
    m_pending.push_back(std::move(resort));
    processQueue();
}

void FolderListModel::startResort(const RowOrder& order)
{
    m_order = order;
    if (!m_sorted || m_rows.isEmpty()) {
        emit orderApplied();
        return;
    }
    m_resorting = true;
    m_merging = true;
    m_mergeGeneration = m_generation;
    m_heldWatcher.setFuture(
        QtConcurrent::run(shell::PoolWork::pool(), [rows = m_rows, fill = fillOrder()]() mutable {
            fill.readDetails(rows);
            MergedRows merged = MergedRows::resorted(rows, *fill.order);
            rows = {};
            return merged;
        }));
}

void FolderListModel::refreshDetails()
{
    if (m_hostPath.isEmpty())
        return;
    m_pending.push_back({Operation::RefreshDetails, {}, {}});
    processQueue();
}

void FolderListModel::startDetailsRefresh()
{
    if (m_rows.isEmpty())
        return;
    m_merging = true;
    m_mergeGeneration = m_generation;
    m_refreshWatcher.setFuture(
        QtConcurrent::run(shell::PoolWork::pool(), [rows = m_rows, path = m_hostPath] {
            return shell::DetailsReader(path).changed(rows);
        }));
}

void FolderListModel::readDetails(int first, int last)
{
    if (m_hostPath.isEmpty() || first < 0 || last < first || last >= m_rows.size())
        return;
    // Read through at(): a worker may hold the list, and a write access would copy it whole.
    bool lacking = false;
    for (int row = first; row <= last && !lacking; ++row)
        lacking = !m_rows.at(row).hasDetails();
    if (!lacking)
        return;
    if (m_detailsWatcher.isRunning()) {
        // The latest rows asked for are read once the read under way is done.
        m_detailsFirst = first;
        m_detailsLast = last;
        return;
    }
    m_detailsFirst = m_detailsLast = -1;
    m_detailsGeneration = m_generation;
    // The details are filled into the children's shared blocks, which the rows hold too.
    m_detailsWatcher.setFuture(QtConcurrent::run(
        shell::PoolWork::pool(), [rows = m_rows.mid(first, last - first + 1), path = m_hostPath] {
            shell::DetailsReader(path).fill(rows);
        }));
    m_detailsAsked = {first, last};
}

void FolderListModel::detailsRead()
{
    if (m_detailsGeneration == m_generation && !m_rows.isEmpty()) {
        const int last = int(m_rows.size()) - 1;
        const int first = std::min(m_detailsAsked.first, last);
        emit dataChanged(index(first), index(std::min(m_detailsAsked.second, last), m_columns - 1));
    }
    if (m_detailsFirst >= 0)
        readDetails(m_detailsFirst, m_detailsLast);
}

void FolderListModel::startMerge(QList<shell::ChildItems> batches)
{
    m_merging = true;
    m_mergeGeneration = m_generation;
    // The worker gets its own copies (implicitly shared) and never this model. It lets go of
    // the list before it reports, so that the GUI thread's next change does not copy it.
    m_mergeWatcher.setFuture(
        QtConcurrent::run(shell::PoolWork::pool(), [existing = m_rows, batches = std::move(batches),
                                                    fill = fillOrder()]() mutable {
            shell::ChildItems batch = joined(std::move(batches));
            batches = {};
            fill.readDetails(batch);
            SortedBatch prepared = SortedBatch::prepare(existing, std::move(batch), fill.sorted());
            if (fill.order && existing.size() >= WholeMergeFrom) {
                QList<qsizetype> places(prepared.items.size());
                for (qsizetype i = 0; i < places.size(); ++i)
                    places[i] = prepared.newRowOfNew(i);
                if (!insertsAsRuns(places, existing.size())) {
                    MergedRows merged =
                        MergedRows::merge(existing, {std::move(prepared.items)}, *fill.order);
                    existing = {};
                    return Merge(std::move(merged));
                }
            }
            existing = {};
            return Merge(std::move(prepared));
        }));
}

void FolderListModel::mergeFinished()
{
    m_merging = false;
    Merge merge;
    try {
        merge = m_mergeWatcher.future().takeResult();
    } catch (...) {
        failMerge(std::current_exception());
        return;
    }
    if (auto* merged = std::get_if<MergedRows>(&merge)) {
        takeMerged(std::move(*merged));
    } else if (m_mergeGeneration == m_generation) {
        applyBatch(std::get<SortedBatch>(std::move(merge)));
    }
    processQueue();
}

void FolderListModel::heldMergeFinished()
{
    m_merging = false;
    MergedRows merged;
    try {
        merged = m_heldWatcher.future().takeResult();
    } catch (...) {
        m_resorting = false;
        failMerge(std::current_exception());
        return;
    }
    takeMerged(std::move(merged));
    if (std::exchange(m_resorting, false))
        emit orderApplied();
    processQueue();
}

void FolderListModel::clearRows()
{
    if (m_rows.isEmpty())
        return;
    // Let go of on a worker: a million rows would hold the GUI thread.
    beginRemoveRows({}, 0, int(m_rows.size()) - 1);
    shell::releaseChildren(std::move(m_rows));
    endRemoveRows();
}

void FolderListModel::failMerge(std::exception_ptr failure)
{
    // A task's exception comes wrapped (Qt Concurrent keeps what is not a QException so),
    // a held run's twice.
    QString why;
    for (;;) {
        try {
            std::rethrow_exception(failure);
        } catch (const QUnhandledException& wrapped) {
            if (!wrapped.exception())
                break;
            failure = wrapped.exception();
            continue;
        } catch (const std::bad_alloc&) {
        } catch (const std::exception& error) {
            why = QString::fromLocal8Bit(error.what());
        } catch (...) {
        }
        break;
    }
    // The rows shown no longer follow the folder: the model fails as the listing would.
    m_pending.clear();
    m_fresh.clear();
    m_freshCount = 0;
    m_held.clear();
    ++m_generation;
    clearRows();
    m_filling = false;
    const QString name = m_folder ? m_folder->parsingName() : QString();
    m_errorMessage = why.isEmpty() ? shell::ShellError::noMemoryToList(name).message()
                                   : QStringLiteral("Cannot show \"%1\": %2").arg(name, why);
    emit listingFailed(m_errorMessage);
}

void FolderListModel::takeMerged(MergedRows merged)
{
    // A whole list made for a folder the model has left is let go off this thread.
    if (m_mergeGeneration == m_generation)
        applyMerged(std::move(merged));
    else
        shell::releaseChildren(std::move(merged.rows));
}

void FolderListModel::noteLongestNames(const shell::ChildItems& items)
{
    constexpr qsizetype kept = 8;
    for (const shell::ChildItem& item : items) {
        const qsizetype length = item.name().size();
        if (m_longestNames.size() == kept && length <= m_longestNames.last().size())
            continue;
        auto at = std::find_if(m_longestNames.begin(), m_longestNames.end(),
                               [length](const QString& name) { return name.size() < length; });
        m_longestNames.insert(at, item.name().toString());
        if (m_longestNames.size() > kept)
            m_longestNames.removeLast();
    }
}

void FolderListModel::applyBatch(SortedBatch batch)
{
    const qsizetype added = batch.items.size();
    if (added == 0)
        return;
    noteLongestNames(batch.longest);
    const qsizetype oldCount = m_rows.size();
    QList<qsizetype> places(added);
    for (qsizetype i = 0; i < added; ++i)
        places[i] = batch.before.isEmpty() ? oldCount + i : batch.newRowOfNew(i);
    insertSorted(
        {}, oldCount, places,
        [&](qsizetype row, qsizetype first, qsizetype end) {
            // The whole batch after the rows is taken or appended, never QList::reserve'd:
            // that copies every item into a new block while the old one lives.
            if (first == 0 && end == added && row == oldCount) {
                if (m_rows.isEmpty())
                    m_rows = std::move(batch.items);
                else
                    m_rows.append(std::move(batch.items));
                return;
            }
            m_rows.insert(row, end - first, shell::ChildItem());
            for (qsizetype k = first; k < end; ++k)
                m_rows[row + (k - first)] = std::move(batch.items[k]);
        },
        [&] { m_rows.append(std::move(batch.items)); },
        [&] {
            // The new rows are moved back out into the batch's own storage for the merge, so
            // the list is never held twice.
            std::move(m_rows.begin() + oldCount, m_rows.end(), batch.items.begin());
            batch.mergeInto(m_rows, oldCount);
        });
}

void FolderListModel::applyMerged(MergedRows merged)
{
    const qsizetype oldCount = m_rows.size();
    const qsizetype added = merged.rows.size() - oldCount;
    noteLongestNames(merged.longest);
    // The old rows keep their places when each is still at its row (they only grow).
    // (A new order may keep the last row where it was and move others.)
    const bool kept = oldCount == 0 || (merged.oldRows.last() == oldCount - 1 && !merged.reordered);
    if (added > 0 && kept) {
        beginInsertRows({}, int(oldCount), int(oldCount + added - 1));
        std::swap(m_rows, merged.rows);
        endInsertRows();
    } else if (!kept) {
        // New rows, a new order or both: one layout change.
        changeLayout(
            {}, [&](qsizetype row) { return merged.oldRows[row]; },
            [&] { std::swap(m_rows, merged.rows); });
    }
    // The old list, or the new one that brought nothing: their items live on in m_rows.
    shell::releaseChildren(std::move(merged.rows));
}

void FolderListModel::applyRemove(const QList<QByteArray>& ids)
{
    QSet<QByteArrayView> gone;
    gone.reserve(ids.size());
    for (const QByteArray& id : ids)
        gone.insert(id);
    removeRuns(
        {}, m_rows.size(), [&](qsizetype row) { return gone.contains(m_rows[row].id()); },
        [&](qsizetype first, qsizetype last) { m_rows.remove(first, last - first + 1); });
}

void FolderListModel::applyUpdate(const shell::ChildItems& items)
{
    // The keys point into `items`.
    QHash<QByteArrayView, const shell::ChildItem*> updates;
    for (const auto& item : items)
        updates.insert(item.id(), &item);
    QList<QByteArray> dropped;
    shell::ChildItems moved;
    shell::ChildItems added;
    int first = -1;
    int last = -1;
    QSet<QByteArrayView> seen;
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        const auto found = updates.constFind(m_rows[row].id());
        if (found == updates.cend())
            continue;
        const shell::ChildItem& update = **found;
        seen.insert(update.id());
        // The same file: what is known of it stays known.
        if (m_rows[row].hasDetails() && !update.hasDetails())
            update.fillDetails(m_rows[row].details());
        if (m_filter && !m_filter(update)) {
            dropped.append(update.id().toByteArray());
        } else if (update.name() != m_rows[row].name() || !fitsAt(row, update)) {
            moved.append(update);
        } else {
            m_rows[row] = update;
            first = first < 0 ? int(row) : first;
            last = int(row);
        }
    }
    if (first >= 0)
        emit dataChanged(index(first), index(last, m_columns - 1));
    if (!dropped.isEmpty())
        applyRemove(dropped);
    for (const auto& item : std::as_const(moved))
        moveRow(rowOf(item.id()), item);
    // An item that did not pass the filter before may pass it now.
    for (const auto& item : items) {
        if (!seen.contains(item.id()) && (!m_filter || m_filter(item)))
            added.append(item);
    }
    if (!added.isEmpty()) {
        m_pending.push_front({Operation::Add, added, {}});
    }
}

bool FolderListModel::fitsAt(qsizetype row, const shell::ChildItem& item) const
{
    return !m_sorted || ((row == 0 || !m_order(item, m_rows[row - 1])) &&
                         (row + 1 == m_rows.size() || !m_order(m_rows[row + 1], item)));
}

void FolderListModel::moveRow(int from, shell::ChildItem item)
{
    if (from < 0)
        return;
    noteLongestNames({item});
    qsizetype to = from;
    if (m_sorted) {
        // The place among the other rows, as if the row were not there.
        auto begin = m_rows.cbegin();
        auto end = m_rows.cend();
        auto lower = std::lower_bound(begin, begin + from, item, m_order);
        if (lower != begin + from) {
            to = lower - begin;
        } else {
            auto upper = std::lower_bound(begin + from + 1, end, item, m_order);
            to = (upper - begin) - 1;
        }
    }
    if (to != from) {
        // beginMoveRows counts the destination before the row is taken out.
        beginMoveRows({}, from, from, {}, int(to > from ? to + 1 : to));
        m_rows.move(from, to);
        m_rows[to] = std::move(item);
        endMoveRows();
    } else {
        m_rows[from] = std::move(item);
        emit dataChanged(index(from), index(from, m_columns - 1));
    }
}

void FolderListModel::applyRenameNow(const QByteArray& oldId, const shell::ChildItem& renamed)
{
    const bool passes = !m_filter || m_filter(renamed);
    const int from = rowOf(oldId);
    // A row under the new name: the rename was shown before the host told it, or (the old
    // row still there) the item was renamed over another one, which goes.
    const int shown = renamed.id() == oldId ? from : rowOf(renamed.id());
    if (from >= 0 && shown >= 0 && shown != from) {
        applyRemove({renamed.id().toByteArray()});
        moveRow(rowOf(oldId), renamed);
    } else if (!passes) {
        applyRemove({oldId, renamed.id().toByteArray()});
    } else if (from >= 0 || shown >= 0) {
        moveRow(from >= 0 ? from : shown, renamed);
    } else {
        // It did not pass the filter under its old name.
        m_pending.push_front({Operation::Add, {renamed}, {}});
    }
}

void FolderListModel::applyRename(const QByteArray& oldId, const shell::ChildItem& renamed)
{
    // Keep the order of changes: a rename after a pending batch waits for it.
    enqueue({Operation::Rename, {renamed}, {oldId}});
}

QModelIndex FolderListModel::index(int row, int column, const QModelIndex& parent) const
{
    return row >= 0 && row < m_rows.size() && column >= 0 && column < m_columns && !parent.isValid()
               ? createIndex(row, column)
               : QModelIndex();
}

int FolderListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int FolderListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant FolderListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns)
        return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
        case NameColumn:
            return tr("Name");
        case SizeColumn:
            return tr("Size");
        case TypeColumn:
            return tr("Type");
        case DateColumn:
            return tr("Date Modified");
        }
    }
    if (role == Qt::TextAlignmentRole)
        return int((section == SizeColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

void FolderListModel::sort(int column, Qt::SortOrder order)
{
    if (column >= 0 && column < DetailsColumns)
        setOrder({RowOrder::Column(column), order, true});
}

bool FolderListModel::isDiskFolder(const QModelIndex& index)
{
    const auto attributes =
        shell::Attributes::fromInt(index.siblingAtColumn(NameColumn).data(AttributesRole).toUInt());
    return attributes.testFlag(shell::Attribute::Folder) &&
           attributes.testFlag(shell::Attribute::FileSystem);
}

QString FolderListModel::columnText(const shell::ChildItem& item, int column)
{
    const bool folder = item.attributes().testFlag(shell::Attribute::Folder);
    switch (column) {
    case SizeColumn:
        // A folder's own size says nothing to the user.
        return folder || !item.hasDetails() ? QString() : QLocale().formattedDataSize(item.size());
    case TypeColumn:
        return TypeNames::of(item);
    case DateColumn: {
        const qint64 modified = item.modified();
        if (modified == shell::ChildItem::unknownTime)
            return {};
        return QLocale().toString(QDateTime::fromMSecsSinceEpoch(modified).toLocalTime(),
                                  QLocale::ShortFormat);
    }
    default:
        return item.name().toString();
    }
}

QVariant FolderListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const shell::ChildItem& item = m_rows[index.row()];
    if (index.column() != NameColumn) {
        if (role == Qt::DisplayRole)
            return columnText(item, index.column());
        if (role == Qt::TextAlignmentRole && index.column() == SizeColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return item.name().toString();
    case Qt::AccessibleTextRole: // what the delegate draws, not the mapping's characters
        return VisibleName::of(shell::Utf16Name(item.name()).view());
    case Qt::DecorationRole:
        if (m_showIcons && m_folder)
            return IconCache::instance().icon(m_folder->iconName(item));
        return {};
    case IdRole:
        return item.id().toByteArray();
    case AttributesRole:
        return uint(item.attributes().toInt());
    default:
        return {};
    }
}

Qt::ItemFlags FolderListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = SortedRowsModel::flags(index);
    if (index.isValid() && m_editable && index.column() == NameColumn)
        flags |= Qt::ItemIsEditable;
    if (index.isValid())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList FolderListModel::mimeTypes() const
{
    return itemDragTypes();
}

QMimeData* FolderListModel::mimeData(const QModelIndexList& indexes) const
{
    return dragMimeData(indexes, [this](const QModelIndex& index) {
        return m_folder->idList().child(m_rows.at(index.row()).id().toByteArray());
    });
}

Qt::DropActions FolderListModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

bool FolderListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !m_editable)
        return false;
    const QString name = value.toString();
    if (name != m_rows[index.row()].name())
        emit renameRequested(index, name);
    return false;
}

} // namespace controls
