#pragma once

#include <shell/ChildItem.h>

#include <QByteArrayView>
#include <QSet>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace shell {

// The names a listing has placed, to tell one that the host lists again. Open addressing
// over where the names already lie: a slot holds half of the name's hash, which places it
// and tells most names apart unread, and the place of its id in the arena chunk of the
// child's block. The table holds one child of each chunk, which keeps the chunk's memory
// mapped (an arena never reuses a block's room), so that a big folder pays no reference
// count per name and little memory for a check that almost never finds anything. Slots are
// placed by the hash's high bits, so that growing moves them in order, and filled up to
// seven eighths: a run of slots to pass is read in order, while the table is big. One
// listing's thread only.
class PlacedNames {
public:
    // A multiply-and-fold over eight bytes at a time: Qt's seeded hash costs several times
    // the read of a short name, and no outsider chooses these keys to collide.
    static quint32 hashOf(QByteArrayView id)
    {
        quint64 h = 0x9E3779B97F4A7C15ull ^ quint64(id.size());
        const char* p = id.data();
        qsizetype left = id.size();
        for (; left >= 8; p += 8, left -= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            h = (h ^ word) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        quint64 tail = 0;
        std::memcpy(&tail, p, size_t(left));
        h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
        return quint32(h >> 32) ^ quint32(h);
    }
    bool contains(QByteArrayView id, quint32 hash) const
    {
        if (!m_spilled.isEmpty() && m_spilled.contains(id.toByteArray()))
            return true;
        if (m_slots.empty())
            return false;
        for (size_t i = home(hash);; i = (i + 1) & mask()) {
            const quint64 slot = m_slots[i];
            if (slot == 0)
                return false;
            if (quint32(slot >> 32) == hash && idAt(slot) == id)
                return true;
        }
    }
    // For a child whose id (a host name: no NUL byte) is not in the set yet, made in this
    // job's arena: a host name is far shorter than a block the arena leaves to the heap.
    void insert(const ChildItem& item, quint32 hash)
    {
        const QByteArrayView id = item.id();
        const auto address = reinterpret_cast<quintptr>(id.data());
        const quintptr chunk = address & ~quintptr(ChildArena::chunkSize - 1);
        if (m_chunks.empty() || m_chunks.back() != chunk) {
            if (m_chunks.size() + 1 >= (size_t(1) << chunkBits)) {
                m_spilled.insert(id.toByteArray()); // past what a slot can name
                return;
            }
            m_chunks.push_back(chunk);
            m_held.append(item);
        }
        if ((m_count + 1) * 8 > m_slots.size() * 7)
            grow();
        ++m_count;
        place((quint64(hash) << 32) | (quint64(m_chunks.size()) << offsetBits) |
              quint64(address - chunk));
    }

private:
    static constexpr int offsetBits = 18; // ChildArena::chunkSize is 2^18 bytes
    static constexpr int chunkBits = 32 - offsetBits;
    static_assert(ChildArena::chunkSize == size_t(1) << offsetBits);

    size_t mask() const { return m_slots.size() - 1; }
    size_t home(quint32 hash) const { return size_t(hash) >> m_shift; }
    QByteArrayView idAt(quint64 slot) const
    {
        const size_t chunk = size_t(quint32(slot) >> offsetBits) - 1;
        // Host names hold no NUL byte, and an id is followed by one.
        return QByteArrayView(reinterpret_cast<const char*>(
            m_chunks[chunk] + (quint32(slot) & ((quint32(1) << offsetBits) - 1))));
    }
    // With `written`, slots from there on have not been written yet: they are written
    // (zeroed) before one is read.
    void place(quint64 slot, size_t* written = nullptr)
    {
        for (size_t i = home(quint32(slot >> 32));; i = (i + 1) & mask()) {
            if (written && i >= *written)
                zeroUpTo(written, i + zeroAhead);
            if (m_slots[i] == 0) {
                m_slots[i] = slot;
                return;
            }
        }
    }
    void zeroUpTo(size_t* written, size_t end);
    void grow();
    static constexpr size_t zeroAhead = 512; // slots: a page

    // Slots zeroed by calloc: a big table's pages are mapped fresh, untouched until written.
    class Slots {
    public:
        Slots() = default;
        explicit Slots(size_t count)
            : m_data(static_cast<quint64*>(std::calloc(count, sizeof(quint64)))), m_size(count)
        {
            if (!m_data)
                throw std::bad_alloc();
        }
        bool empty() const { return m_size == 0; }
        size_t size() const { return m_size; }
        quint64& operator[](size_t i) const { return m_data[i]; }
        // Gives the whole pages of slots [first, end) back; they are not read again.
        void forget(size_t first, size_t end) const
        {
            const auto page = quintptr(::sysconf(_SC_PAGESIZE));
            const quintptr from = (quintptr(m_data.get() + first) + page - 1) & ~(page - 1);
            const quintptr to = quintptr(m_data.get() + end) & ~(page - 1);
            if (to > from)
                ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
        }

    private:
        struct Free {
            void operator()(quint64* data) const { std::free(data); }
        };
        std::unique_ptr<quint64[], Free> m_data;
        size_t m_size = 0;
    };
    Slots m_slots;                  // 0: empty; else the hash, the chunk + 1, the offset
    size_t m_count = 0;             // slots in use
    int m_shift = 32;               // of a hash, to its home slot
    std::vector<quintptr> m_chunks; // where the chunks that slots name start
    ChildItems m_held;              // a child in each of m_chunks, which keeps it mapped
    QSet<QByteArray> m_spilled;     // the names placed once m_chunks is full
};

} // namespace shell
