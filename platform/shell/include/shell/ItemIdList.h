#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QList>

namespace shell {

// The absolute identifier of a namespace item: the ids from the desktop down, each opaque
// bytes chosen by its parent folder (a file system folder uses the host name's raw bytes).
// The empty list is the desktop itself. Implicitly shared: cheap to copy and compare.
class ItemIdList {
public:
    ItemIdList() = default;
    explicit ItemIdList(QList<QByteArray> ids) : m_ids(std::move(ids)) {}

    bool isDesktop() const { return m_ids.isEmpty(); }
    qsizetype size() const { return m_ids.size(); }
    const QByteArray& at(qsizetype i) const { return m_ids.at(i); }
    const QByteArray& last() const { return m_ids.last(); }
    const QList<QByteArray>& ids() const { return m_ids; }

    // The parent's list; the desktop's parent is the desktop.
    ItemIdList parent() const;
    ItemIdList child(const QByteArray& id) const;
    // True when this list is `other` or lies below it.
    bool startsWith(const ItemIdList& other) const;

    friend bool operator==(const ItemIdList&, const ItemIdList&) = default;

private:
    QList<QByteArray> m_ids;
};

size_t qHash(const ItemIdList& list, size_t seed = 0) noexcept;

} // namespace shell
