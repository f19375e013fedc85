#pragma once

#include <QtGlobal>
#include <chrono>
#include <deque>
#include <utility>

namespace shell {

// The rate of a transfer over its last few seconds and the time left at that rate, from the
// bytes done as they are told with the time they were done at (the caller's clock, so that
// any sequence of times can be given). Time that moved no bytes of the transfer's own (the
// sources being counted, a question waiting for the user) is left out by restart(). Owned
// by one thread.
class TransferRate {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds window{3};
    // A rate is measured over at least this long, never over a few chunks' noise.
    static constexpr std::chrono::milliseconds shortest{200};

    void sample(Clock::time_point at, qint64 bytesDone);
    // The time before `at` is not measured; the last rate stands until a new one is.
    void restart(Clock::time_point at, qint64 bytesDone);
    // Bytes a second over the window (or since restart), 0 until known.
    double bytesPerSecond() const { return m_bytesPerSecond; }
    // Whole seconds to move bytesLeft at that rate, rounded up; -1 while it is not known.
    qint64 secondsLeft(qint64 bytesLeft) const;

private:
    std::deque<std::pair<Clock::time_point, qint64>> m_samples; // oldest first
    double m_bytesPerSecond = 0;
};

} // namespace shell
