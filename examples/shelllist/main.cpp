// The shell list example: example_shelllist [vsIcon|vsSmallIcon|vsList|vsReport] [FOLDER]
#include "ListForm.h"

#include <controls/LargeFolderMemory.h>
#include <forms/Framework.h>
#include <forms/TApplication.h>

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstring>

namespace {

// The match is exact and case-sensitive, so "vslist" names no style. The empty result lets main go
// on to read the argument as a folder.
std::optional<TViewStyle> styleNamed(const char* name)
{
    static const std::pair<const char*, TViewStyle> styles[] = {{"vsIcon", vsIcon},
                                                                {"vsSmallIcon", vsSmallIcon},
                                                                {"vsList", vsList},
                                                                {"vsReport", vsReport}};
    for (const auto& [styleName, style] : styles)
        if (std::strcmp(name, styleName) == 0)
            return style;
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    controls::keepLargeBlocksMapped();
    // Two arguments are a style and a folder; one is a style when it names one, else a folder.
    const char* usage = "usage: example_shelllist [vsIcon|vsSmallIcon|vsList|vsReport] [FOLDER]\n";
    // Index of the first argument not yet used, so argc - next is how many remain.
    int next = 1;
    if (argc - next > 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    if (next < argc) {
        const std::optional<TViewStyle> style = styleNamed(argv[next]);
        if (style) {
            TListForm::viewStyle = *style;
            // Moves on to the folder, if there is one. With "vsList /tmp" next becomes 2 and /tmp
            // is the folder; with "vsList" alone next equals argc and the current directory is
            // used.
            ++next;
        } else if (argc - next == 2) {
            // Only the first of two arguments must be a style: "foo /tmp" is refused, while "foo"
            // alone is taken as a folder.
            std::fprintf(stderr, "example_shelllist: no view style \"%s\"\n%s", argv[next], usage);
            return 2;
        }
    }
    // A folder that bears a style's name has to be written with a path, as in "./vsList".
    const QString folder = next < argc ? QFile::decodeName(argv[next]) : QStringLiteral(".");
    TListForm::hostFolder =
        QFile::encodeName(QDir::cleanPath(QDir::current().absoluteFilePath(folder)));

    forms::Framework framework(argc, argv);
    Application->Initialize();
    Application->CreateForm(ListForm);
    Application->Run();
    return 0;
}
