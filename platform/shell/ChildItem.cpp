#include <shell/ChildItem.h>

#include <host/ThreadBudget.h>
#include <shell/ShellError.h>

#include <QHash>
#include <QMutex>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <type_traits>

namespace shell {

namespace {

// A chunk's count of live blocks starts this high while its arena still makes blocks in it,
// so that making one costs no atomic operation: leaving the chunk takes back what was not
// made. No chunk holds this many blocks.
constexpr int chunkBias = 1 << 30;
// A block above this size (a name far longer than any host allows) is made on the heap.
constexpr size_t largestArenaBlock = ChildArena::chunkSize / 16;

// Blocks hold 32-bit fields and UTF-16 code units at most.
constexpr size_t blockAlignment = 4;

size_t alignedSize(size_t size)
{
    return (size + blockAlignment - 1) & ~(blockAlignment - 1);
}

// The details of the blocks that have them (Block::HasDetails), in shards that each lock
// on their own, so that workers reading many children's details rarely wait on each other.
class DetailsTable {
public:
    using Details = ChildItem::Details;

    bool insert(const void* block, Details details, bool replace)
    {
        Shard& shard = shardOf(block);
        QMutexLocker lock(&shard.mutex);
        if (!replace && shard.details.contains(block))
            return false;
        shard.details.insert(block, details);
        return true;
    }
    Details find(const void* block)
    {
        Shard& shard = shardOf(block);
        QMutexLocker lock(&shard.mutex);
        return shard.details.value(block);
    }
    void erase(const void* block)
    {
        Shard& shard = shardOf(block);
        QMutexLocker lock(&shard.mutex);
        shard.details.remove(block);
    }

private:
    struct Shard {
        QMutex mutex;
        QHash<const void*, Details> details;
    };
    Shard& shardOf(const void* block)
    {
        const auto bits = quint64(reinterpret_cast<std::uintptr_t>(block)) >> 3;
        return m_shards[size_t((bits * 0x9E3779B97F4A7C15ull) >> 58)];
    }
    std::array<Shard, 64> m_shards;
};

// Never destroyed: children may be let go on any thread until the process ends.
DetailsTable& detailsTable()
{
    static auto* table = new DetailsTable;
    return *table;
}

} // namespace

struct ChildArena::Chunk {
    std::atomic<int> live{chunkBias};

    static Chunk* map()
    {
        // Twice the size, then the ends cut off, gives a chunk aligned to its size.
        const size_t span = 2 * chunkSize;
        void* mapped =
            ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned = (start + chunkSize - 1) & ~std::uintptr_t(chunkSize - 1);
        if (aligned > start)
            ::munmap(mapped, aligned - start);
        if (start + span > aligned + chunkSize)
            ::munmap(reinterpret_cast<void*>(aligned + chunkSize),
                     start + span - aligned - chunkSize);
        return new (reinterpret_cast<void*>(aligned)) Chunk;
    }
    static Chunk* of(const void* block)
    {
        return reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(block) &
                                        ~std::uintptr_t(chunkSize - 1));
    }
    // Takes `count` off the live blocks; the last one unmaps the chunk.
    void release(int count)
    {
        if (live.fetch_sub(count, std::memory_order_acq_rel) == count) {
            this->~Chunk();
            ::munmap(this, chunkSize);
        }
    }
};

ChildArena::~ChildArena()
{
    leaveChunk();
}

void* ChildArena::allocate(size_t size)
{
    size = alignedSize(size);
    if (size > largestArenaBlock)
        return nullptr;
    if (!m_chunk || size_t(m_end - m_next) < size) {
        leaveChunk();
        m_chunk = Chunk::map();
        ++m_chunks;
        m_next = reinterpret_cast<char*>(m_chunk) + alignedSize(sizeof(Chunk));
        m_end = reinterpret_cast<char*>(m_chunk) + chunkSize;
    }
    void* block = m_next;
    m_next += size;
    ++m_made;
    return block;
}

void ChildArena::leaveChunk()
{
    if (!m_chunk)
        return;
    m_chunk->release(chunkBias - m_made);
    m_chunk = nullptr;
    m_next = m_end = nullptr;
    m_made = 0;
}

void ChildArena::releaseBlock(void* block)
{
    Chunk::of(block)->release(1);
}

namespace {

// The code unit at i of any view of a name.
template <typename View> uint unitAt(View view, qsizetype i)
{
    if constexpr (std::is_same_v<View, QStringView>)
        return view[i].unicode();
    else
        return uchar(view.data()[i]);
}

// Whether `name` is `id` itself, read as plain ASCII.
bool nameIsIdOf(QByteArrayView id, QAnyStringView name)
{
    if (name.size() != id.size())
        return false;
    const char* bytes = id.data();
    return name.visit([bytes, size = id.size()](auto view) {
        for (qsizetype i = 0; i < size; ++i) {
            const uint unit = unitAt(view, i);
            if (unit >= 0x80 || unit != uchar(bytes[i]))
                return false;
        }
        return true;
    });
}

void checkLength(QByteArrayView id, qsizetype nameUnits)
{
    if (id.size() > ChildItem::maxLength || nameUnits > ChildItem::maxLength)
        throw ShellError(QStringLiteral("A name of more than %1 characters cannot be shown")
                             .arg(ChildItem::maxLength));
}

} // namespace

ChildItem::Block* ChildItem::Block::fill(void* memory, QByteArrayView id, QStringView name,
                                         bool nameIsId, Attributes attributes, FileType type)
{
    static_assert(alignof(Block) <= blockAlignment);
    auto* block = new (memory) Block;
    block->nameSize = quint16(name.size());
    block->idSize = quint16(id.size());
    block->setAttributes(attributes);
    block->setType(type);
    if (nameIsId)
        block->bits |= NameIsId;
    if (!name.isEmpty())
        std::memcpy(block->nameData(), name.utf16(), size_t(name.size()) * sizeof(char16_t));
    if (!id.isEmpty())
        std::memcpy(block->idData(), id.data(), size_t(id.size()));
    block->idData()[id.size()] = '\0';
    return block;
}

ChildItem::Block* ChildItem::Block::make(QByteArrayView id, QAnyStringView name,
                                         Attributes attributes, FileType type)
{
    if (nameIsIdOf(id, name)) {
        checkLength(id, 0);
        return fill(::operator new(sizeFor(id, 0)), id, {}, true, attributes, type);
    }
    const Utf16Name units(name);
    checkLength(id, units.view().size());
    return fill(::operator new(sizeFor(id, units.view().size())), id, units.view(), false,
                attributes, type);
}

void ChildItem::Block::destroy(Block* block)
{
    if (block->references.load(std::memory_order_acquire) & HasDetails)
        detailsTable().erase(block);
    const bool inArena = block->inArena();
    block->~Block();
    if (inArena)
        ChildArena::releaseBlock(block);
    else
        ::operator delete(block);
}

ChildItem::ChildItem(QByteArrayView id, QAnyStringView name, Attributes attributes, FileType type)
    : m_block(Block::make(id, name, attributes, type))
{
}

ChildItem::ChildItem(ChildArena& arena, QByteArrayView id, QAnyStringView name,
                     Attributes attributes, FileType type)
{
    const bool nameIsId = nameIsIdOf(id, name);
    std::optional<Utf16Name> units;
    if (!nameIsId)
        units.emplace(name);
    const QStringView held = units ? units->view() : QStringView();
    checkLength(id, held.size());
    if (void* memory = arena.allocate(Block::sizeFor(id, held.size()))) {
        m_block = Block::fill(memory, id, held, nameIsId, attributes, type);
        m_block->bits |= Block::InArena;
    } else {
        m_block = Block::make(id, name, attributes, type);
    }
}

ChildItem::Block& ChildItem::writable()
{
    if (!m_block) {
        m_block = Block::make({}, {}, {}, FileType::Unknown);
    } else if ((m_block->references.load(std::memory_order_acquire) & ~Block::HasDetails) != 1) {
        Block* own = Block::make(id(), name(), attributes(), type());
        own->copyDetails(*m_block);
        release();
        m_block = own;
    }
    return *m_block;
}

void ChildItem::setId(QByteArrayView id)
{
    // The sizes change, so the values go into a new block (made before the old one goes:
    // `id` may point into it).
    ChildItem changed(id, name(), attributes(), type());
    if (m_block)
        changed.m_block->copyDetails(*m_block);
    *this = std::move(changed);
}

void ChildItem::setName(QAnyStringView name)
{
    ChildItem changed(id(), name, attributes(), type());
    if (m_block)
        changed.m_block->copyDetails(*m_block);
    *this = std::move(changed);
}

void ChildItem::Block::copyDetails(const Block& other)
{
    if (!(other.references.load(std::memory_order_acquire) & HasDetails))
        return;
    detailsTable().insert(this, detailsTable().find(&other), true);
    references.fetch_or(HasDetails, std::memory_order_release);
}

ChildItem::Details ChildItem::details() const
{
    if (!hasDetails())
        return {};
    return detailsTable().find(m_block);
}

bool ChildItem::isExecutable() const
{
    const quint32 mode = this->mode();
    return S_ISREG(mode) && (mode & (S_IXUSR | S_IXGRP | S_IXOTH));
}

bool ChildItem::fillDetails(Details details) const
{
    if (!m_block || hasDetails())
        return false;
    details.size = std::max<qint64>(details.size, 0);
    if (!detailsTable().insert(m_block, details, false))
        return false;
    // Set once the table holds them: whoever sees the flag finds the details.
    m_block->references.fetch_or(Block::HasDetails, std::memory_order_release);
    return true;
}

void ChildItem::setDetails(Details details)
{
    writable();
    details.size = std::max<qint64>(details.size, 0);
    detailsTable().insert(m_block, details, true);
    m_block->references.fetch_or(Block::HasDetails, std::memory_order_release);
}

void ChildItem::Block::setAttributes(Attributes attributes)
{
    // A new attribute past the header's bits would be lost.
    Q_ASSERT(attributes.toInt() <= attributeMask);
    bits = quint16((bits & ~attributeMask) | (attributes.toInt() & attributeMask));
}

void ChildItem::Block::setType(FileType type)
{
    Q_ASSERT(uint(type) <= (typeMask >> typeShift));
    bits = quint16((bits & ~typeMask) | ((uint(type) << typeShift) & typeMask));
}

void ChildItem::setAttributes(Attributes attributes)
{
    writable().setAttributes(attributes);
}

void ChildItem::setAttribute(Attribute attribute, bool on)
{
    Block& block = writable();
    block.setAttributes(block.attributes().setFlag(attribute, on));
}

void ChildItem::setType(FileType type)
{
    writable().setType(type);
}

Utf16Name::Utf16Name(QAnyStringView name)
{
    name.visit([this](auto view) {
        if constexpr (std::is_same_v<decltype(view), QStringView>) {
            m_view = view;
        } else if constexpr (std::is_same_v<decltype(view), QLatin1StringView>) {
            m_units.resize(view.size());
            for (qsizetype i = 0; i < view.size(); ++i)
                m_units[i] = char16_t(unitAt(view, i));
            m_view = QStringView(m_units.constData(), m_units.size());
        } else {
            const QString converted = view.toString();
            m_units.resize(converted.size());
            std::memcpy(m_units.data(), converted.utf16(), size_t(converted.size()) * 2);
            m_view = QStringView(m_units.constData(), m_units.size());
        }
    });
}

bool ChildItem::matches(ObjectTypes types) const
{
    const Attributes attributes = this->attributes();
    if (attributes.testFlag(Attribute::Hidden) && !types.testFlag(ObjectType::Hidden))
        return false;
    if (attributes.testFlag(Attribute::Folder))
        return types.testFlag(ObjectType::Folders);
    return types.testFlag(ObjectType::NonFolders);
}

namespace {
std::atomic<int> underWay{0};
} // namespace

void releaseChildren(ChildItems&& items)
{
    // Below this many, freeing takes less than a millisecond.
    constexpr qsizetype inBackgroundFrom = 16384;
    ChildItems released = std::move(items);
    items = ChildItems();
    if (released.size() < inBackgroundFrom || !released.isDetached())
        return; // a shared list frees nothing here: its other holder frees it
    // A thread of its own, not the global pool's: a pool thread that cannot be made (the
    // process's limit of threads or of address space) would keep its task, and the pool
    // would wait at exit for a thread that never came. Without a thread (ThreadBudget) it
    // is freed here.
    underWay.fetch_add(1, std::memory_order_relaxed);
    try {
        std::thread freeing =
            ThreadBudget::instance().start([released = std::move(released)]() mutable {
                released = ChildItems();
                underWay.fetch_sub(1, std::memory_order_release);
            });
        if (freeing.joinable()) {
            freeing.detach();
            return;
        }
    } catch (const std::exception&) { // the list went with the unmade thread's task
    }
    underWay.fetch_sub(1, std::memory_order_relaxed);
}

int releasesUnderWay()
{
    return underWay.load(std::memory_order_acquire);
}

} // namespace shell
