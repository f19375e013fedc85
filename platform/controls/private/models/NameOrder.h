#pragma once

#include <QAnyStringView>

namespace controls {

// The order of names in the shell controls: case-insensitive, runs of digits compared by
// their numeric value, punctuation before digits before letters, accents ignored unless
// they are the only difference. It agrees with QCollator in numeric, case-insensitive mode
// for the characters it knows, but compares without allocating or building sort keys, so
// that a million names sort in a fraction of a second on a worker. Names equal in that order
// are ranked by their code units, which makes it a total order. A name may come as UTF-16 or
// as Latin-1 (as children hold plain ASCII names); either compares the same. Thread-safe.
int compareNames(QAnyStringView a, QAnyStringView b);

// The same order, always found element by element, without the shortcut compareNames takes
// where two names first differ in a digit or a plain character. Tests hold the two together.
int compareNamesInFull(QAnyStringView a, QAnyStringView b);

inline bool nameLess(QAnyStringView a, QAnyStringView b)
{
    return compareNames(a, b) < 0;
}

} // namespace controls
