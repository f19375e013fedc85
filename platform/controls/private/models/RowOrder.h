#pragma once

#include <shell/ChildItem.h>

#include <Qt>

namespace controls {

// The order of a list of children: by a column of the details view (the name, the size,
// the type or the time of the last change) in either direction, folders before files or
// among them. A comparator over what the rows hold, total (ties go by name, then by id) and
// thread-safe: the fill path sorts and merges with it on workers, and the GUI thread places
// single rows with it. Sizes and times are those a child holds (ChildItem::hasDetails); a
// child without them sorts as if empty and old, so an order by size or date reads them
// first (needsDetails).
class RowOrder {
public:
    enum Column { Name, Size, Type, Date };

    RowOrder() = default; // by name, ascending, folders among the files
    RowOrder(Column column, Qt::SortOrder direction, bool foldersFirst)
        : m_column(column), m_direction(direction), m_foldersFirst(foldersFirst)
    {
    }

    Column column() const { return m_column; }
    Qt::SortOrder direction() const { return m_direction; }
    bool foldersFirst() const { return m_foldersFirst; }
    bool needsDetails() const { return m_column == Size || m_column == Date; }

    int compare(const shell::ChildItem& a, const shell::ChildItem& b) const;
    bool operator()(const shell::ChildItem& a, const shell::ChildItem& b) const
    {
        return compare(a, b) < 0;
    }
    friend bool operator==(const RowOrder&, const RowOrder&) = default;

    // What decides most comparisons, as two numbers to take once per row: keyOf(a) <
    // keyOf(b) means a goes before b; equal keys leave it to compare().
    struct Key {
        int group = 0;
        qint64 value = 0;
        friend auto operator<=>(const Key&, const Key&) = default;
    };
    Key keyOf(const shell::ChildItem& item) const;

private:
    Column m_column = Name;
    Qt::SortOrder m_direction = Qt::AscendingOrder;
    bool m_foldersFirst = false;
};

} // namespace controls
