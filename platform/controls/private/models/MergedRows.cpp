#include <models/MergedRows.h>

#include <models/ParallelSort.h>
#include <models/SortedBatch.h>
#include <shell/PoolWork.h>

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <vector>

namespace controls {
namespace {

// Below this many items a part is not worth a thread of its own.
constexpr qsizetype MinimumPart = 8192;

// The items of one input still to merge: input 0 is the old rows (copied), the others are
// the runs (moved).
struct Span {
    shell::ChildItem* at;
    shell::ChildItem* end;
};

// Merges spans by a tree of losers: each step compares the next item of the span that gave
// the last one against the losers on its way to the root, about log2 of the spans'
// number of comparisons, against items that stay in the cache. Ties go to the lower span, so
// an old row comes before a new item of the same name.
class Tournament {
public:
    Tournament(std::vector<Span> spans, const RowOrder& order)
        : m_spans(std::move(spans)), m_order(order)
    {
        while (m_leaves < qsizetype(m_spans.size()))
            m_leaves *= 2;
        m_spans.resize(size_t(m_leaves), Span{nullptr, nullptr});
        m_tree.assign(size_t(m_leaves), 0);
        m_tree[0] = build(1);
    }

    // The span whose item goes next, or -1 once every span is done.
    qsizetype winner() const { return done(m_tree[0]) ? -1 : m_tree[0]; }
    shell::ChildItem& head(qsizetype span) { return *m_spans[size_t(span)].at; }

    // Moves past the winner's item and finds the next winner.
    void advance()
    {
        qsizetype winner = m_tree[0];
        Span& span = m_spans[size_t(winner)];
        ++span.at;
        if (span.end - span.at > 1)
            span.at[1].prefetch();
        for (qsizetype node = (winner + m_leaves) / 2; node > 0; node /= 2) {
            if (before(m_tree[size_t(node)], winner))
                std::swap(m_tree[size_t(node)], winner);
        }
        m_tree[0] = winner;
    }

private:
    bool done(qsizetype span) const
    {
        return m_spans[size_t(span)].at == m_spans[size_t(span)].end;
    }
    bool before(qsizetype a, qsizetype b) const
    {
        if (done(a))
            return false;
        if (done(b))
            return true;
        const int order = m_order.compare(*m_spans[size_t(a)].at, *m_spans[size_t(b)].at);
        return order < 0 || (order == 0 && a < b);
    }
    // The winner of the subtree at `node`; its losers are kept in the tree.
    qsizetype build(qsizetype node)
    {
        if (node >= m_leaves)
            return node - m_leaves;
        qsizetype left = build(2 * node);
        qsizetype right = build(2 * node + 1);
        if (before(right, left))
            std::swap(left, right);
        m_tree[size_t(node)] = right;
        return left;
    }

    std::vector<Span> m_spans;
    const RowOrder& m_order;
    std::vector<qsizetype> m_tree; // [0]: the winner; [node]: the loser at an inner node
    qsizetype m_leaves = 1;
};

// Whether the `count` items merged before `out[count]` end with one of the same id among
// those that tie with it (which all sort together, and so fall into one part).
bool repeats(const shell::ChildItem* out, qsizetype count, const shell::ChildItem& item,
             const RowOrder& order)
{
    for (qsizetype k = count - 1; k >= 0 && order.compare(out[k], item) == 0; --k) {
        if (out[k].id() == item.id())
            return true;
    }
    return false;
}

// Runs work(0) .. work(count - 1) on up to `threads` threads: this one, which takes part
// whatever the pool is busy with, and those of the pool's that are idle now; returns when
// all are done. What one throws (no memory) stops the others and is passed on.
template <typename Work>
void inParallel(qsizetype count, const Work& work, qsizetype threads = QThread::idealThreadCount())
{
    std::atomic<qsizetype> next{0};
    const std::function<void()> take = [&] {
        try {
            for (qsizetype i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;)
                work(i);
        } catch (...) {
            next = count;
            throw;
        }
    };
    shell::PoolWork::share(int(std::min(count, threads) - 1), take);
}

struct Part {
    qsizetype offset = 0; // where its items were written: the inputs' items before it
    qsizetype kept = 0;
    qsizetype firstOld = 0; // the first old row it holds
    qsizetype oldCount = 0;
    shell::ChildItems longest;
};

} // namespace

MergedRows MergedRows::merge(const shell::ChildItems& existing, QList<shell::ChildItems> runs,
                             const RowOrder& order, qsizetype parts)
{
    const RowOrder& itemLess = order;
    std::vector<Span> inputs;
    // Old rows are only copied from, never moved: the list is shared with the model.
    auto* old = const_cast<shell::ChildItem*>(existing.constData());
    inputs.push_back({old, old + existing.size()});
    qsizetype total = existing.size();
    for (auto& run : runs) {
        auto* data = run.data();
        inputs.push_back({data, data + run.size()});
        total += run.size();
    }
    if (parts <= 0)
        parts = std::clamp<qsizetype>(total / MinimumPart, 1, 2 * QThread::idealThreadCount());
    // The output's items are made while the parts are found.
    MergedRows result;
    shell::PoolWork made([&result, total] { result.rows.resize(total); });

    // The names that cut the output into parts, from samples spread over every input: an
    // item of that name and those after it go to the next part, in every input alike.
    std::vector<const shell::ChildItem*> splitters;
    if (parts > 1) {
        std::vector<const shell::ChildItem*> samples;
        const qsizetype step = std::max<qsizetype>(1, total / (parts * 16));
        for (const Span& input : inputs) {
            for (const shell::ChildItem* at = input.at + step / 2; at < input.end; at += step)
                samples.push_back(at);
        }
        std::sort(samples.begin(), samples.end(),
                  [&](const auto* a, const auto* b) { return itemLess(*a, *b); });
        for (qsizetype p = 1; p < parts && !samples.empty(); ++p)
            splitters.push_back(samples[size_t(p) * samples.size() / size_t(parts)]);
    }

    // Where each boundary cuts each input, found before any item moves.
    const qsizetype partCount = qsizetype(splitters.size()) + 1;
    std::vector<std::vector<shell::ChildItem*>> cuts(size_t(partCount + 1));
    // A few searches are quicker on this thread than handed out.
    const qsizetype searches = (partCount - 1) * qsizetype(inputs.size());
    const qsizetype searchThreads =
        std::clamp<qsizetype>(searches / 256, 1, QThread::idealThreadCount());
    const auto cut = [&](qsizetype boundary) {
        auto& at = cuts[size_t(boundary)];
        for (const Span& input : inputs) {
            if (boundary == 0)
                at.push_back(input.at);
            else if (boundary == partCount)
                at.push_back(input.end);
            else
                at.push_back(std::lower_bound(input.at, input.end, *splitters[size_t(boundary - 1)],
                                              itemLess));
        }
    };
    inParallel(partCount + 1, cut, searchThreads);
    made.finish();
    result.oldRows.resize(existing.size());
    shell::ChildItem* out = result.rows.data();
    qsizetype* oldRows = result.oldRows.data();
    std::vector<Part> pieces(static_cast<size_t>(partCount));
    inParallel(partCount, [&](qsizetype p) {
        Part& part = pieces[size_t(p)];
        std::vector<Span> spans;
        spans.reserve(inputs.size());
        for (size_t input = 0; input < inputs.size(); ++input) {
            const Span span{cuts[size_t(p)][input], cuts[size_t(p + 1)][input]};
            part.offset += span.at - inputs[input].at;
            spans.push_back(span);
        }
        part.firstOld = spans.front().at - old;
        part.oldCount = spans.front().end - spans.front().at;
        shell::ChildItem* to = out + part.offset;
        qsizetype* oldRow = oldRows + part.firstOld;
        Tournament tournament(std::move(spans), order);
        for (qsizetype span; (span = tournament.winner()) >= 0; tournament.advance()) {
            shell::ChildItem& item = tournament.head(span);
            if (span == 0) {
                *oldRow++ = part.offset + part.kept;
                to[part.kept++] = item;
            } else if (!repeats(to, part.kept, item, order)) {
                keepLongest(part.longest, item);
                to[part.kept++] = std::move(item);
            }
        }
    });

    // The parts close up over the places of the items they dropped.
    qsizetype rows = 0;
    for (Part& part : pieces) {
        const qsizetype gap = part.offset - rows;
        if (gap > 0) {
            std::move(out + part.offset, out + part.offset + part.kept, out + rows);
            for (qsizetype k = part.firstOld; k < part.firstOld + part.oldCount; ++k)
                oldRows[k] -= gap;
        }
        rows += part.kept;
        for (const shell::ChildItem& item : std::as_const(part.longest))
            keepLongest(result.longest, item);
    }
    result.rows.resize(rows);
    // The runs hold only what their items were moved from: let go of beside the caller.
    shell::PoolWork::pool()->start([runs = std::move(runs)] {});
    return result;
}

MergedRows MergedRows::resorted(const shell::ChildItems& existing, const RowOrder& order)
{
    // The rows' keys are taken once, so that most comparisons read no child's block.
    struct Keyed {
        RowOrder::Key key;
        qsizetype row;
    };
    const qsizetype count = existing.size();
    auto keyed = std::vector<Keyed>(size_t(count));
    for (qsizetype row = 0; row < count; ++row)
        keyed[size_t(row)] = {order.keyOf(existing[row]), row};
    parallelSort(keyed.data(), count, [&](const Keyed& a, const Keyed& b) {
        if (a.key != b.key)
            return a.key < b.key;
        return order.compare(existing[a.row], existing[b.row]) < 0;
    });
    MergedRows result;
    result.rows.resize(count);
    result.oldRows.resize(count);
    for (qsizetype row = 0; row < count; ++row) {
        const qsizetype old = keyed[size_t(row)].row;
        result.rows[row] = existing[old];
        result.oldRows[old] = row;
        result.reordered = result.reordered || old != row;
    }
    return result;
}

} // namespace controls
