// Layout descriptions of any text: the reader either builds a tree or throws LayoutError,
// and reads nothing outside its text.

#include <forms/LayoutError.h>
#include <layout/LayoutParser.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        forms::LayoutParser::parse(QStringLiteral("fuzz.fm"), text);
    } catch (const forms::LayoutError&) {
    }
    return 0;
}
