#include "ShellTypes.h"

#include <QThreadPool>
#include <atomic>
#include <cstring>
#include <new>

namespace shell {

ChildItem::Block* ChildItem::Block::make(QByteArrayView id, QStringView name, Attributes attributes,
                                         FileType type)
{
    // The header, the name and its zero, the id and its zero.
    void* memory = ::operator new(sizeof(Block) + size_t(name.size() + 1) * sizeof(char16_t) +
                                  size_t(id.size()) + 1);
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

void ChildItem::Block::destroy(Block* block)
{
    block->~Block();
    ::operator delete(block);
}

ChildItem::ChildItem(QByteArrayView id, QStringView name, Attributes attributes, FileType type)
    : m_block(Block::make(id, name, attributes, type))
{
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
