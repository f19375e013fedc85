#pragma once

#include <host/HostDirectory.h>

#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>
#include <span>
#include <thread>

namespace shell {

// Reads an open directory with getdents64 into buffers ahead of the thread that takes them,
// in order. A directory longer than one buffer is read on a thread of its own from there on,
// so that reading the next entries overlaps with what the taker makes of the last ones; a
// short one costs no thread. An entry whose type the host left unknown has it filled in
// (fstatat, never following a link) by the taker and up to typeFillers helper threads, and
// the entries are handed on in groups of typeGroup as their types are known.
//
// The reading thread co-owns its own descriptor and buffers: a taker that is cancelled, or
// stops early, leaves it behind while it waits in a call that does not return, and it stops
// on its own once the call returns; while maxReaders threads read (a mount that hangs part
// way through every listing), a new listing is read on its job's thread alone. Each answer of
// the host is noted in `answered`. One object per job, used by the job's thread only.
class DirectoryReader {
public:
    DirectoryReader(const HostDirectory& directory, std::shared_ptr<std::atomic<bool>> cancelled,
                    std::shared_ptr<std::atomic<qint64>> answered);
    ~DirectoryReader();
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    // The next buffer of records (visitEntries walks it), valid until the next call; empty at
    // the end, after a failed read (error()) or once cancelled.
    std::span<const char> next();
    // Runs on the taker's thread before next() waits for the host (a read, a type being filled
    // in), and again every few milliseconds while it waits, so that what the taker holds from
    // earlier entries can be sent on meanwhile.
    void setBeforeWait(std::function<void()> beforeWait) { m_beforeWait = std::move(beforeWait); }
    // The errno of the read that failed, or 0.
    int error() const { return m_error; }
    // Whether a thread of its own has read ahead.
    bool readsAhead() const { return bool(m_shared); }
    // How many reading threads have not returned, in the process. For tests.
    static int runningReaders();

    // The size of one buffer, and how many may wait for the taker at once.
    static constexpr long bufferSize = 32 * 1024;
    static constexpr int maxBuffers = 16;
    // Reading threads in the process at most, stuck ones included.
    static constexpr int maxReaders = 16;
    // Entries whose types are filled in and handed on together, helpers per buffer beside the
    // taker, and helpers in the process at most (stuck ones included).
    static constexpr int typeGroup = 32;
    static constexpr int typeFillers = 4;
    static constexpr int maxFillers = 32;

private:
    struct Shared;
    struct Buffer;
    struct Fill;
    // Hands on records just read or taken: at once, or in groups as their types are filled.
    std::span<const char> handOn(std::span<const char> records, bool own);
    std::span<const char> handOnFilled();
    void endFill();
    static void readAhead(std::shared_ptr<Shared> shared);
    void startReader();
    std::span<const char> take();

    const HostDirectory& m_directory; // the job's, which outlives this
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    std::shared_ptr<std::atomic<qint64>> m_answered;
    std::unique_ptr<Buffer> m_own;    // read on the job's thread, before there is a reader
    long m_readHere = 0;              // bytes read on the job's thread
    bool m_readerAsked = false;       // a reader was started, or could not be
    std::shared_ptr<Shared> m_shared; // with the reading thread, once it runs
    std::unique_ptr<Buffer> m_taken;  // the reading thread's buffer handed out last
    std::thread m_reader;
    std::function<void()> m_beforeWait;
    std::shared_ptr<Fill> m_fill; // the buffer whose types are being filled in
    std::shared_ptr<const HostDirectory> m_fillDirectory; // the fill helpers' descriptor
    bool m_fillDirectoryAsked = false;
    int m_error = 0;
    bool m_ended = false;
};

} // namespace shell
