#pragma once

#include <shell/PoolWork.h>

#include <QList>
#include <QThread>
#include <algorithm>
#include <array>
#include <atomic>
#include <functional>

namespace controls {

// Calls each(item) for every item of items, here and on idle threads of the pool.
template <typename Item, typename Each> void forEachInParallel(const QList<Item>& items, Each each)
{
    std::atomic<qsizetype> next{0};
    const std::function<void()> take = [&] {
        for (qsizetype i; (i = next.fetch_add(1, std::memory_order_relaxed)) < items.size();)
            each(items[i]);
    };
    shell::PoolWork::share(int(items.size()) - 1, take);
}

// Merges the neighbouring sorted runs of data (run i is [bounds[i], bounds[i + 1])) into
// one: the pairs of one round on the pool, until one run is left.
template <typename T, typename Less>
void mergeSortedRuns(T* data, QList<qsizetype> bounds, const Less& less)
{
    while (bounds.size() > 2) {
        QList<std::array<qsizetype, 3>> pairs; // first, middle, last
        QList<qsizetype> merged;
        for (qsizetype i = 0; i + 1 < bounds.size(); i += 2) {
            merged.append(bounds[i]);
            if (i + 2 < bounds.size())
                pairs.append({bounds[i], bounds[i + 1], bounds[i + 2]});
        }
        merged.append(bounds.last());
        forEachInParallel(pairs, [data, &less](const std::array<qsizetype, 3>& pair) {
            std::inplace_merge(data + pair[0], data + pair[1], data + pair[2], less);
        });
        bounds = merged;
    }
}

// Sorts data[0, count): chunks on the pool, then merged; one thread below a size where
// splitting costs more than it gains.
template <typename T, typename Less> void parallelSort(T* data, qsizetype count, const Less& less)
{
    constexpr qsizetype parallelMinimum = 20000;
    if (count < parallelMinimum) {
        std::sort(data, data + count, less);
        return;
    }
    const qsizetype chunks = std::clamp<qsizetype>(QThread::idealThreadCount(), 2, 16);
    QList<qsizetype> bounds;
    for (qsizetype i = 0; i <= chunks; ++i)
        bounds.append(count * i / chunks);
    QList<std::pair<qsizetype, qsizetype>> runs;
    for (qsizetype i = 0; i < chunks; ++i)
        runs.append({bounds[i], bounds[i + 1]});
    forEachInParallel(runs, [data, &less](const std::pair<qsizetype, qsizetype>& run) {
        std::sort(data + run.first, data + run.second, less);
    });
    mergeSortedRuns(data, bounds, less);
}

} // namespace controls
