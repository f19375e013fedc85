#pragma once

#include <QStringView>

namespace controls {

// The order of names in the shell controls: case-insensitive, runs of digits compared by
// their numeric value, punctuation before digits before letters, accents ignored unless
// they are the only difference. It agrees with QCollator in numeric, case-insensitive mode
// for the characters it knows, but compares without allocating or building sort keys, so
// that a million names sort in a fraction of a second on a worker. Names equal in that order
// are ranked by their code units, which makes it a total order. Thread-safe.
int compareNames(QStringView a, QStringView b);

// The same order, always found element by element, without the shortcut compareNames takes
// where two names first differ in a digit or a plain character. Tests hold the two together.
int compareNamesInFull(QStringView a, QStringView b);

inline bool nameLess(QStringView a, QStringView b)
{
    return compareNames(a, b) < 0;
}

} // namespace controls
