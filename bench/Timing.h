#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <vector>

// Timing helpers of the benchmark programs.

// One frame at 60 Hz: the longest the event loop may be held.
inline constexpr double frameMs = 16.0;

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Milliseconds since the timer started, with the nanoseconds it holds.
inline double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The longest time the event loop did not turn while it lives: a timer that should fire
// every millisecond tells how long the loop was held up.
class StallWatch {
public:
    StallWatch()
    {
        m_sinceTick.start();
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { tick(); });
        m_ticker.start();
    }
    double longest()
    {
        tick();
        return m_longest;
    }

private:
    void tick()
    {
        m_longest = std::max(m_longest, msSince(m_sinceTick));
        m_sinceTick.restart();
    }
    QElapsedTimer m_sinceTick;
    double m_longest = 0;
    QTimer m_ticker;
};
