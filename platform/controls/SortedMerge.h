#pragma once

#include <ShellTypes.h>

#include <QList>

namespace controls {

// Merging a batch of children into a list kept in name order. Pure functions on plain
// values, run on a worker so that the GUI thread only swaps the result in.
struct SortedMerge {
    shell::ChildItems rows;    // the merged list
    QList<qsizetype> inserted; // the rows of the batch's items in `rows`, ascending

    // Sorts `batch` by name (when `sorted`) and merges it into `existing`, which is in that
    // order already; items whose id `existing` holds are left out. Unsorted lists append.
    static SortedMerge merge(const shell::ChildItems& existing, shell::ChildItems batch,
                             bool sorted);

    // Where an old row ends up after the merge.
    qsizetype newRow(qsizetype oldRow) const;
};

// Sorts children by name, on several threads when there are many.
void sortByName(shell::ChildItems& items);

} // namespace controls
