#include <verbs/TransferRate.h>

#include <cmath>

namespace shell {

void TransferRate::sample(Clock::time_point at, qint64 bytesDone)
{
    m_samples.emplace_back(at, bytesDone);
    // The oldest kept is the last one at or before the window's start: the rate spans the
    // whole window once the transfer has run that long.
    while (m_samples.size() > 2 && at - m_samples[1].first >= window)
        m_samples.pop_front();
    const auto& [from, bytesFrom] = m_samples.front();
    if (at - from < shortest)
        return;
    m_bytesPerSecond =
        double(bytesDone - bytesFrom) / std::chrono::duration<double>(at - from).count();
}

void TransferRate::restart(Clock::time_point at, qint64 bytesDone)
{
    m_samples.clear();
    m_samples.emplace_back(at, bytesDone);
}

qint64 TransferRate::secondsLeft(qint64 bytesLeft) const
{
    if (m_bytesPerSecond <= 0)
        return -1;
    return bytesLeft <= 0 ? 0 : qint64(std::ceil(double(bytesLeft) / m_bytesPerSecond));
}

} // namespace shell
