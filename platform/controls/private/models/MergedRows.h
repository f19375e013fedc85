#pragma once

#include <models/RowOrder.h>

#include <shell/ChildItem.h>

#include <QList>

namespace controls {

// A list of rows in an order and runs of new children, each run in that order, merged on
// workers into the rows' next list, so that the GUI thread only swaps it in: the new items
// placed among the old rows, without the items the rows hold already or the runs name twice
// (the same id), and where each old row ends up.
struct MergedRows {
    shell::ChildItems rows;
    QList<qsizetype> oldRows; // for each old row, its row in `rows`
    bool reordered = false;   // some old row is not where it was (resorted)
    // The new items with the longest names, longest first, up to eight.
    shell::ChildItems longest;

    // `existing` is in `order` and only read; the runs' items are moved. The output is
    // cut into about `parts` pieces at items found in the runs, each merged on its own thread
    // (0: as many as the machine has threads, fewer for a short list).
    static MergedRows merge(const shell::ChildItems& existing, QList<shell::ChildItems> runs,
                            const RowOrder& order, qsizetype parts = 0);
    // The same rows in another order, sorted on several threads (no new items).
    static MergedRows resorted(const shell::ChildItems& existing, const RowOrder& order);
};

} // namespace controls
