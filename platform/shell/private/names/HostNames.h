#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace shell {

// Lossless mapping between a host name (any bytes but "/" and NUL) and a namespace path
// segment. Valid UTF-8 is decoded as it is (no normalisation), except that backslash and
// the control characters 0x01-0x1F map into the private-use area by adding 0xF000, and
// every byte 0x80-0xFF that is not part of a valid UTF-8 sequence maps to U+F000 + byte.
// A valid character that is itself one of those escapes (U+F001-U+F01F, U+F05C,
// U+F080-U+F0FF) is written as its three UTF-8 bytes, each escaped as an invalid byte, so
// that it survives too:
//
//   host bytes                              segment
//   0x01-0x1F, 0x5C (backslash)             U+F001-U+F01F, U+F05C
//   0x80-0xFF not in a valid sequence       U+F080-U+F0FF
//   valid UTF-8 of U+F001-U+F01F, U+F05C,   its three bytes EF xx yy, each escaped:
//     U+F080-U+F0FF                         U+F0EF U+F0xx U+F0yy
//   any other valid UTF-8                   the character itself
//
// Decoding is strict: overlong forms, UTF-8-encoded surrogates and sequences beyond
// U+10FFFF are invalid bytes. nameToHost(nameFromHost(b)) == b for every such byte
// string; a NUL byte, which no host name holds, gives U+F000. Pure; any thread.
QString nameFromHost(QByteArrayView hostName);
// The host byte that one character of a segment stands for, or -1 where the character is
// no escape (it is itself, as UTF-8).
int hostByteOfEscape(char16_t c);
// Whether nameFromHost gives the host name's bytes themselves, read as Latin-1: every byte
// is 0x20-0x7F but the backslash.
bool isPlainHostName(QByteArrayView hostName);

// The host bytes of a segment: every escape back to its byte, everything else as UTF-8.
// Throws ShellError for a segment no host name can carry: one holding "/", NUL or a lone
// UTF-16 surrogate.
QByteArray nameToHost(QStringView segment);

} // namespace shell
