#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFlags>
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QVector>
#include <atomic>
#include <utility>

namespace shell {

// The display-name flags of the shell, with their values.
enum class DisplayNameFlag : unsigned {
    Normal = 0,          // the name in the desktop's context ("Local Disk (C:)")
    InFolder = 0x1,      // the name relative to its parent folder
    ForEditing = 0x1000, // the name to put in an in-place editor
    ForParsing = 0x8000, // "C:\a\b", "\\server\share\a", "::{CLSID}", "::{CLSID}\name"
};
Q_DECLARE_FLAGS(DisplayNameFlags, DisplayNameFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(DisplayNameFlags)

enum class Attribute : unsigned {
    Folder = 0x1,
    FileSystem = 0x2,        // the item is a host file or directory
    HasSubfolders = 0x4,     // a hint until SubfoldersSettled is also set
    SubfoldersSettled = 0x8, // HasSubfolders has been checked against the folder's contents
    Removable = 0x10,        // a removable or optical drive
    ReadOnly = 0x20,
    Link = 0x40,   // a symbolic link
    Hidden = 0x80, // name begins with "."
};
Q_DECLARE_FLAGS(Attributes, Attribute)
Q_DECLARE_OPERATORS_FOR_FLAGS(Attributes)

// What a folder lists, as the shell controls' ObjectTypes ask for it.
enum class ObjectType : unsigned {
    Folders = 0x1,
    NonFolders = 0x2,
    Hidden = 0x4,
};
Q_DECLARE_FLAGS(ObjectTypes, ObjectType)
Q_DECLARE_OPERATORS_FOR_FLAGS(ObjectTypes)

// The host's kind of a file-system item, from d_type or fstatat (never by opening it).
enum class FileType : unsigned char { Unknown, Directory, Regular, Symlink, Other, Virtual };

enum class DriveKind : unsigned char { Fixed, Removable, CdRom, CdWriter };

// One child of a folder, as the enumeration delivers it. Its values live in one shared,
// reference-counted block that holds the id and the name inline: a child costs a single
// allocation, a copy costs a pointer, so a folder and every view of it hold the same children
// without holding their names again, and lists of children sort and merge by moving pointers.
// A block is never changed while shared (a setter on a shared child copies it first), so
// copies may be read on any thread. The views that id() and name() return live as long as
// the child they come from, or a copy of it, is neither changed nor destroyed.
class ChildItem {
public:
    ChildItem() = default;
    ChildItem(QByteArrayView id, QStringView name, Attributes attributes = {},
              FileType type = FileType::Unknown);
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
    // The in-folder display name, also the name for editing.
    QStringView name() const
    {
        return m_block ? QStringView(m_block->nameData(), m_block->nameSize) : QStringView();
    }
    Attributes attributes() const { return m_block ? m_block->attributes : Attributes(); }
    FileType type() const { return m_block ? m_block->type : FileType::Unknown; }
    bool isNull() const { return !m_block; }

    void setId(QByteArrayView id);
    void setName(QStringView name);
    void setAttributes(Attributes attributes);
    void setAttribute(Attribute attribute, bool on = true);
    void setType(FileType type);

    // True when the item passes the ObjectTypes filter.
    bool matches(ObjectTypes types) const;

private:
    // The header of a child's block; the name's UTF-16 code units and then the id's bytes
    // follow it, each with a terminating zero.
    struct Block {
        std::atomic<int> references{1};
        quint32 nameSize = 0;
        quint32 idSize = 0;
        Attributes attributes;
        FileType type = FileType::Unknown;

        char16_t* nameData() { return reinterpret_cast<char16_t*>(this + 1); }
        char* idData() { return reinterpret_cast<char*>(nameData() + nameSize + 1); }
        static Block* make(QByteArrayView id, QStringView name, Attributes attributes,
                           FileType type);
        static void destroy(Block* block);
    };
    void retain() const noexcept
    {
        if (m_block)
            m_block->references.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept
    {
        if (m_block && m_block->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            Block::destroy(m_block);
        m_block = nullptr;
    }
    // The block, made this child's own first when it is shared (or a new empty one).
    Block& writable();

    Block* m_block = nullptr; // null for a default-constructed child
};

} // namespace shell

// A child is one pointer: a growing list of children moves them by memory copy.
Q_DECLARE_TYPEINFO(shell::ChildItem, Q_RELOCATABLE_TYPE);

namespace shell {

using ChildItems = QVector<ChildItem>;

// Lets go of a list of children. A long one is let go on a worker of Qt's global thread
// pool, so that freeing the names of a million children does not hold up the GUI thread.
void releaseChildren(ChildItems&& items);

} // namespace shell

Q_DECLARE_METATYPE(shell::ChildItem)
Q_DECLARE_METATYPE(shell::ChildItems)
