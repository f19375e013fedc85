/*
 * Value operations on a list of item ids; parent and child build new lists and leave their source
 * unchanged.
 */
#include <shell/ItemIdList.h>

namespace shell {

ItemIdList ItemIdList::parent() const
{
    // The parent of the empty list is the empty list again.
    if (m_ids.isEmpty())
        return {};
    return ItemIdList(m_ids.first(m_ids.size() - 1));
}

ItemIdList ItemIdList::child(const QByteArray& id) const
{
    QList<QByteArray> ids = m_ids;
    ids.append(id);
    return ItemIdList(std::move(ids));
}

// A list is a prefix of itself, so equal lists give true.
bool ItemIdList::startsWith(const ItemIdList& other) const
{
    if (other.size() > size())
        return false;
    for (qsizetype i = 0; i < other.size(); ++i) {
        if (m_ids.at(i) != other.at(i))
            return false;
    }
    return true;
}

size_t qHash(const ItemIdList& list, size_t seed) noexcept
{
    return qHashRange(list.ids().cbegin(), list.ids().cend(), seed);
}

} // namespace shell
