// The lossless name mapping: every host name survives a trip through a segment and back,
// and whatever segment is given is refused or gives a host name that survives it too.

#include <names/HostNames.h>
#include <shell/ShellError.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// A host name and a segment shown for it: the segment holds no backslash and no control
// character (they are escaped), and maps back to the same bytes.
void checkRoundTrip(const QByteArray& host)
{
    const QString segment = shell::nameFromHost(host);
    for (QChar c : segment) {
        if (c == u'\\' || c.unicode() < 0x20 || c == u'/')
            std::abort();
    }
    if (shell::nameToHost(segment) != host)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (data[0] & 1) {
        // The bytes as a host name: any but "/" and NUL.
        QByteArray host = bytes;
        host.replace('/', "").replace('\0', "");
        checkRoundTrip(host);
        return 0;
    }
    // The bytes as UTF-16 units of a segment typed by a user or written in a description.
    const QString segment(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
    QByteArray host;
    try {
        host = shell::nameToHost(segment);
    } catch (const shell::ShellError&) {
        return 0;
    }
    if (host.contains('/') || host.contains('\0'))
        std::abort();
    checkRoundTrip(host);
    return 0;
}
