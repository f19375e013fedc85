#pragma once

#include <models/RowOrder.h>

#include <shell/ChildItem.h>

#include <QList>

namespace controls {

// A batch of children made ready, on a worker, to be merged into a list kept in an order,
// so that the GUI thread only moves items: the batch sorted, without the items the list
// holds already, and for each of its items the number of the list's items that go before it.
struct SortedBatch {
    shell::ChildItems items;
    QList<qsizetype> before; // non-decreasing; empty for an unsorted list (all go last)
    // The items with the longest names, longest first, up to eight (a view whose items share
    // one size makes it fit them): found here so that the GUI thread never walks the batch.
    shell::ChildItems longest;

    // `existing` is in `order` (nullptr: unsorted, the batch goes last); it is only read.
    static SortedBatch prepare(const shell::ChildItems& existing, shell::ChildItems batch,
                               const RowOrder* order);
    // Where an old row ends up once the batch is merged in.
    qsizetype newRowOfOld(qsizetype oldRow) const;
    // Where the batch's item `i` ends up.
    qsizetype newRowOfNew(qsizetype i) const { return before.isEmpty() ? -1 : before[i] + i; }

    // Merges into `rows`, whose first `oldCount` items are the old list and whose last
    // items.size() items are the batch's (copies), by moving items only.
    void mergeInto(shell::ChildItems& rows, qsizetype oldCount);

private:
    void findLongest();
    // Without the items `existing` holds or the batch names twice; `before` for a sorted batch.
    static SortedBatch unsorted(const shell::ChildItems& existing, shell::ChildItems batch);
    static SortedBatch placed(const shell::ChildItems& existing, shell::ChildItems batch,
                              const RowOrder& order);
};

// Keeps `item` among the up to eight longest names of `longest`, longest first.
void keepLongest(shell::ChildItems& longest, const shell::ChildItem& item);

// Sorts children in `order`, on several threads when there are many.
void sortRows(shell::ChildItems& items, const RowOrder& order);
// Merges the neighbouring runs of items in `order` (run i is [bounds[i], bounds[i + 1]))
// into one, on several threads.
void mergeRuns(shell::ChildItems& items, QList<qsizetype> bounds, const RowOrder& order);

} // namespace controls
