#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <algorithm>

namespace controls {

// What the models that keep a folder's children in name order share: how a batch of new
// rows and a set of gone rows are applied and told to the views, as Qt's model rules ask.
// The model keeps its rows its own way and is called back to change them. GUI thread only.
template <typename Base> class SortedRowsModel : public Base {
public:
    using Base::Base;

protected:
    // Inserts in a few places are told to the views as they are; past this many runs the
    // new rows are appended and then put in place by one layout change.
    static constexpr qsizetype maxInsertRuns = 16;

    // Whether insertSorted tells these places as inserts of runs, without walking the rows.
    static bool insertsAsRuns(const QList<qsizetype>& places, qsizetype oldCount)
    {
        if (places.isEmpty() || places.first() == oldCount)
            return true;
        qsizetype runs = 1;
        for (qsizetype i = 1; i < places.size() && runs <= maxInsertRuns; ++i)
            runs += places[i] != places[i - 1] + 1 ? 1 : 0;
        return runs <= maxInsertRuns;
    }

    // Puts new rows among the oldCount rows under parent: places[i] is the row the batch's
    // item i ends in, ascending. In a few runs, insertRun(row, first, end) puts the items
    // [first, end) at row, each run told as an insert. Otherwise appendAll() appends every
    // item in batch order, told as one insert, then reorder() puts all the rows in their
    // order within one layout change, in which the persistent indexes follow their rows.
    template <typename InsertRun, typename AppendAll, typename Reorder>
    void insertSorted(const QModelIndex& parent, qsizetype oldCount, const QList<qsizetype>& places,
                      InsertRun insertRun, AppendAll appendAll, Reorder reorder)
    {
        const qsizetype added = places.size();
        if (added == 0)
            return;
        if (insertsAsRuns(places, oldCount)) {
            for (qsizetype i = 0; i < added;) {
                qsizetype end = i + 1;
                while (end < added && places[end] == places[end - 1] + 1)
                    ++end;
                this->beginInsertRows(parent, int(places[i]), int(places[i] + (end - i) - 1));
                insertRun(places[i], i, end);
                this->endInsertRows();
                i = end;
            }
            return;
        }

        this->beginInsertRows(parent, int(oldCount), int(oldCount + added - 1));
        appendAll();
        this->endInsertRows();

        // An old row moves down by the new rows placed before it: those whose count of old
        // rows before them (places[i] - i) is at most its own row.
        QList<qsizetype> before(added);
        for (qsizetype i = 0; i < added; ++i)
            before[i] = places[i] - i;
        changeLayout(
            parent,
            [&](qsizetype row) {
                return row < oldCount
                           ? row + (std::upper_bound(before.cbegin(), before.cend(), row) -
                                    before.cbegin())
                           : places[row - oldCount];
            },
            reorder);
    }

    // Changes the rows under parent within one layout change, in which the persistent
    // indexes under parent follow their rows: change() makes the change, after which the
    // row that was `row` is newRow(row). Only the persistent indexes are walked, never the
    // rows, so a big list changes in the time it takes to swap it.
    template <typename NewRow, typename Change>
    void changeLayout(const QModelIndex& parent, NewRow newRow, Change change)
    {
        const QPersistentModelIndex persistentParent(parent);
        emit this->layoutAboutToBeChanged({persistentParent}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList from = this->persistentIndexList();
        QList<std::pair<int, int>> moved; // for the indexes under parent: new row, column
        moved.reserve(from.size());
        for (const QModelIndex& index : from)
            moved.append(
                {index.parent() == parent ? int(newRow(index.row())) : -1, index.column()});
        change();
        QModelIndexList to;
        to.reserve(from.size());
        for (qsizetype i = 0; i < from.size(); ++i)
            to.append(moved[i].first < 0 ? from[i]
                                         : this->index(moved[i].first, moved[i].second, parent));
        this->changePersistentIndexList(from, to);
        emit this->layoutChanged({persistentParent}, QAbstractItemModel::VerticalSortHint);
    }

    // Removes the rows under parent (count of them) for which gone(row) holds, from the end,
    // one run at a time so that earlier rows keep their numbers: removeRun(first, last)
    // takes the rows first..last out while the views are told.
    template <typename Gone, typename RemoveRun>
    void removeRuns(const QModelIndex& parent, qsizetype count, Gone gone, RemoveRun removeRun)
    {
        qsizetype row = count - 1;
        while (row >= 0) {
            if (!gone(row)) {
                --row;
                continue;
            }
            qsizetype first = row;
            while (first > 0 && gone(first - 1))
                --first;
            this->beginRemoveRows(parent, int(first), int(row));
            removeRun(first, row);
            this->endRemoveRows();
            row = first - 1;
        }
    }
};

} // namespace controls
