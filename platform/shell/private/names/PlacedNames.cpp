#include <names/PlacedNames.h>

#include <algorithm>
#include <bit>
#include <sys/mman.h>
#include <unistd.h>

namespace shell {

void PlacedNames::zeroUpTo(size_t* written, size_t end)
{
    end = std::min(end, m_slots.size());
    if (end > *written)
        std::memset(&m_slots[*written], 0, (end - *written) * sizeof(quint64));
    *written = std::max(*written, end);
}

void PlacedNames::grow()
{
    Slots old = std::exchange(m_slots, Slots(m_slots.empty() ? 256 : m_slots.size() * 2));
    const int oldShift = m_shift;
    m_shift = 32 - std::countr_zero(m_slots.size());
    // The old table goes back to the system a span at a time as it is read, and the new
    // one is touched only as it fills, so that growing a big table never holds both.
    // Each new page is written before it is read: a page read first is the shared zero
    // page, and writing it then has every processor that runs this process flush its
    // TLB, once a page. The slots placed in order are written in order; the few that
    // wrapped round the old table's end go last.
    constexpr size_t span = 4096; // slots: 32 KiB
    size_t written = 0;
    std::vector<quint64> wrapped;
    for (size_t first = 0; first < old.size(); first += span) {
        const size_t end = std::min(old.size(), first + span);
        for (size_t i = first; i < end; ++i) {
            if (old[i] == 0)
                continue;
            if (size_t(quint32(old[i] >> 32)) >> oldShift > i)
                wrapped.push_back(old[i]);
            else
                place(old[i], &written);
        }
        old.forget(first, end);
    }
    zeroUpTo(&written, m_slots.size());
    for (const quint64 slot : wrapped)
        place(slot);
}

} // namespace shell
