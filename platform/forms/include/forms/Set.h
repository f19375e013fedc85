#pragma once

#include <cstdint>
#include <initializer_list>

namespace forms {

// A set of identifiers of one enumeration (values 0 to 63), as layouts write them: [a, b].
template <class E> class Set {
public:
    constexpr Set() = default;
    constexpr Set(std::initializer_list<E> values)
    {
        for (E value : values)
            insert(value);
    }

    constexpr void insert(E value) { m_bits |= bit(value); }
    constexpr void remove(E value) { m_bits &= ~bit(value); }
    constexpr bool contains(E value) const { return (m_bits & bit(value)) != 0; }
    constexpr bool isEmpty() const { return m_bits == 0; }

    friend constexpr bool operator==(Set, Set) = default;

private:
    static constexpr std::uint64_t bit(E value)
    {
        return std::uint64_t(1) << static_cast<unsigned>(value);
    }
    std::uint64_t m_bits = 0;
};

} // namespace forms
