// Namespace descriptions of any bytes: the reader either gives a description whose paths
// are absolute host paths, or throws ShellError. The part read here asks nothing of the
// host, so nothing of the machine running the fuzzer changes what it finds.

#include <names/DescriptionReader.h>
#include <shell/ShellError.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
    QVector<shell::DescribedPath> paths;
    try {
        shell::parseDescribedNamespace(json, QStringLiteral("fuzz.json"), &paths);
    } catch (const shell::ShellError&) {
        return 0;
    }
    for (const shell::DescribedPath& path : paths) {
        if (!path.hostPath.startsWith('/') || path.hostPath.contains('\0'))
            std::abort();
    }
    return 0;
}
