#include <listing/DirectoryReader.h>

#include <host/ThreadBudget.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace shell {

namespace {

// How often a taker waiting for the reading thread looks whether it was cancelled.
constexpr auto cancelPoll = std::chrono::milliseconds(20);

void noteAnswer(const std::shared_ptr<std::atomic<qint64>>& answered)
{
    if (answered)
        answered->store(std::chrono::steady_clock::now().time_since_epoch().count(),
                        std::memory_order_relaxed);
}

// Reading threads that have not returned.
std::atomic<int> readers{0};
// Helpers filling in types that have not returned.
std::atomic<int> fillers{0};

bool isCancelled(const std::shared_ptr<std::atomic<bool>>& cancelled)
{
    return cancelled && cancelled->load(std::memory_order_relaxed);
}

} // namespace

struct DirectoryReader::Buffer {
    alignas(8) char data[bufferSize];
    long size = 0;

    // Reads the next records; returns 0, or the errno of the failed read (size 0 at the end).
    int read(int fd)
    {
        size = syscall(SYS_getdents64, fd, data, sizeof data);
        if (size >= 0)
            return 0;
        size = 0;
        return errno;
    }
    // Where each group of typeGroup records ends, when any record's type is unknown; else
    // nothing.
    std::vector<long> unknownGroups() const
    {
        std::vector<long> ends;
        bool unknown = false;
        int inGroup = 0;
        for (long offset = 0; offset < size;) {
            const auto* entry = reinterpret_cast<const DirectoryRecord*>(data + offset);
            offset += entry->d_reclen;
            unknown = unknown || entry->d_type == DT_UNKNOWN;
            if (++inGroup == typeGroup || offset >= size) {
                ends.push_back(offset);
                inGroup = 0;
            }
        }
        if (!unknown)
            ends.clear();
        return ends;
    }
};

// The types of one buffer's entries being filled in, group by group, by the taker and up to
// typeFillers helpers at once; the taker hands the groups on in order as they are done. The
// helpers co-own the buffer and a descriptor of the directory, so one stuck on a hung mount
// touches nothing freed.
struct DirectoryReader::Fill {
    std::unique_ptr<Buffer> buffer;
    std::shared_ptr<const HostDirectory> directory; // the helpers' descriptor, when there is one
    int fd = -1;
    std::shared_ptr<std::atomic<bool>> cancelled;
    std::shared_ptr<std::atomic<qint64>> answered;
    bool fillFromOwn = false;    // the buffer is the taker's own, not the reader's
    int helpers = 0;             // started for it
    std::vector<long> ends;      // where each group ends in the buffer
    std::atomic<size_t> next{0}; // the next group nobody has taken
    std::atomic<bool> abandoned{false};
    std::mutex mutex;
    std::condition_variable changed; // a group was done
    std::vector<char> done;          // guarded by mutex, one per group
    size_t handed = 0;               // groups handed on: the taker's only

    long begin(size_t group) const { return group == 0 ? 0 : ends[group - 1]; }
    // Takes the next group and gives each entry of an unknown type the type of what it names,
    // as classifyEntry would learn it (one that cannot be looked at stays unknown); every
    // call answered is an answer of the host. False when every group was taken.
    bool fillNext()
    {
        const size_t group = next.fetch_add(1);
        if (group >= ends.size())
            return false;
        for (long offset = begin(group); offset < ends[group];) {
            auto* entry = reinterpret_cast<DirectoryRecord*>(buffer->data + offset);
            offset += entry->d_reclen;
            if (entry->d_type != DT_UNKNOWN || abandoned || isCancelled(cancelled))
                continue;
            struct stat st;
            if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                entry->d_type = IFTODT(st.st_mode);
            noteAnswer(answered);
        }
        {
            std::lock_guard lock(mutex);
            done[group] = 1;
        }
        changed.notify_all();
        return true;
    }
    static void help(std::shared_ptr<Fill> fill)
    {
        while (!fill->abandoned && fill->fillNext()) {
        }
        fillers.fetch_sub(1);
    }
};

struct DirectoryReader::Shared {
    HostDirectory directory; // the reading thread's own descriptor
    std::shared_ptr<std::atomic<bool>> cancelled;
    std::shared_ptr<std::atomic<qint64>> answered;

    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by mutex:
    std::deque<std::unique_ptr<Buffer>> filled; // read, in order, not taken yet
    std::vector<std::unique_ptr<Buffer>> spare; // given back by the taker
    int made = 0;                               // buffers in all
    bool ended = false;                         // the reader has read its last
    int error = 0;                              // of the failed read
    bool reading = false;                       // in getdents64 or fstatat now
    bool abandoned = false;                     // the taker wants nothing more
};

DirectoryReader::DirectoryReader(const HostDirectory& directory,
                                 std::shared_ptr<std::atomic<bool>> cancelled,
                                 std::shared_ptr<std::atomic<qint64>> answered)
    : m_directory(directory), m_cancelled(std::move(cancelled)), m_answered(std::move(answered))
{
}

DirectoryReader::~DirectoryReader()
{
    if (m_fill)
        m_fill->abandoned = true;
    if (!m_reader.joinable())
        return;
    bool stuck = false;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->abandoned = true;
        stuck = m_shared->reading;
    }
    m_shared->changed.notify_all();
    // A reader in a call gives up on its own once the call returns; the others stop now.
    if (stuck)
        m_reader.detach();
    else
        m_reader.join();
}

std::span<const char> DirectoryReader::next()
{
    if (m_ended || isCancelled(m_cancelled))
        return {};
    if (m_fill) {
        if (m_fill->handed < m_fill->ends.size())
            return handOnFilled();
        endFill();
    }
    if (m_shared)
        return handOn(take(), false);
    if (!m_own)
        m_own = std::make_unique<Buffer>();
    m_error = m_own->read(m_directory.fd());
    noteAnswer(m_answered);
    if (m_error || m_own->size == 0) {
        m_ended = true;
        return {};
    }
    m_readHere += m_own->size;
    // Likely a long directory (a file system may give a page at a time): the rest is read
    // ahead while this buffer is taken.
    if (!m_readerAsked && m_readHere > bufferSize / 2)
        startReader();
    return handOn({m_own->data, size_t(m_own->size)}, true);
}

std::span<const char> DirectoryReader::handOn(std::span<const char> records, bool own)
{
    std::unique_ptr<Buffer>& holder = own ? m_own : m_taken;
    if (records.empty() || !holder)
        return records;
    std::vector<long> ends = holder->unknownGroups();
    if (ends.empty())
        return records;
    // Types to fill in (a drive that lists none, as plain NFS): on several threads, the
    // entries handed on in groups as they are done, so that a slow drive shows its first
    // entries after a few calls rather than after a whole buffer's.
    m_fill = std::make_shared<Fill>();
    Fill& fill = *m_fill;
    fill.buffer = std::move(holder);
    fill.fillFromOwn = own;
    fill.fd = m_directory.fd();
    fill.cancelled = m_cancelled;
    fill.answered = m_answered;
    fill.ends = std::move(ends);
    fill.done.assign(fill.ends.size(), 0);
    if (!m_fillDirectory && !m_fillDirectoryAsked) {
        m_fillDirectoryAsked = true;
        HostDirectory own = m_directory.duplicate();
        if (own.isOpen())
            m_fillDirectory = std::make_shared<const HostDirectory>(std::move(own));
    }
    if (m_fillDirectory) {
        // The helpers read through their own descriptor, which outlives this job's.
        fill.directory = m_fillDirectory;
        fill.fd = m_fillDirectory->fd();
        const int helpers = int(std::min<size_t>(typeFillers, fill.ends.size() - 1));
        for (int i = 0; i < helpers; ++i) {
            if (fillers.fetch_add(1) >= maxFillers) {
                fillers.fetch_sub(1);
                break; // fewer helpers: the taker fills what is left itself
            }
            std::thread helper =
                ThreadBudget::instance().start([fill = m_fill] { Fill::help(fill); });
            if (!helper.joinable()) {
                fillers.fetch_sub(1);
                break;
            }
            helper.detach();
            ++fill.helpers;
        }
    }
    return handOnFilled();
}

std::span<const char> DirectoryReader::handOnFilled()
{
    Fill& fill = *m_fill;
    // With helpers, the taker only waits, sending on what it holds meanwhile: a helper may be
    // stuck on an entry. Without, it fills the groups itself.
    for (;;) {
        {
            std::unique_lock lock(fill.mutex);
            if (fill.done[fill.handed])
                break;
            if (fill.helpers > 0 || fill.next >= fill.ends.size()) {
                if (m_beforeWait) {
                    lock.unlock();
                    m_beforeWait();
                    lock.lock();
                    if (fill.done[fill.handed])
                        break;
                }
                fill.changed.wait_for(lock, cancelPoll);
                if (isCancelled(m_cancelled))
                    return {};
                continue;
            }
        }
        fill.fillNext();
    }
    size_t last = fill.handed;
    {
        std::lock_guard lock(fill.mutex);
        while (last < fill.ends.size() && fill.done[last])
            ++last;
    }
    const long from = fill.begin(fill.handed);
    fill.handed = last;
    return {fill.buffer->data + from, size_t(fill.ends[last - 1] - from)};
}

void DirectoryReader::endFill()
{
    // Every group is done; a helper may still hold the fill a moment longer, and then the
    // buffer goes with it.
    std::unique_ptr<Buffer>& holder = m_fill->fillFromOwn ? m_own : m_taken;
    const bool own = m_fill->fillFromOwn;
    if (m_fill.use_count() == 1)
        holder = std::move(m_fill->buffer);
    m_fill.reset();
    if (!holder && !own && m_shared) {
        std::lock_guard lock(m_shared->mutex);
        --m_shared->made; // the reader may make another in its place
        m_shared->changed.notify_all();
    }
}

int DirectoryReader::runningReaders()
{
    return readers.load();
}

void DirectoryReader::startReader()
{
    // Past maxReaders (stuck ones among them), or without a descriptor for the thread, the
    // directory is read here.
    m_readerAsked = true;
    if (readers.fetch_add(1) >= maxReaders) {
        readers.fetch_sub(1);
        return;
    }
    HostDirectory own = m_directory.duplicate();
    if (!own.isOpen()) {
        readers.fetch_sub(1);
        return;
    }
    try {
        auto shared = std::make_shared<Shared>();
        shared->directory = std::move(own);
        shared->cancelled = m_cancelled;
        shared->answered = m_answered;
        m_reader = ThreadBudget::instance().start([shared] { readAhead(shared); });
        if (m_reader.joinable())
            m_shared = std::move(shared);
        else
            readers.fetch_sub(1); // no thread to be had (ThreadBudget): read here
    } catch (...) {
        readers.fetch_sub(1);
        throw;
    }
}

std::span<const char> DirectoryReader::take()
{
    std::unique_lock lock(m_shared->mutex);
    if (m_taken) {
        m_shared->spare.push_back(std::move(m_taken));
        if (m_shared->made == maxBuffers)
            m_shared->changed.notify_all(); // the reader may wait for it
    }
    while (m_shared->filled.empty() && !m_shared->ended) {
        if (m_beforeWait) {
            lock.unlock();
            m_beforeWait();
            lock.lock();
            if (!m_shared->filled.empty() || m_shared->ended)
                break;
        }
        // The cancelling side does not know this wait: it is looked at now and then.
        m_shared->changed.wait_for(lock, cancelPoll);
        if (isCancelled(m_cancelled))
            return {};
    }
    if (m_shared->filled.empty()) {
        m_ended = true;
        m_error = m_shared->error;
        return {};
    }
    m_taken = std::move(m_shared->filled.front());
    m_shared->filled.pop_front();
    return {m_taken->data, size_t(m_taken->size)};
}

void DirectoryReader::readAhead(std::shared_ptr<Shared> shared)
{
    struct Counted {
        ~Counted() { readers.fetch_sub(1); }
    } counted;
    const int fd = shared->directory.fd();
    for (;;) {
        std::unique_ptr<Buffer> buffer;
        {
            std::unique_lock lock(shared->mutex);
            shared->changed.wait(lock, [&] {
                return shared->abandoned || !shared->spare.empty() || shared->made < maxBuffers;
            });
            if (shared->abandoned)
                return;
            if (!shared->spare.empty()) {
                buffer = std::move(shared->spare.back());
                shared->spare.pop_back();
            } else {
                // No memory for the next buffer ends the reading as a failed read would.
                buffer.reset(new (std::nothrow) Buffer);
                if (!buffer) {
                    shared->ended = true;
                    shared->error = ENOMEM;
                    lock.unlock();
                    shared->changed.notify_all();
                    return;
                }
                ++shared->made;
            }
            shared->reading = true;
        }
        int error = 0;
        buffer->size = 0;
        if (!isCancelled(shared->cancelled)) {
            error = buffer->read(fd);
            noteAnswer(shared->answered);
        }
        std::unique_lock lock(shared->mutex);
        shared->reading = false;
        const bool last = buffer->size == 0;
        if (last) {
            shared->ended = true;
            shared->error = error;
        } else {
            shared->filled.push_back(std::move(buffer));
        }
        lock.unlock();
        shared->changed.notify_all();
        if (last)
            return;
    }
}

} // namespace shell
