/*
 * Reads the size, modification time and mode of many children of one directory, through a single
 * descriptor and on several threads at once. fill() completes the items that have no details yet,
 * while changed() reads all of them again and returns copies of those that differ. Both hand out
 * index ranges through inPieces(), so no two threads work on the same index. If the directory
 * could not be opened, fill() does nothing and changed() returns an empty list.
 */
#include <shell/DetailsReader.h>

#include <shell/PoolWork.h>

#include <QThread>
#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace shell {
namespace {

using Details = ChildItem::Details;

Details statChild(int dirFd, const ChildItem& child)
{
    // A link shows what it leads to; a dangling one shows itself.
    struct statx buffer {};
    const QByteArray id = child.id().toByteArray();
    constexpr unsigned mask = STATX_SIZE | STATX_MTIME | STATX_TYPE | STATX_MODE;
    // The first call follows a link, the second describes the link itself. The flags accept cached
    // attributes and keep the lookup from triggering an automount at the child.
    if (::statx(dirFd, id.constData(), AT_STATX_DONT_SYNC | AT_NO_AUTOMOUNT, mask, &buffer) != 0 &&
        ::statx(dirFd, id.constData(), AT_STATX_DONT_SYNC | AT_NO_AUTOMOUNT | AT_SYMLINK_NOFOLLOW,
                mask, &buffer) != 0)
        return {0, ChildItem::unknownTime, 0};
    // A file system may leave out fields; those whose bit is missing from stx_mask keep these
    // values for "unknown".
    Details details{0, ChildItem::unknownTime, 0};
    if (buffer.stx_mask & STATX_SIZE)
        details.size = qint64(buffer.stx_size);
    // In milliseconds: 5 s and 250000000 ns give 5250.
    if (buffer.stx_mask & STATX_MTIME)
        details.modified =
            qint64(buffer.stx_mtime.tv_sec) * 1000 + qint64(buffer.stx_mtime.tv_nsec) / 1000000;
    // Type and permissions share this one field, so half an answer is not used.
    if ((buffer.stx_mask & (STATX_TYPE | STATX_MODE)) == (STATX_TYPE | STATX_MODE))
        details.mode = buffer.stx_mode;
    return details;
}

// Runs work(first, end) over [0, count) in pieces, on this thread and on those of the
// global pool that are idle now: none is waited for to start, so a pool busy with callers
// like this one, or holding a thread the host never made, cannot hold it.
template <typename Work> void inPieces(qsizetype count, const Work& work)
{
    constexpr qsizetype piece = 512;
    std::atomic<qsizetype> next{0};
    const std::function<void()> take = [&] {
        // Each fetch_add() gives a range to one thread only: 1300 items go out as 0 to 512, 512 to
        // 1024 and 1024 to 1300. Relaxed order is enough, as the counter publishes no other data.
        for (qsizetype first; (first = next.fetch_add(piece, std::memory_order_relaxed)) < count;)
            work(first, std::min(count, first + piece));
    };
    // The number counts helpers besides this thread: 1300 items ask for at most 1, fewer than 1024
    // for none. take refers to locals, so no helper may still run it after share() returns.
    PoolWork::share(int(std::min<qsizetype>(QThread::idealThreadCount(), count / piece) - 1), take);
}

} // namespace

DetailsReader::DetailsReader(const QByteArray& hostPath)
    : m_fd(::open(hostPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
}

DetailsReader::~DetailsReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void DetailsReader::fill(const ChildItems& items) const
{
    if (!isOpen())
        return;
    const int fd = m_fd;
    inPieces(items.size(), [&](qsizetype first, qsizetype end) {
        for (qsizetype i = first; i < end; ++i) {
            if (!items[i].hasDetails()) {
                const Details details = statChild(fd, items[i]);
                items[i].fillDetails(details);
            }
        }
    });
}

ChildItems DetailsReader::changed(const ChildItems& items) const
{
    ChildItems result;
    if (!isOpen())
        return result;
    const int fd = m_fd;
    // Sized in advance, so that threads write to separate slots and nothing is reallocated under
    // them.
    std::vector<Details> read(size_t(items.size()));
    inPieces(items.size(), [&](qsizetype first, qsizetype end) {
        for (qsizetype i = first; i < end; ++i)
            read[size_t(i)] = statChild(fd, items[i]);
    });
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Details& details = read[size_t(i)];
        const ChildItem& item = items[i];
        // An item that never had details counts as changed.
        if (item.hasDetails()) {
            const Details held = item.details();
            if (held.size == details.size && held.modified == details.modified &&
                held.mode == details.mode)
                continue;
        }
        ChildItem copy = item;
        copy.setDetails(details);
        result.append(std::move(copy));
    }
    return result;
}

} // namespace shell
