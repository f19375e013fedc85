#include <names/HostNames.h>

#include <shell/ShellError.h>

#include <cstring>

namespace shell {

namespace {

constexpr char16_t escapeBase = 0xF000;

// The bytes that never stand for themselves in a segment.
constexpr bool isEscapedByte(unsigned byte)
{
    return (byte >= 0x01 && byte <= 0x1F) || byte == '\\' || byte >= 0x80;
}

// The characters that nameToHost turns back into a single byte.
constexpr bool isEscape(char32_t c)
{
    return c >= escapeBase && c <= escapeBase + 0xFF && isEscapedByte(c - escapeBase);
}

} // namespace

int hostByteOfEscape(char16_t c)
{
    return isEscape(c) ? int(c - escapeBase) : -1;
}

namespace {

constexpr bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length (2..4) of the valid UTF-8 sequence that starts at p, with its code point in
// codePoint, or 0 when p does not start one. Follows the well-formed byte sequences of
// the Unicode standard (table 3-7): no overlong forms, no surrogates, nothing past
// U+10FFFF.
int decodeSequence(const unsigned char* p, qsizetype available, char32_t& codePoint)
{
    const unsigned char lead = p[0];
    int length = 0;
    unsigned char secondMin = 0x80;
    unsigned char secondMax = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            secondMin = 0xA0;
        else if (lead == 0xED)
            secondMax = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            secondMin = 0x90;
        else if (lead == 0xF4)
            secondMax = 0x8F;
    } else {
        return 0;
    }
    if (available < length || p[1] < secondMin || p[1] > secondMax)
        return 0;
    for (int k = 2; k < length; ++k) {
        if (!isContinuation(p[k]))
            return 0;
    }
    char32_t c = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k)
        c = (c << 6) | (p[k] & 0x3F);
    codePoint = c;
    return length;
}

constexpr bool isPlainByte(unsigned char byte)
{
    return byte >= 0x20 && byte < 0x80 && byte != '\\';
}

// Whether each of eight bytes stands for itself.
bool isPlainWord(quint64 word)
{
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    const quint64 backslashes = word ^ (ones * '\\');
    // A byte's high bit ends up set when it is >= 0x80, below 0x20, or a backslash.
    return !((word | ((word - ones * 0x20) & ~word) | ((backslashes - ones) & ~backslashes)) &
             highs);
}

// Copies the leading run of bytes that stand for themselves (0x20-0x7F but backslash)
// into out, widened, eight at a time while it lasts; returns its length.
qsizetype widenPlainPrefix(const unsigned char* bytes, qsizetype size, char16_t* out)
{
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, bytes + i, 8);
        if (!isPlainWord(word))
            break;
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            // Spreads each half of the word into four 16-bit units, in place.
            for (int half = 0; half < 2; ++half) {
                quint64 units = (word >> (32 * half)) & 0xFFFFFFFFULL;
                units = (units | (units << 16)) & 0x0000FFFF0000FFFFULL;
                units = (units | (units << 8)) & 0x00FF00FF00FF00FFULL;
                std::memcpy(out + i + 4 * half, &units, 8);
            }
        } else {
            for (int k = 0; k < 8; ++k)
                out[i + k] = bytes[i + k];
        }
    }
    for (; i < size && isPlainByte(bytes[i]); ++i)
        out[i] = bytes[i];
    return i;
}

[[noreturn]] void throwUnrepresentable(QStringView segment, const char* what)
{
    throw ShellError(QStringLiteral("The name \"%1\" cannot be a host file name: it holds %2.")
                         .arg(segment.toString(), QLatin1String(what)));
}

} // namespace

bool isPlainHostName(QByteArrayView hostName)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(hostName.data());
    const qsizetype size = hostName.size();
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, bytes + i, 8);
        if (!isPlainWord(word))
            return false;
    }
    for (; i < size; ++i) {
        if (!isPlainByte(bytes[i]))
            return false;
    }
    return true;
}

QString nameFromHost(QByteArrayView hostName)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(hostName.data());
    const qsizetype size = hostName.size();

    // No byte gives more than one UTF-16 unit: a four-byte sequence gives two. Almost
    // every name is printable ASCII without a backslash, widened in the same pass that
    // checks it, into a string that already has its final size.
    QString segment(size, Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(segment.data());
    const qsizetype plain = widenPlainPrefix(bytes, size, out);
    if (plain == size)
        return segment;
    out += plain;

    qsizetype i = plain;
    while (i < size) {
        const unsigned char byte = bytes[i];
        if (byte < 0x80) {
            *out++ = (byte < 0x20 || byte == '\\') ? char16_t(escapeBase + byte) : byte;
            ++i;
            continue;
        }
        char32_t codePoint = 0;
        const int length = decodeSequence(bytes + i, size - i, codePoint);
        if (length == 0) {
            *out++ = char16_t(escapeBase + byte);
            ++i;
            continue;
        }
        if (isEscape(codePoint)) {
            for (int k = 0; k < length; ++k)
                *out++ = char16_t(escapeBase + bytes[i + k]);
        } else if (codePoint >= 0x10000) {
            *out++ = QChar::highSurrogate(codePoint);
            *out++ = QChar::lowSurrogate(codePoint);
        } else {
            *out++ = char16_t(codePoint);
        }
        i += length;
    }
    segment.truncate(out - reinterpret_cast<const char16_t*>(segment.constData()));
    return segment;
}

QByteArray nameToHost(QStringView segment)
{
    const char16_t* units = segment.utf16();
    const qsizetype size = segment.size();

    qsizetype plain = 0;
    while (plain < size && units[plain] > 0 && units[plain] < 0x80 && units[plain] != '/')
        ++plain;
    if (plain == size)
        return segment.toLatin1();

    // No UTF-16 unit gives more than three bytes (a surrogate pair gives four for two).
    QByteArray host(size * 3, Qt::Uninitialized);
    char* out = host.data();
    auto put = [&out](unsigned value) { *out++ = char(value); };
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit == '/')
            throwUnrepresentable(segment, "a \"/\"");
        if (unit == 0)
            throwUnrepresentable(segment, "a NUL character");
        if (unit < 0x80) {
            put(unit);
        } else if (isEscape(unit)) {
            put(unit - escapeBase);
        } else if (unit < 0x800) {
            put(0xC0 | (unit >> 6));
            put(0x80 | (unit & 0x3F));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size &&
                   QChar::isLowSurrogate(units[i + 1])) {
            const char32_t c = QChar::surrogateToUcs4(unit, units[++i]);
            put(0xF0 | (c >> 18));
            put(0x80 | ((c >> 12) & 0x3F));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        } else if (QChar::isSurrogate(unit)) {
            throwUnrepresentable(segment, "a lone UTF-16 surrogate");
        } else {
            put(0xE0 | (unit >> 12));
            put(0x80 | ((unit >> 6) & 0x3F));
            put(0x80 | (unit & 0x3F));
        }
    }
    host.truncate(out - host.constData());
    return host;
}

} // namespace shell
