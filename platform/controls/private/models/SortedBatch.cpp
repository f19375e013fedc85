#include <models/SortedBatch.h>

#include <models/ParallelSort.h>

#include <QSet>
#include <algorithm>
#include <vector>

namespace controls {
namespace {

// Moves item `from` forward to `to` (to <= from) within the batch.
void keep(shell::ChildItems& batch, qsizetype from, qsizetype to)
{
    if (from != to)
        batch[to] = std::move(batch[from]);
}

} // namespace

void mergeRuns(shell::ChildItems& items, QList<qsizetype> bounds, const RowOrder& order)
{
    mergeSortedRuns(items.data(), std::move(bounds), order);
}

void sortRows(shell::ChildItems& items, const RowOrder& order)
{
    if (!order.needsDetails()) {
        parallelSort(items.data(), items.size(), order);
        return;
    }
    // A size or a time is looked up, under a lock: once per item, not per comparison.
    struct Keyed {
        RowOrder::Key key;
        shell::ChildItem item;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(items.size()));
    for (shell::ChildItem& item : items) {
        const RowOrder::Key key = order.keyOf(item);
        keyed.push_back({key, std::move(item)});
    }
    parallelSort(keyed.data(), items.size(), [&](const Keyed& a, const Keyed& b) {
        return a.key != b.key ? a.key < b.key : order(a.item, b.item);
    });
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i] = std::move(keyed[size_t(i)].item);
}

SortedBatch SortedBatch::prepare(const shell::ChildItems& existing, shell::ChildItems batch,
                                 const RowOrder* order)
{
    SortedBatch result;
    if (order) {
        sortRows(batch, *order);
        result = placed(existing, std::move(batch), *order);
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

SortedBatch SortedBatch::placed(const shell::ChildItems& existing, shell::ChildItems batch,
                                const RowOrder& itemLess)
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
        // does; children that sort equal may have other ids, so each of them is looked at.
        // A new item goes after the rows it ties with, as in a merge of runs.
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
