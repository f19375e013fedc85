#include <models/SortedBatch.h>

#include <models/NameOrder.h>

#include <QSet>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <array>

namespace controls {
namespace {

bool itemLess(const shell::ChildItem& a, const shell::ChildItem& b)
{
    return nameLess(a.name(), b.name());
}

// Moves item `from` forward to `to` (to <= from) within the batch.
void keep(shell::ChildItems& batch, qsizetype from, qsizetype to)
{
    if (from != to)
        batch[to] = std::move(batch[from]);
}

// Below this many items a single thread sorts faster than splitting the work.
constexpr qsizetype ParallelSortMinimum = 20000;

} // namespace

void mergeRuns(shell::ChildItems& items, QList<qsizetype> bounds)
{
    // Neighbouring runs are merged in pairs, the pairs of one round on the pool, until one
    // run is left.
    auto* data = items.data();
    while (bounds.size() > 2) {
        QList<std::array<qsizetype, 3>> pairs; // first, middle, last
        QList<qsizetype> merged;
        for (qsizetype i = 0; i + 1 < bounds.size(); i += 2) {
            merged.append(bounds[i]);
            if (i + 2 < bounds.size())
                pairs.append({bounds[i], bounds[i + 1], bounds[i + 2]});
        }
        merged.append(bounds.last());
        QtConcurrent::blockingMap(pairs, [data](const std::array<qsizetype, 3>& pair) {
            std::inplace_merge(data + pair[0], data + pair[1], data + pair[2], itemLess);
        });
        bounds = merged;
    }
}

void sortByName(shell::ChildItems& items)
{
    const qsizetype count = items.size();
    if (count < ParallelSortMinimum) {
        std::sort(items.begin(), items.end(), itemLess);
        return;
    }
    // Sort chunks on the pool, then merge them.
    const qsizetype chunks = std::clamp<qsizetype>(QThread::idealThreadCount(), 2, 16);
    QList<qsizetype> bounds;
    for (qsizetype i = 0; i <= chunks; ++i)
        bounds.append(count * i / chunks);
    QList<std::pair<qsizetype, qsizetype>> runs;
    for (qsizetype i = 0; i < chunks; ++i)
        runs.append({bounds[i], bounds[i + 1]});
    auto* data = items.data();
    QtConcurrent::blockingMap(runs, [data](const std::pair<qsizetype, qsizetype>& run) {
        std::sort(data + run.first, data + run.second, itemLess);
    });
    mergeRuns(items, bounds);
}

SortedBatch SortedBatch::prepare(const shell::ChildItems& existing, shell::ChildItems batch,
                                 bool sorted)
{
    SortedBatch result;
    if (sorted) {
        sortByName(batch);
        result = placed(existing, std::move(batch));
    } else {
        result = unsorted(existing, std::move(batch));
    }
    result.findLongest();
    return result;
}

void keepLongest(shell::ChildItems& longest, const shell::ChildItem& item)
{
    constexpr qsizetype kept = 8;
    const qsizetype length = item.name().size();
    if (longest.size() == kept && length <= longest.last().name().size())
        return;
    auto at = std::find_if(longest.begin(), longest.end(),
                           [length](const auto& other) { return other.name().size() < length; });
    longest.insert(at, item);
    if (longest.size() > kept)
        longest.removeLast();
}

void SortedBatch::findLongest()
{
    longest.clear();
    for (const shell::ChildItem& item : std::as_const(items))
        keepLongest(longest, item);
}

SortedBatch SortedBatch::unsorted(const shell::ChildItems& existing, shell::ChildItems batch)
{
    // The kept items are moved forward within the batch's own storage, which then becomes
    // the result: a batch is never held twice.
    SortedBatch result;
    qsizetype kept = 0;
    QSet<QByteArrayView> known; // its keys point into `existing` and the batch
    known.reserve(existing.size() + batch.size());
    for (const auto& item : existing)
        known.insert(item.id());
    for (qsizetype i = 0; i < batch.size(); ++i) {
        if (!known.contains(batch[i].id())) {
            known.insert(batch[i].id());
            keep(batch, i, kept++);
        }
    }
    batch.resize(kept);
    result.items = std::move(batch);
    return result;
}

SortedBatch SortedBatch::placed(const shell::ChildItems& existing, shell::ChildItems batch)
{
    SortedBatch result;
    qsizetype kept = 0;
    result.before.reserve(batch.size());
    qsizetype old = 0;
    for (qsizetype i = 0; i < batch.size(); ++i) {
        const shell::ChildItem& item = batch[i];
        while (old < existing.size() && itemLess(existing[old], item))
            ++old;
        // An item the list holds already sorts equal to it, as one the batch names twice
        // does; children of one name may have other ids, so each of that name is looked at.
        // A new item goes after the rows of its name, as in a merge of runs.
        qsizetype after = old;
        bool held = false;
        for (; after < existing.size() && !itemLess(item, existing[after]); ++after)
            held = held || existing[after].id() == item.id();
        for (qsizetype k = kept - 1; !held && k >= 0 && !itemLess(batch[k], item); --k)
            held = batch[k].id() == item.id();
        if (held)
            continue;
        keep(batch, i, kept++);
        result.before.append(after);
    }
    batch.resize(kept);
    result.items = std::move(batch);
    return result;
}

qsizetype SortedBatch::newRowOfOld(qsizetype oldRow) const
{
    // The batch's items that go before an old row are those with before[i] <= oldRow.
    return oldRow + (std::upper_bound(before.cbegin(), before.cend(), oldRow) - before.cbegin());
}

void SortedBatch::mergeInto(shell::ChildItems& rows, qsizetype oldCount)
{
    // From the back: each slot takes the last old item or the last batch item, whichever
    // goes there, so every item moves once and nothing is compared again.
    qsizetype slot = rows.size();
    qsizetype old = oldCount;
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const qsizetype target = before[i] + i;
        while (--slot > target)
            rows[slot] = std::move(rows[--old]);
        rows[slot] = std::move(items[i]);
    }
}

} // namespace controls
