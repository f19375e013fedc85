#include <shell/ChildItem.h>
#include <shell/ShellError.h>

#include <QtTest>
#include <cstdint>
#include <sys/mman.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace shell;

namespace {

// Whether the page that holds `address` is mapped in this process (mincore fails with
// ENOMEM on an unmapped range).
bool isMapped(const void* address)
{
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(address) & ~(page - 1);
    unsigned char resident = 0;
    return mincore(reinterpret_cast<void*>(start), page, &resident) == 0;
}

// Many children of one arena, spread over several of its chunks.
ChildItems makeInArena(ChildArena& arena, int count)
{
    ChildItems items;
    for (int i = 0; i < count; ++i) {
        const QByteArray id = "Data " + QByteArray::number(i).rightJustified(7, '0') + ".JPG";
        items.append(ChildItem(arena, id, QString::fromLatin1(id), Attribute::FileSystem,
                               FileType::Regular));
    }
    return items;
}

constexpr int manyChildren = 20000; // several chunks

// manyChildren children whose arena is gone: their chunks live as long as they do.
ChildItems manyOfAGoneArena()
{
    ChildArena arena;
    return makeInArena(arena, manyChildren);
}

} // namespace

// A child is a shared block: copies must stay independent values.
class tst_ChildItem : public QObject {
    Q_OBJECT
private slots:
    void holdsItsValues_data();
    void holdsItsValues();
    void copiesAreIndependent();
    void keepsAttributesAndTypeApart();
    void nullItem();
    void arenaChildrenAreValues();
    void arenaChunksGoBackWithTheirLastChild();
    void arenaChildrenLetGoOnManyThreads();
    void releasedWithoutAThread();
    void releaseCountedUntilFreed();
};

void tst_ChildItem::holdsItsValues_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("heldOnce"); // the name is the id's bytes, not a copy
    QTest::newRow("ascii") << QByteArray("Data 0000001.JPG") << QStringLiteral("Data 0000001.JPG")
                           << true;
    QTest::newRow("empty") << QByteArray() << QString() << true;
    QTest::newRow("not utf-8") << QByteArray("caf\xe9") << QStringLiteral(u"caf\uF0E9") << false;
    QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9") << QStringLiteral(u"caf\u00e9") << false;
    QTest::newRow("long") << QByteArray(255, 'x') << QString(255, QLatin1Char('x')) << true;
    QTest::newRow("same length, other case")
        << QByteArray("photo.jpg") << QStringLiteral("Photo.jpg") << false;
    QTest::newRow("same length, last differs")
        << QByteArray("abc1") << QStringLiteral("abc2") << false;
    QTest::newRow("id's prefix") << QByteArray("abcd") << QStringLiteral("abc") << false;
    QTest::newRow("no name") << QByteArray("abc") << QString() << false;
    QTest::newRow("virtual") << QByteArray("\0C", 2) << QStringLiteral("Local Disk (C:)") << false;
}

void tst_ChildItem::holdsItsValues()
{
    QFETCH(QByteArray, id);
    QFETCH(QString, name);
    QFETCH(bool, heldOnce);
    ChildArena arena;
    const ChildItem onHeap(id, name, Attribute::Folder | Attribute::Hidden, FileType::Directory);
    const ChildItem inArena(arena, id, name, Attribute::Folder | Attribute::Hidden,
                            FileType::Directory);
    // Made again from a child's own name, whichever form that takes.
    const ChildItem again(id, inArena.name(), Attribute::Folder | Attribute::Hidden,
                          FileType::Directory);
    for (const ChildItem* item : {&onHeap, &inArena, &again}) {
        QCOMPARE(item->id().toByteArray(), id);
        QCOMPARE(item->name().toString(), name);
        QCOMPARE(item->name().size(), name.size());
        QCOMPARE(Utf16Name(item->name()).view(), QStringView(name));
        QCOMPARE(item->attributes(), Attribute::Folder | Attribute::Hidden);
        QCOMPARE(item->type(), FileType::Directory);
        // The id is followed by a NUL byte, so it can be handed to the host as it is.
        QCOMPARE(item->id().data()[id.size()], '\0');
        if (!name.isEmpty()) {
            const bool viewsId = item->name().visit([item](auto view) {
                return static_cast<const void*>(view.data()) == item->id().data();
            });
            QCOMPARE(viewsId, heldOnce);
        }
    }
}

void tst_ChildItem::copiesAreIndependent()
{
    ChildItem original("a", u"a", Attribute::FileSystem, FileType::Regular);
    ChildItem copy = original;
    copy.setAttribute(Attribute::ReadOnly);
    copy.setType(FileType::Symlink);
    QCOMPARE(original.attributes(), Attribute::FileSystem);
    QCOMPARE(original.type(), FileType::Regular);
    QCOMPARE(copy.attributes(), Attribute::FileSystem | Attribute::ReadOnly);

    ChildItem renamed = original;
    renamed.setName(u"a longer name than before");
    renamed.setId("b");
    QCOMPARE(original.name().toString(), QStringLiteral("a"));
    QCOMPARE(original.id().toByteArray(), QByteArray("a"));
    QCOMPARE(renamed.name().toString(), QStringLiteral("a longer name than before"));
    QCOMPARE(renamed.id().toByteArray(), QByteArray("b"));
    QCOMPARE(renamed.attributes(), Attribute::FileSystem);

    // A name set from the child's own storage survives the block being replaced.
    renamed.setName(renamed.name().visit([](auto name) { return QAnyStringView(name.left(1)); }));
    QCOMPARE(renamed.name().toString(), QStringLiteral("a"));

    ChildItems list{original, copy, renamed};
    ChildItem moved = std::move(list[0]);
    QVERIFY(list[0].isNull());
    QCOMPARE(moved.name().toString(), QStringLiteral("a"));
    list[1] = list[2];
    QCOMPARE(list[1].id().toByteArray(), QByteArray("b"));
    QCOMPARE(copy.id().toByteArray(), QByteArray("a"));
}

void tst_ChildItem::keepsAttributesAndTypeApart()
{
    // Every attribute and every type, changed one at a time, in a child of an arena (which
    // it must still go back to) and one of the heap.
    const Attributes all = Attribute::Folder | Attribute::FileSystem | Attribute::HasSubfolders |
                           Attribute::SubfoldersSettled | Attribute::Removable |
                           Attribute::ReadOnly | Attribute::Link | Attribute::Hidden |
                           Attribute::Dangling;
    const FileType types[] = {FileType::Unknown,    FileType::Directory, FileType::Regular,
                              FileType::Symlink,    FileType::Other,     FileType::Virtual,
                              FileType::Fifo,       FileType::Socket,    FileType::CharDevice,
                              FileType::BlockDevice};
    auto arena = std::make_unique<ChildArena>();
    for (const FileType type : types) {
        ChildItem inArena(*arena, "Data 0000001.JPG", u"Data 0000001.JPG", all, type);
        ChildItem onHeap("caf\xe9", u"caf\uF0E9", all, type);
        for (ChildItem* item : {&inArena, &onHeap}) {
            QCOMPARE(item->attributes(), all);
            QCOMPARE(item->type(), type);
            item->setType(FileType::Virtual);
            item->setType(type);
            QCOMPARE(item->attributes(), all);
            item->setAttribute(Attribute::Folder, false);
            QCOMPARE(item->attributes(), all & ~Attributes(Attribute::Folder));
            QCOMPARE(item->type(), type);
            item->setAttributes({});
            QCOMPARE(item->attributes(), Attributes());
            QCOMPARE(item->type(), type);
            item->setAttributes(all);
            QCOMPARE(item->attributes(), all);
            QCOMPARE(item->type(), type);
        }
    }
    // The children made in the arena still go back to it.
    const void* chunk = makeInArena(*arena, 1).first().id().data();
    arena.reset();
    QVERIFY(!isMapped(chunk));
}

void tst_ChildItem::nullItem()
{
    ChildItem item;
    QVERIFY(item.isNull());
    QVERIFY(item.id().isEmpty());
    QVERIFY(item.name().isEmpty());
    QCOMPARE(item.attributes(), Attributes());
    item.setAttribute(Attribute::Folder);
    QVERIFY(!item.isNull());
    QVERIFY(item.matches(ObjectType::Folders));
    QVERIFY(!item.matches(ObjectType::NonFolders));
}

void tst_ChildItem::arenaChildrenAreValues()
{
    ChildItem item;
    ChildItem copy;
    {
        ChildArena arena;
        item = ChildItem(arena, "caf\xe9", u"caf\uF0E9", Attribute::FileSystem, FileType::Regular);
        copy = item;
    }
    // The arena is gone; its children are not.
    QCOMPARE(item.id().toByteArray(), QByteArray("caf\xe9"));
    QCOMPARE(item.id().data()[item.id().size()], '\0');
    QCOMPARE(item.name().toString(), QStringLiteral(u"caf\uF0E9"));
    // A setter on a shared child copies it; the other copy keeps its values.
    copy.setAttribute(Attribute::Hidden);
    copy.setName(u"other");
    QCOMPARE(item.attributes(), Attribute::FileSystem);
    QCOMPARE(item.name().toString(), QStringLiteral(u"caf\uF0E9"));
    QCOMPARE(copy.attributes(), Attribute::FileSystem | Attribute::Hidden);
    QCOMPARE(copy.id().toByteArray(), QByteArray("caf\xe9"));
    // A child no one shares is changed where it is.
    item.setType(FileType::Symlink);
    QCOMPARE(item.type(), FileType::Symlink);
    // A block too large for a chunk comes from the heap and behaves alike.
    ChildArena arena;
    const QByteArray longId(ChildItem::maxLength, 'x');
    const ChildItem large(arena, longId, u"x", {}, FileType::Regular);
    QCOMPARE(large.id().toByteArray(), longId);
    // Past the longest a block can say, a child is refused, never cut short.
    const QByteArray tooLong(ChildItem::maxLength + 1, 'x');
    QVERIFY_THROWS_EXCEPTION(ShellError, ChildItem(arena, tooLong, u"x", {}, FileType::Regular));
    QVERIFY_THROWS_EXCEPTION(ShellError, ChildItem("x", QString::fromLatin1(tooLong)));
}

void tst_ChildItem::arenaChunksGoBackWithTheirLastChild()
{
    auto arena = std::make_unique<ChildArena>();
    ChildItems items = makeInArena(*arena, manyChildren);
    const void* first = items.first().id().data();
    const void* last = items.last().id().data();
    QVERIFY(quintptr(last) / ChildArena::chunkSize != quintptr(first) / ChildArena::chunkSize);
    ChildItem kept = items.first();
    arena.reset();
    items = ChildItems();
    // The first chunk stays while one of its children lives; the others are gone.
    QVERIFY(isMapped(first));
    QVERIFY(!isMapped(last));
    QCOMPARE(kept.name().toString(), QStringLiteral("Data 0000000.JPG"));
    kept = ChildItem();
    QVERIFY(!isMapped(first));

    // The chunk an arena is still filling stays until the arena moves on or ends.
    ChildArena open;
    ChildItem one(open, "a", u"a", {}, FileType::Regular);
    const void* at = one.id().data();
    one = ChildItem();
    QVERIFY(isMapped(at));
}

void tst_ChildItem::arenaChildrenLetGoOnManyThreads()
{
    ChildItems items = manyOfAGoneArena();
    const void* first = items.first().id().data();
    const void* last = items.last().id().data();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        ChildItems copy = items;
        copy.detach(); // each thread lets go of its own references to the same blocks
        threads.emplace_back([copy = std::move(copy)]() mutable { copy = ChildItems(); });
    }
    items = ChildItems();
    for (auto& thread : threads)
        thread.join();
    QVERIFY(!isMapped(first));
    QVERIFY(!isMapped(last));
}

// A big list is freed on a thread of its own; where none can be made (here: no address
// space for its stack), on this one, and nothing is left waiting for that thread.
void tst_ChildItem::releasedWithoutAThread()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address sanitizer reserves more address space than any limit allows");
#endif
    ChildItems items = manyOfAGoneArena();
    const void* last = items.last().id().data();
    rlimit was{};
    QCOMPARE(::getrlimit(RLIMIT_AS, &was), 0);
    rlimit none = was;
    none.rlim_cur = 0; // nothing more can be mapped; what is mapped stays
    QCOMPARE(::setrlimit(RLIMIT_AS, &none), 0);
    releaseChildren(std::move(items));
    QCOMPARE(::setrlimit(RLIMIT_AS, &was), 0);
    QVERIFY(items.isEmpty());
    // A stack kept from an earlier thread may still be had: then a thread frees the list.
    QTRY_COMPARE(releasesUnderWay(), 0);
    QTRY_VERIFY(!isMapped(last));
}

// A release on its own thread is counted until its list is freed: a wait for the count
// finds the memory given back.
void tst_ChildItem::releaseCountedUntilFreed()
{
    ChildItems items = manyOfAGoneArena();
    const void* first = items.first().id().data();
    const void* last = items.last().id().data();
    releaseChildren(std::move(items));
    QTRY_COMPARE(releasesUnderWay(), 0);
    QVERIFY(!isMapped(first));
    QVERIFY(!isMapped(last));
}

QTEST_GUILESS_MAIN(tst_ChildItem)
#include "tst_childitem.moc"
