#pragma once

#include <shell/ShellTypes.h>

#include <QAnyStringView>
#include <QByteArrayView>
#include <QMetaType>
#include <QStringView>
#include <QVarLengthArray>
#include <QVector>
#include <atomic>
#include <cstddef>
#include <limits>
#include <utility>

namespace shell {

class ChildArena;

// One child of a folder, as the enumeration delivers it. Its values live in one shared,
// reference-counted block that holds the id and the name inline: a child costs a single
// allocation, a copy costs a pointer, so a folder and every view of it hold the same children
// without holding their names again, and lists of children sort and merge by moving pointers.
// A block is never changed while shared (a setter on a shared child copies it first), so
// copies may be read on any thread. The views that id() and name() return live as long as
// the child they come from, or a copy of it, is neither changed nor destroyed.
//
// Most host names are plain ASCII and show as themselves: such a child holds its name only
// once, as the id's bytes, and name() views them as Latin-1; any other name is held in
// UTF-16 beside the id. An id and a name are each at most maxLength long.
//
// A child made through a ChildArena has its block in one of the arena's chunks; any other
// child's block comes from the heap. Both kinds behave alike in every other way.
class ChildItem {
public:
    // Far beyond any host name (255 bytes) or namespace name.
    static constexpr qsizetype maxLength = 0xFFFF;

    ChildItem() = default;
    // Throws ShellError for an id or name longer than maxLength.
    ChildItem(QByteArrayView id, QAnyStringView name, Attributes attributes = {},
              FileType type = FileType::Unknown);
    ChildItem(ChildArena& arena, QByteArrayView id, QAnyStringView name, Attributes attributes,
              FileType type);
    ChildItem(const ChildItem& other) noexcept : m_block(other.m_block) { retain(); }
    ChildItem(ChildItem&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
    ChildItem& operator=(const ChildItem& other) noexcept
    {
        other.retain();
        release();
        m_block = other.m_block;
        return *this;
    }
    ChildItem& operator=(ChildItem&& other) noexcept
    {
        if (this != &other) {
            release();
            m_block = std::exchange(other.m_block, nullptr);
        }
        return *this;
    }
    ~ChildItem() { release(); }

    // The child's id in its folder (file-system items: the raw host name), followed in
    // memory by a NUL byte.
    QByteArrayView id() const
    {
        return m_block ? QByteArrayView(m_block->idData(), m_block->idSize) : QByteArrayView();
    }
    // The in-folder display name, also the name for editing: Latin-1 (plain ASCII) where
    // it is the id itself, else UTF-16. Utf16Name gives it as UTF-16 where that is needed.
    QAnyStringView name() const
    {
        if (!m_block)
            return {};
        if (m_block->nameIsId())
            return QLatin1StringView(m_block->idData(), m_block->idSize);
        return QStringView(m_block->nameData(), m_block->nameSize);
    }
    Attributes attributes() const { return m_block ? m_block->attributes() : Attributes(); }
    FileType type() const { return m_block ? m_block->type() : FileType::Unknown; }
    bool isNull() const { return !m_block; }

    // What a view shows beyond the listing, which does not read it: the size in bytes, the
    // time of the last change (ms since the epoch, UTC; unknownTime where the host gave none)
    // and the mode (st_mode: kind and permission bits, 0 where the host gave none) of a
    // file-system child, once read (DetailsReader). Only children whose details were read
    // hold them, in a table beside the blocks (a child without costs nothing more), looked
    // up under a lock: for a row painted or a key taken once per sort, not for every
    // comparison. Before they are read, hasDetails() is false, size() is -1, modified() is
    // unknownTime and mode() is 0.
    static constexpr qint64 unknownTime = std::numeric_limits<qint64>::min();
    struct Details {
        qint64 size = -1;
        qint64 modified = unknownTime;
        quint32 mode = 0;
    };
    bool hasDetails() const
    {
        return m_block && (m_block->references.load(std::memory_order_acquire) & Block::HasDetails);
    }
    Details details() const;
    qint64 size() const { return details().size; }
    qint64 modified() const { return details().modified; }
    quint32 mode() const { return details().mode; }
    // A regular file (or what a link leads to) that someone may run: any execute bit set.
    bool isExecutable() const;
    // Gives a child without details its details, for every copy that shares its block (the
    // one change made to a shared block: details are read once, on any thread, and do not
    // change afterwards). Returns false, changing nothing, when the child has details.
    bool fillDetails(Details details) const;
    // Gives this child other details; a shared block is copied first, as by every setter.
    void setDetails(Details details);
    // Asks the processor to bring the child's block into its cache ahead of reading it: a
    // merge of many children reads their blocks in an order far from their order in memory.
    void prefetch() const noexcept { __builtin_prefetch(m_block); }

    void setId(QByteArrayView id);
    void setName(QAnyStringView name);
    void setAttributes(Attributes attributes);
    void setAttribute(Attribute attribute, bool on = true);
    void setType(FileType type);

    // True when the item passes the ObjectTypes filter.
    bool matches(ObjectTypes types) const;

private:
    friend class ChildArena;
    // The header of a child's block: ten bytes, after which the name's UTF-16 code units
    // (none when the name is the id) and then the id's bytes with a terminating zero follow.
    // The attributes, the type and the flags share one 16-bit word.
    struct Block {
        enum Flag : quint16 {
            InArena = 0x4000,  // the block lies in a ChildArena's chunk, not on the heap
            NameIsId = 0x8000, // the name is the id, plain ASCII, and is not held apart
        };
        // In `references`, beside the count (which never comes near it): the block's
        // details are in the table of details.
        static constexpr int HasDetails = 1 << 30;
        static constexpr int attributeBits = 10; // Attribute's values, 0x1 to 0x200
        static constexpr quint16 attributeMask = (1u << attributeBits) - 1;
        static constexpr int typeShift = attributeBits; // FileType, 4 bits
        static constexpr quint16 typeMask = 0xF << typeShift;

        std::atomic<int> references{1};
        quint16 nameSize = 0; // UTF-16 code units held
        quint16 idSize = 0;
        quint16 bits = 0;  // attributes, type << typeShift, flags
        char payload[2]{}; // where the name's code units or the id's bytes begin

        bool nameIsId() const { return bits & NameIsId; }
        bool inArena() const { return bits & InArena; }
        Attributes attributes() const { return Attributes::fromInt(bits & attributeMask); }
        FileType type() const { return FileType((bits & typeMask) >> typeShift); }
        void setAttributes(Attributes attributes);
        void setType(FileType type);
        char16_t* nameData() { return reinterpret_cast<char16_t*>(payload); }
        char* idData() { return reinterpret_cast<char*>(nameData() + nameSize); }
        // The bytes of a block that holds `nameUnits` UTF-16 code units of name.
        static size_t sizeFor(QByteArrayView id, qsizetype nameUnits)
        {
            return std::max(sizeof(Block), offsetof(Block, payload) +
                                               size_t(nameUnits) * sizeof(char16_t) +
                                               size_t(id.size()) + 1);
        }
        // Builds a block in `memory` of sizeFor(id, name.size()) bytes; with nameIsId the
        // name is the id's and `name` is empty.
        static Block* fill(void* memory, QByteArrayView id, QStringView name, bool nameIsId,
                           Attributes attributes, FileType type);
        static Block* make(QByteArrayView id, QAnyStringView name, Attributes attributes,
                           FileType type);
        static void destroy(Block* block);
        // Gives this block (a new one, not shared yet) the details `other` has, if any.
        void copyDetails(const Block& other);
    };
    static_assert(offsetof(Block, payload) == 10, "a child's header is ten bytes");
    void retain() const noexcept
    {
        if (m_block)
            m_block->references.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept
    {
        if (m_block &&
            (m_block->references.fetch_sub(1, std::memory_order_acq_rel) & ~Block::HasDetails) == 1)
            Block::destroy(m_block);
        m_block = nullptr;
    }
    // The block, made this child's own first when it is shared (or a new empty one).
    Block& writable();

    Block* m_block = nullptr; // null for a default-constructed child
};

// A name as UTF-16, for what takes nothing else (regular expressions, mixed comparisons): a
// view of the name's own code units, or of a copy made here when it is held as bytes. It
// lives no longer than the name it views and is not copied.
class Utf16Name {
public:
    explicit Utf16Name(QAnyStringView name);
    Utf16Name(const Utf16Name&) = delete;
    Utf16Name& operator=(const Utf16Name&) = delete;

    QStringView view() const { return m_view; }

private:
    QVarLengthArray<char16_t, 256> m_units; // a name that is not UTF-16 already
    QStringView m_view;
};

// Makes the blocks of many children (one listing's) in chunks of memory mapped for them
// alone, apart from the heap. A chunk goes back to the system as soon as the last child made
// in it is gone and the arena has moved on from it, so the children of a big folder leave no
// freed blocks behind in the heap: no heap to walk and consolidate on the next big
// allocation, and the memory is returned with the folder, whatever thread lets go of it last.
// Only one thread at a time makes children through an arena; the children are ordinary
// values that may be copied, read and let go on any thread and outlive the arena.
class ChildArena {
public:
    ChildArena() = default;
    ~ChildArena();
    ChildArena(const ChildArena&) = delete;
    ChildArena& operator=(const ChildArena&) = delete;

    // The size of a chunk, which is also its alignment: a block finds its chunk by address.
    static constexpr size_t chunkSize = size_t(256) * 1024;
    // The bytes of all the chunks this arena has mapped, those given back included.
    size_t mappedBytes() const { return m_chunks * chunkSize; }

private:
    friend class ChildItem;
    struct Chunk;
    // Room for a block of `size` bytes in the current chunk, or nullptr when a block that
    // large belongs on the heap.
    void* allocate(size_t size);
    void leaveChunk();
    static void releaseBlock(void* block);

    Chunk* m_chunk = nullptr;
    char* m_next = nullptr;
    char* m_end = nullptr;
    int m_made = 0;      // blocks made in m_chunk
    size_t m_chunks = 0; // mapped so far
};

} // namespace shell

// A child is one pointer: a growing list of children moves them by memory copy.
Q_DECLARE_TYPEINFO(shell::ChildItem, Q_RELOCATABLE_TYPE);

namespace shell {

using ChildItems = QVector<ChildItem>;

// Lets go of a list of children. A long one is let go on a thread of its own (here when
// none can be had), so that freeing the names of a million children does not hold up the
// GUI thread.
void releaseChildren(ChildItems&& items);
// The lists releaseChildren is still letting go of on their threads: what a measurement of
// the memory given back waits for. Any thread.
int releasesUnderWay();

} // namespace shell

Q_DECLARE_METATYPE(shell::ChildItem)
Q_DECLARE_METATYPE(shell::ChildItems)
