#include <models/NameOrder.h>

#include <shell/ChildItem.h>

#include <QCollator>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>

namespace controls {
namespace {

// Primary weights are (rank << 21) | code point, so that characters outside ASCII sort by
// code point inside the group their category puts them in. Weight 0 means "ignored".
using Weight = std::uint64_t;

struct AsciiTable {
    std::array<Weight, 128> weight{};
    Weight digits = 0;           // the weight of a run of digits
    Weight otherPunctuation = 0; // punctuation and symbols outside ASCII
    Weight otherLetters = 0;     // letters outside ASCII that do not fold onto ASCII
};

Weight rankWeight(unsigned rank)
{
    return Weight(rank) << 21;
}

// The ranks of the printable ASCII characters are taken from the collator itself, so that
// the two agree whatever the collation data of the installed library says. The collator
// is asked once, for 95 characters; names are then compared without it.
AsciiTable makeAsciiTable()
{
    // A fixed locale: the process's may be "C", whose collator compares code points.
    QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);

    QList<QChar> chars;
    for (char16_t c = 0x20; c < 0x7f; ++c) {
        if (c < u'1' || c > u'9')
            chars.append(QChar(c)); // '0' stands for every digit
    }
    std::stable_sort(chars.begin(), chars.end(), [&](QChar a, QChar b) {
        return collator.compare(QString(a), QString(b)) < 0;
    });

    AsciiTable table;
    unsigned rank = 0;
    const QString empty;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const QString current(chars[i]);
        if (collator.compare(current, empty) == 0)
            continue; // ignorable: stays 0
        if (i == 0 || collator.compare(QString(chars[i - 1]), current) != 0)
            rank += 2; // odd ranks are left free for the non-ASCII groups
        if (chars[i] == u'0') {
            table.digits = rankWeight(rank);
            table.otherPunctuation = rankWeight(rank - 1);
        } else {
            table.weight[chars[i].unicode()] = rankWeight(rank);
        }
    }
    table.otherLetters = rankWeight(rank + 1);
    return table;
}

const AsciiTable& asciiTable()
{
    static const AsciiTable table = makeAsciiTable();
    return table;
}

bool isAsciiDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

// Names come as UTF-16 or as Latin-1 (a child's plain ASCII name): the comparison below is
// written once for both, reading code units through these.
char16_t unitAt(QStringView text, qsizetype i)
{
    return text[i].unicode();
}

char16_t unitAt(QLatin1StringView text, qsizetype i)
{
    return uchar(text.data()[i]);
}

const char16_t* unitsOf(QStringView text)
{
    return text.utf16();
}

const char* unitsOf(QLatin1StringView text)
{
    return text.data();
}

Weight otherWeight(char32_t c, const AsciiTable& table)
{
    const char32_t folded = QChar::toCaseFolded(c);
    if (QChar::decompositionTag(folded) == QChar::Canonical) {
        const QString parts = QChar::decomposition(folded);
        if (!parts.isEmpty()) {
            const char32_t base = parts.at(0).unicode();
            if (base < 128)
                return table.weight[base];
            if (base != folded)
                return otherWeight(base, table);
        }
    }
    switch (QChar::category(folded)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Control:
    case QChar::Other_Format:
        return 0;
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return table.otherLetters | folded;
    default:
        return table.otherPunctuation | folded;
    }
}

// Walks a name one primary element at a time: a character weight, or a run of digits.
template <typename Text> class Elements {
public:
    Elements(Text text, const AsciiTable& table) : m_text(text), m_table(table) {}

    // Moves to the next element; false at the end.
    bool next()
    {
        while (m_pos < m_text.size()) {
            char32_t c = unitAt(m_text, m_pos);
            if (isAsciiDigit(c)) {
                qsizetype start = m_pos;
                while (m_pos < m_text.size() && isAsciiDigit(unitAt(m_text, m_pos)))
                    ++m_pos;
                qsizetype first = start;
                while (first + 1 < m_pos && unitAt(m_text, first) == u'0')
                    ++first;
                m_digits = m_text.sliced(first, m_pos - first);
                m_weight = m_table.digits;
                return true;
            }
            qsizetype width = 1;
            if (QChar::isHighSurrogate(c) && m_pos + 1 < m_text.size() &&
                QChar::isLowSurrogate(unitAt(m_text, m_pos + 1))) {
                c = QChar::surrogateToUcs4(char16_t(c), unitAt(m_text, m_pos + 1));
                width = 2;
            }
            m_pos += width;
            m_weight = c < 128 ? m_table.weight[c] : otherWeight(c, m_table);
            if (m_weight != 0) {
                m_digits = {};
                return true;
            }
        }
        return false;
    }

    Weight weight() const { return m_weight; }
    bool isNumber() const { return !m_digits.isNull(); }
    Text digits() const { return m_digits; }

private:
    Text m_text;
    const AsciiTable& m_table;
    qsizetype m_pos = 0;
    Weight m_weight = 0;
    Text m_digits;
};

int sign(qsizetype value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// The length of the common prefix of two names, in code units; four at a time first.
template <typename Text> qsizetype commonPrefix(Text a, Text b)
{
    const qsizetype shorter = std::min(a.size(), b.size());
    const auto* left = unitsOf(a);
    const auto* right = unitsOf(b);
    constexpr qsizetype step = qsizetype(sizeof(std::uint64_t) / sizeof(*left));
    qsizetype start = 0;
    for (; start + step <= shorter; start += step) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, left + start, sizeof x);
        std::memcpy(&y, right + start, sizeof y);
        if (x != y)
            break;
    }
    while (start < shorter && left[start] == right[start])
        ++start;
    return start;
}

// Where the run of digits that holds `at` in `text` ends, and where its significant digits
// begin (a run of zeros keeps its last one), given where the run begins.
struct DigitRun {
    qsizetype significant;
    qsizetype end;
};

template <typename Text> DigitRun digitRun(Text text, qsizetype begin, qsizetype at)
{
    DigitRun run{begin, at};
    while (run.end < text.size() && isAsciiDigit(unitAt(text, run.end)))
        ++run.end;
    while (run.significant + 1 < run.end && unitAt(text, run.significant) == u'0')
        ++run.significant;
    return run;
}

// Two names that are equal up to `start` and differ there, where the difference decides
// at once: two digits of runs that agree so far, or two plain ASCII characters outside a
// run of digits. Nothing when the element-by-element comparison must decide.
template <typename Text> std::optional<int> compareAtDifference(Text a, Text b, qsizetype start)
{
    if (start >= a.size() || start >= b.size())
        return std::nullopt;
    const char16_t x = unitAt(a, start);
    const char16_t y = unitAt(b, start);
    if (x >= 128 || y >= 128)
        return std::nullopt;
    const bool afterDigit = start > 0 && isAsciiDigit(unitAt(a, start - 1));
    if (isAsciiDigit(x) && isAsciiDigit(y)) {
        qsizetype begin = start;
        while (begin > 0 && isAsciiDigit(unitAt(a, begin - 1)))
            --begin;
        const DigitRun left = digitRun(a, begin, start);
        const DigitRun right = digitRun(b, begin, start);
        const qsizetype leftDigits = left.end - left.significant;
        const qsizetype rightDigits = right.end - right.significant;
        if (leftDigits != rightDigits)
            return leftDigits < rightDigits ? -1 : 1;
        // The same number of significant digits from the same place: the first digit that
        // differs decides, and that is this one.
        if (left.significant == right.significant)
            return x < y ? -1 : 1;
        return std::nullopt;
    }
    const bool afterHighSurrogate = start > 0 && QChar::isHighSurrogate(unitAt(a, start - 1));
    if (isAsciiDigit(x) || isAsciiDigit(y) || afterDigit || afterHighSurrogate)
        return std::nullopt;
    const AsciiTable& table = asciiTable();
    const Weight left = table.weight[x];
    const Weight right = table.weight[y];
    if (left == 0 || right == 0 || left == right)
        return std::nullopt; // ignorable, or equal but for case
    return left < right ? -1 : 1;
}

// The element-by-element comparison of two names that are equal up to `start`.
template <typename Text> int compareFrom(Text a, Text b, qsizetype start)
{
    if (start == a.size() && start == b.size())
        return 0;
    // Equal code units give equal elements, so the comparison starts where they differ,
    // backed up to the start of a run of digits or of a surrogate pair that the difference
    // cuts.
    while (start > 0 &&
           (isAsciiDigit(unitAt(a, start - 1)) || QChar::isHighSurrogate(unitAt(a, start - 1))))
        --start;
    const AsciiTable& table = asciiTable();
    Elements<Text> left(a.sliced(start), table);
    Elements<Text> right(b.sliced(start), table);
    for (;;) {
        const bool hasLeft = left.next();
        const bool hasRight = right.next();
        if (!hasLeft || !hasRight) {
            if (hasLeft != hasRight)
                return hasLeft ? 1 : -1;
            break;
        }
        if (left.weight() != right.weight())
            return left.weight() < right.weight() ? -1 : 1;
        if (left.isNumber()) {
            const Text x = left.digits();
            const Text y = right.digits();
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y); c != 0)
                return sign(c);
        }
    }
    return sign(a.compare(b));
}

// Compares two names with `compare`, which takes two views of one kind: both Latin-1 as they
// are, otherwise both as UTF-16.
template <typename Compare> int withViews(QAnyStringView a, QAnyStringView b, Compare compare)
{
    return a.visit([&](auto x) {
        return b.visit([&](auto y) {
            using X = decltype(x);
            using Y = decltype(y);
            if constexpr (std::is_same_v<X, Y> && (std::is_same_v<X, QStringView> ||
                                                   std::is_same_v<X, QLatin1StringView>)) {
                return compare(x, y);
            } else {
                const shell::Utf16Name left(x);
                const shell::Utf16Name right(y);
                return compare(left.view(), right.view());
            }
        });
    });
}

} // namespace

int compareNames(QAnyStringView a, QAnyStringView b)
{
    return withViews(a, b, [](auto x, auto y) {
        // Names in one folder often share a long prefix ("Data 00001..."), and most then
        // differ in one digit or one letter, which decides without walking the elements.
        const qsizetype start = commonPrefix(x, y);
        if (const auto decided = compareAtDifference(x, y, start))
            return *decided;
        return compareFrom(x, y, start);
    });
}

int compareNamesInFull(QAnyStringView a, QAnyStringView b)
{
    return withViews(a, b, [](auto x, auto y) { return compareFrom(x, y, commonPrefix(x, y)); });
}

} // namespace controls
