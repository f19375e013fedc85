#include "ShellTypes.h"

#include <QThreadPool>
#include <atomic>
#include <cstring>
#include <new>

namespace shell {

// The header of a child's block; the name's UTF-16 code units and then the id's bytes follow
// it, each with a terminating zero.
struct ChildItem::Block {
    std::atomic<int> references{1};
    quint32 nameSize = 0;
    quint32 idSize = 0;
    Attributes attributes;
    FileType type = FileType::Unknown;

    char16_t* nameData() { return reinterpret_cast<char16_t*>(this + 1); }
    char* idData() { return reinterpret_cast<char*>(nameData() + nameSize + 1); }
    static size_t bytesFor(qsizetype nameSize, qsizetype idSize)
    {
        return sizeof(Block) + size_t(nameSize + 1) * sizeof(char16_t) + size_t(idSize) + 1;
    }

    static Block* make(QByteArrayView id, QStringView name, Attributes attributes, FileType type)
    {
        void* memory = ::operator new(bytesFor(name.size(), id.size()));
        auto* block = new (memory) Block;
        block->nameSize = quint32(name.size());
        block->idSize = quint32(id.size());
        block->attributes = attributes;
        block->type = type;
        if (!name.isEmpty())
            std::memcpy(block->nameData(), name.utf16(), size_t(name.size()) * sizeof(char16_t));
        block->nameData()[name.size()] = u'\0';
        if (!id.isEmpty())
            std::memcpy(block->idData(), id.data(), size_t(id.size()));
        block->idData()[id.size()] = '\0';
        return block;
    }

    static void destroy(Block* block)
    {
        block->~Block();
        ::operator delete(block);
    }
};

ChildItem::ChildItem(QByteArrayView id, QStringView name, Attributes attributes, FileType type)
    : m_block(Block::make(id, name, attributes, type))
{
}

ChildItem::ChildItem(const ChildItem& other) noexcept : m_block(other.m_block)
{
    if (m_block)
        m_block->references.fetch_add(1, std::memory_order_relaxed);
}

ChildItem& ChildItem::operator=(const ChildItem& other) noexcept
{
    if (other.m_block)
        other.m_block->references.fetch_add(1, std::memory_order_relaxed);
    release();
    m_block = other.m_block;
    return *this;
}

ChildItem& ChildItem::operator=(ChildItem&& other) noexcept
{
    if (this != &other) {
        release();
        m_block = std::exchange(other.m_block, nullptr);
    }
    return *this;
}

ChildItem::~ChildItem()
{
    release();
}

void ChildItem::release() noexcept
{
    if (m_block && m_block->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        Block::destroy(m_block);
    m_block = nullptr;
}

QByteArrayView ChildItem::id() const
{
    return m_block ? QByteArrayView(m_block->idData(), m_block->idSize) : QByteArrayView();
}

QStringView ChildItem::name() const
{
    return m_block ? QStringView(m_block->nameData(), m_block->nameSize) : QStringView();
}

Attributes ChildItem::attributes() const
{
    return m_block ? m_block->attributes : Attributes();
}

FileType ChildItem::type() const
{
    return m_block ? m_block->type : FileType::Unknown;
}

ChildItem::Block& ChildItem::writable()
{
    if (!m_block) {
        m_block = Block::make({}, {}, {}, FileType::Unknown);
    } else if (m_block->references.load(std::memory_order_acquire) != 1) {
        Block* own = Block::make(id(), name(), attributes(), type());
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
    *this = std::move(changed);
}

void ChildItem::setName(QStringView name)
{
    ChildItem changed(id(), name, attributes(), type());
    *this = std::move(changed);
}

void ChildItem::setAttributes(Attributes attributes)
{
    writable().attributes = attributes;
}

void ChildItem::setAttribute(Attribute attribute, bool on)
{
    writable().attributes.setFlag(attribute, on);
}

void ChildItem::setType(FileType type)
{
    writable().type = type;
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

void releaseChildren(ChildItems&& items)
{
    // Below this many, freeing takes less than a millisecond.
    constexpr qsizetype inBackgroundFrom = 16384;
    ChildItems released = std::move(items);
    items = ChildItems();
    if (released.size() < inBackgroundFrom || !released.isDetached())
        return; // a shared list frees nothing here: its other holder frees it
    QThreadPool::globalInstance()->start(
        [released = std::move(released)]() mutable { released = ChildItems(); });
}

} // namespace shell
