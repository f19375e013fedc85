#include <listing/DirectoryReader.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <system_error>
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
    // Gives every entry of an unknown type the type of what it names, as classifyEntry would
    // learn it; one that cannot be looked at stays unknown.
    void fillTypes(int fd)
    {
        for (long offset = 0; offset < size;) {
            auto* entry = reinterpret_cast<DirectoryRecord*>(data + offset);
            offset += entry->d_reclen;
            struct stat st;
            if (entry->d_type == DT_UNKNOWN &&
                fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                entry->d_type = IFTODT(st.st_mode);
        }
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
    if (m_shared)
        return take();
    if (!m_own)
        m_own = std::make_unique<Buffer>();
    m_error = m_own->read(m_directory.fd());
    noteAnswer(m_answered);
    if (m_error || m_own->size == 0) {
        m_ended = true;
        return {};
    }
    m_own->fillTypes(m_directory.fd());
    m_readHere += m_own->size;
    // Likely a long directory (a file system may give a page at a time): the rest is read
    // ahead while this buffer is taken.
    if (!m_readerAsked && m_readHere > bufferSize / 2)
        startReader();
    return {m_own->data, size_t(m_own->size)};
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
        m_reader = std::thread(readAhead, shared);
        m_shared = std::move(shared);
    } catch (const std::system_error&) {
        readers.fetch_sub(1); // no thread to be had (the process's limit): read here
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
            buffer->fillTypes(fd);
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
