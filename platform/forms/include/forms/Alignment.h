#pragma once

#include <QRect>
#include <vector>

// How a control takes an edge of its parent's client area.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

namespace forms {

// The rule that hands a parent's client area out to its aligned children: all top-aligned
// first, then bottom, left, right, and the client-aligned last, which take what is left.
// Each takes its edge with its own height or width. Among children of one kind the order is
// their position from that edge inward (Top for alTop, the bottom edge for alBottom...),
// the order of the list breaking ties, except that the changed child goes first among equals.
class Alignment {
public:
    struct Item {
        TAlign align;
        QRect bounds;
    };

    // The new bounds of each item, in the items' order; alNone items keep theirs.
    static std::vector<QRect> arrange(const std::vector<Item>& items, const QRect& client,
                                      int changed = -1);
};

} // namespace forms
