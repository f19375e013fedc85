#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace shell {

// Lossless mapping between a host name (any bytes but "/" and NUL) and a namespace path
// segment. Valid UTF-8 is decoded as it is, except that backslash and the control
// characters 0x01-0x1F map into the private-use area by adding 0xF000; bytes that are not
// valid UTF-8 map into a private-use range documented in README.md.
// nameToHost(nameFromHost(b)) == b for every such byte string.
QString nameFromHost(QByteArrayView hostName);
QByteArray nameToHost(QStringView segment);

} // namespace shell
