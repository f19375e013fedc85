/*
 * Builds a merged list beside the existing one and notes the row each new item lands on, so old
 * row numbers can later be translated by binary search, without looking at the items. A sorted
 * merge orders the batch by name, on the thread pool when it is large, then walks both lists once;
 * an unsorted merge appends. The sorted walk relies on the existing list already being in itemLess
 * order.
 */
#include "SortedMerge.h"

#include "NameOrder.h"

#include <QSet>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>

namespace controls {
namespace {

bool itemLess(const shell::ChildItem& a, const shell::ChildItem& b)
{
    return nameLess(a.name, b.name);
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
    // Neighbouring chunks share a bound, and multiplying before dividing spreads the remainder:
    // 20003 items in 4 chunks give 0, 5000, 10001, 15002, 20003.
    QList<qsizetype> bounds;
    for (qsizetype i = 0; i <= chunks; ++i)
        bounds.append(count * i / chunks);
    QList<std::pair<qsizetype, qsizetype>> runs;
    for (qsizetype i = 0; i < chunks; ++i)
        runs.append({bounds[i], bounds[i + 1]});
    // Calling data() detaches the list here, once, before the pool starts. The threads then work
    // through the raw pointer on ranges that do not overlap.
    auto* data = items.data();
    QtConcurrent::blockingMap(runs, [data](const std::pair<qsizetype, qsizetype>& run) {
        std::sort(data + run.first, data + run.second, itemLess);
    });
    // Each round halves the number of runs, rounding up: 5 become 3, then 2, then 1.
    while (runs.size() > 1) {
        QList<std::pair<qsizetype, qsizetype>> pairs;
        QList<std::pair<qsizetype, qsizetype>> merged;
        for (qsizetype i = 0; i + 1 < runs.size(); i += 2) {
            // A pair is the start and middle of a merge, not its end: runs [0, 5000) and [5000,
            // 10001) give {0, 5000}, with 10001 going into ends.
            pairs.append({runs[i].first, runs[i + 1].first});
            merged.append({runs[i].first, runs[i + 1].second});
        }
        // A last run without a neighbour passes unchanged to the next round.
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

SortedMerge SortedMerge::merge(const shell::ChildItems& existing, shell::ChildItems batch,
                               bool sorted)
{
    SortedMerge result;
    if (!sorted) {
        QSet<QByteArray> known;
        known.reserve(existing.size());
        for (const auto& item : existing)
            known.insert(item.id);
        result.rows = existing;
        result.rows.reserve(existing.size() + batch.size());
        for (auto& item : batch) {
            if (known.contains(item.id))
                continue;
            // Recording the id here also drops a repeat later in the same batch.
            known.insert(item.id);
            result.inserted.append(result.rows.size());
            result.rows.append(std::move(item));
        }
        return result;
    }

    sortByName(batch);
    result.rows.reserve(existing.size() + batch.size());
    result.inserted.reserve(batch.size());
    auto left = existing.cbegin();
    auto right = batch.begin();
    while (left != existing.cend() || right != batch.end()) {
        // With old a, c and a batch of b and the same c, a is taken, b is inserted at row 1, the
        // batch's c is skipped and the old c follows, so inserted is [1].
        if (right == batch.end() || (left != existing.cend() && !itemLess(*right, *left))) {
            // An item that is already there sorts equal to its copy and comes first.
            if (right != batch.end() && right->id == left->id) {
                ++right;
                continue;
            }
            result.rows.append(*left++);
        } else {
            if (!result.rows.isEmpty() && result.rows.last().id == right->id) {
                ++right; // the batch named it twice
                continue;
            }
            result.inserted.append(result.rows.size());
            result.rows.append(std::move(*right++));
        }
    }
    return result;
}

qsizetype SortedMerge::newRow(qsizetype oldRow) const
{
    // inserted[k] - k is non-decreasing: the number of new rows before the old row is the
    // number of k with inserted[k] - k <= oldRow.
    qsizetype low = 0;
    qsizetype high = inserted.size();
    while (low < high) {
        const qsizetype mid = (low + high) / 2;
        if (inserted[mid] - mid <= oldRow)
            low = mid + 1;
        else
            high = mid;
    }
    // With inserted [1, 4] the differences are 1 and 3, so old row 0 stays, old row 1 becomes 2
    // and old row 3 becomes 5.
    return oldRow + low;
}

} // namespace controls
