#pragma once

// Watches the GUI thread's event loop while it lives: the longest time between two of its
// turns, including the time a test's own synchronous call (a click, a key) held the thread.
// A window that stays responsive keeps every turn short.

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

class LoopTurns {
public:
    LoopTurns()
    {
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_sinceLast.restart()); });
        m_sinceLast.start();
        m_tick.start();
    }
    LoopTurns(const LoopTurns&) = delete;
    LoopTurns& operator=(const LoopTurns&) = delete;

    // In milliseconds, the turn under way counted too.
    qint64 longest() const { return std::max(m_longest, m_sinceLast.elapsed()); }

private:
    QTimer m_tick;             // GUI thread only, as every member
    QElapsedTimer m_sinceLast; // since the last turn
    qint64 m_longest = 0;
};
