#include "SortedBatch.h"

#include "NameOrder.h"

#include <QSet>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>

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

void sortByName(shell::ChildItems& items)
{
    const qsizetype count = items.size();
    if (count < ParallelSortMinimum) {
        std::sort(items.begin(), items.end(), itemLess);
        return;
    }
    // Sort chunks on the pool, then merge pairs of neighbours until one run is left.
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
    while (runs.size() > 1) {
        QList<std::pair<qsizetype, qsizetype>> pairs;
        QList<std::pair<qsizetype, qsizetype>> merged;
        for (qsizetype i = 0; i + 1 < runs.size(); i += 2) {
            pairs.append({runs[i].first, runs[i + 1].first});
            merged.append({runs[i].first, runs[i + 1].second});
        }
        if (runs.size() % 2 == 1)
            merged.append(runs.last());
        QList<qsizetype> ends;
        for (qsizetype i = 0; i + 1 < runs.size(); i += 2)
            ends.append(runs[i + 1].second);
        QList<qsizetype> which;
        for (qsizetype i = 0; i < pairs.size(); ++i)
            which.append(i);
        QtConcurrent::blockingMap(which, [&](qsizetype i) {
            std::inplace_merge(data + pairs[i].first, data + pairs[i].second, data + ends[i],
                               itemLess);
        });
        runs = merged;
    }
}

SortedBatch SortedBatch::prepare(const shell::ChildItems& existing, shell::ChildItems batch,
                                 bool sorted)
{
    // The kept items are moved forward within the batch's own storage, which then becomes
    // the result: a batch is never held twice.
    SortedBatch result;
    qsizetype kept = 0;
    if (!sorted) {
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
    } else {
        sortByName(batch);
        result.before.reserve(batch.size());
        qsizetype old = 0;
        for (qsizetype i = 0; i < batch.size(); ++i) {
            const shell::ChildItem& item = batch[i];
            while (old < existing.size() && itemLess(existing[old], item))
                ++old;
            // An item the list holds already sorts equal to it; one the batch names twice too.
            if (old < existing.size() && existing[old].id() == item.id())
                continue;
            if (kept > 0 && batch[kept - 1].id() == item.id())
                continue;
            keep(batch, i, kept++);
            result.before.append(old);
        }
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
