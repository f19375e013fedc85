/*
 * Ranks two children for a sorted list, either in full or by a cheap key. Both ways look at the
 * folder grouping first and then at the column's value; keys that tie are settled by compare,
 * which goes on to names and ids. The two must agree, so a change to the order in one belongs in
 * the other as well.
 */
#include <models/RowOrder.h>

#include <models/NameOrder.h>
#include <models/TypeNames.h>

#include <limits>

namespace controls {
namespace {

int compareValues(qint64 a, qint64 b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool isFolder(const shell::ChildItem& item)
{
    return item.attributes().testFlag(shell::Attribute::Folder);
}

// Folders have no size of their own: among themselves they go by name.
qint64 sizeOf(const shell::ChildItem& item)
{
    return isFolder(item) ? 0 : item.size();
}

} // namespace

int RowOrder::compare(const shell::ChildItem& a, const shell::ChildItem& b) const
{
    // Decided before the direction is applied, so folders lead in a descending list too.
    if (m_foldersFirst) {
        const bool folderA = isFolder(a);
        if (folderA != isFolder(b))
            return folderA ? -1 : 1;
    }
    int order = 0;
    switch (m_column) {
    case Name:
        break;
    case Size:
        order = compareValues(sizeOf(a), sizeOf(b));
        break;
    case Type:
        order = compareNames(TypeNames::of(a), TypeNames::of(b));
        break;
    case Date:
        order = compareValues(a.modified(), b.modified());
        break;
    }
    // Names break ties in the same direction, so that a reversed list reads backwards.
    if (order == 0)
        order = compareNames(a.name(), b.name());
    if (order == 0)
        order = a.id().compare(b.id());
    return m_direction == Qt::AscendingOrder ? order : -order;
}

RowOrder::Key RowOrder::keyOf(const shell::ChildItem& item) const
{
    Key key;
    if (m_foldersFirst)
        key.group = isFolder(item) ? 0 : 1;
    qint64 value = 0;
    if (m_column == Size)
        value = sizeOf(item);
    else if (m_column == Date)
        value = item.modified();
    // The lowest qint64 has no positive counterpart, so it becomes the highest; it then ties with
    // lowest + 1, and compare settles that.
    if (m_direction == Qt::DescendingOrder)
        value = value == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max()
                                                            : -value;
    key.value = value;
    return key;
}

} // namespace controls
