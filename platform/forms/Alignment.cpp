/*
 * Computes where aligned rectangles go by docking them one after another to the edges of a
 * shrinking client area. Tops are taken first, then bottoms, lefts, rights and last the client
 * kind, so tops and bottoms span the full width and the sides fit between them. The input is left
 * untouched: the result holds one rectangle per item in input order, and items of other kinds keep
 * their bounds.
 */
#include <forms/Alignment.h>

#include <algorithm>
#include <numeric>

namespace forms {

namespace {

// The position from the kind's edge inward: smaller comes first.
int depth(const QRect& r, TAlign kind)
{
    switch (kind) {
    case alTop:
        return r.y();
    case alBottom:
        // The far edge is negated so that the item reaching furthest down comes first: bottoms at
        // 100 and 80 give -100 and -80.
        return -(r.y() + r.height());
    case alLeft:
        return r.x();
    case alRight:
        return -(r.x() + r.width());
    default:
        return 0;
    }
}

} // namespace

std::vector<QRect> Alignment::arrange(const std::vector<Item>& items, const QRect& client,
                                      int changed)
{
    std::vector<QRect> result;
    result.reserve(items.size());
    for (const Item& item : items)
        result.push_back(item.bounds);

    int left = client.x();
    int top = client.y();
    int right = client.x() + client.width();
    int bottom = client.y() + client.height();
    auto place = [&](std::size_t i, int l, int t, int w, int h) {
        result[i] = QRect(l, t, std::max(w, 0), std::max(h, 0));
    };

    for (TAlign kind : {alTop, alBottom, alLeft, alRight, alClient}) {
        std::vector<int> order;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].align == kind)
                order.push_back(int(i));
        }
        // At equal depth the changed item goes ahead of its peers; other ties keep input order. A
        // changed of -1 matches no item.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const int da = depth(items[a].bounds, kind);
            const int db = depth(items[b].bounds, kind);
            return da < db || (da == db && a == changed && b != changed);
        });
        for (int i : order) {
            const QRect& own = items[i].bounds;
            switch (kind) {
            case alTop:
                place(i, left, top, right - left, own.height());
                top += own.height();
                break;
            case alBottom:
                bottom -= own.height();
                place(i, left, bottom, right - left, own.height());
                break;
            case alLeft:
                place(i, left, top, own.width(), bottom - top);
                left += own.width();
                break;
            case alRight:
                right -= own.width();
                place(i, right, top, own.width(), bottom - top);
                break;
            // Client items do not shrink the area, so several of them all get the same rectangle.
            default:
                place(i, left, top, right - left, bottom - top);
                break;
            }
        }
    }
    return result;
}

} // namespace forms
