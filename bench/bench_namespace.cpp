// Measures the namespace's asynchronous enumeration against a raw getdents64 loop over the
// same fixtures, built in a temporary directory, and the memory that a held listing takes.
// Prints "<figure> ratio <value>" lines, then the absolute medians.
//
// Modes: no argument runs everything; "memory-raw DIR" and "memory-namespace DIR" are the
// child processes that hold one listing and print their peak resident memory in kB.

#include "PeakMemory.h"
#include <shell/Folder.h>
#include <shell/Namespace.h>
#include <shell/NamespaceDescription.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// Odd, so the sorted times have one middle element: with 11 runs, medians() takes index 5, the
// sixth smallest.
constexpr int runs = 11;

// Overlays the records that getdents64 writes into its buffer, so field order and widths must
// match the kernel's: 8 + 8 + 2 + 1 bytes put name at offset 19. The name ends in a null byte, and
// the distance to the next record is reclen, not sizeof(RawEntry).
struct RawEntry {
    unsigned long long ino;
    long long off;
    unsigned short reclen;
    unsigned char type;
    char name[];
};

// The baseline: count the entries of a directory and classify them by d_type; with
// lookInside, also look into each subdirectory until its first subdirectory.
long rawList(const char* path, bool lookInside, std::vector<std::string>* names = nullptr)
{
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Records are read in place through a RawEntry pointer, so the buffers need the alignment of
    // its 8-byte fields. There are two because the outer one is still being walked while a
    // subdirectory is read. Being static, they are shared by all calls, so rawList must not run on
    // two threads at once.
    alignas(8) static char buffer[32 * 1024];
    alignas(8) static char inner[32 * 1024];
    long entries = 0, folders = 0, withSubfolders = 0;
    // One call returns as many whole records as fit; 0 marks the end of the directory and a
    // negative result an error, and both end the loop.
    for (long n; (n = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0;) {
        for (long offset = 0; offset < n;) {
            const auto* entry = reinterpret_cast<const RawEntry*>(buffer + offset);
            offset += entry->reclen;
            // Skips exactly "." and "..": a name such as ".x" or "..." still counts.
            if (entry->name[0] == '.' &&
                (!entry->name[1] || (entry->name[1] == '.' && !entry->name[2])))
                continue;
            ++entries;
            if (names)
                names->emplace_back(entry->name);
            if (entry->type != DT_DIR)
                continue;
            ++folders;
            if (!lookInside)
                continue;
            const int child = ::openat(fd, entry->name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            bool found = false;
            // Stops at the first subdirectory, in the middle of a buffer if need be, since only
            // its existence matters. An empty folder is read to its end.
            for (long m; !found && (m = syscall(SYS_getdents64, child, inner, sizeof inner)) > 0;) {
                for (long o = 0; o < m && !found;) {
                    const auto* sub = reinterpret_cast<const RawEntry*>(inner + o);
                    o += sub->reclen;
                    // The test on the first character keeps "." and ".." from counting as
                    // subfolders; it passes over hidden directories too.
                    found = sub->type == DT_DIR && sub->name[0] != '.';
                }
            }
            withSubfolders += found;
            ::close(child);
        }
    }
    ::close(fd);
    // For the mixed fixture with lookInside this is 20000 entries + 10000 folders + 3334 with a
    // subfolder = 33334.
    return entries + folders + withSubfolders;
}

void makeFile(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
}

// Builds /big with 100000 empty files for plain enumeration, and /mixed with 10000 folders and
// 10000 empty files for the subfolder test. Names and types are all that the listings need, so the
// files hold no data.
void buildFixtures(const QByteArray& root)
{
    ::mkdir(root + "/big", 0755);
    char name[64];
    for (int i = 1; i <= 100000; ++i) {
        std::snprintf(name, sizeof name, "/big/Data %07d.JPG", i);
        makeFile(root + name);
    }
    ::mkdir(root + "/mixed", 0755);
    for (int i = 0; i < 10000; ++i) {
        std::snprintf(name, sizeof name, "/mixed/Folder %05d", i);
        ::mkdir(root + name, 0755);
        // True for 0, 3, ... 9999, so 3334 folders have a subfolder and the other 6666 must be
        // read to their end to find none.
        if (i % 3 == 0)
            ::mkdir(root + name + "/inner", 0755);
        std::snprintf(name, sizeof name, "/mixed/File %05d.txt", i);
        makeFile(root + name);
    }
}

// Maps drive C to the fixture root, which is why main() can list root/big as "C:\big".
shell::NamespaceDescription description(const QByteArray& root)
{
    shell::NamespaceDescription description;
    description.desktop = root + "/none";
    description.home = root;
    description.drivesGiven = true;
    shell::DriveDescription c;
    c.letter = u'C';
    c.hostPath = root;
    description.drives = {c};
    return description;
}

// Lists a folder through the namespace; with settle, until every child folder is settled.
// Returns the time from the request until the last batch has arrived, in ms.
double namespaceList(shell::Namespace& space, const QString& name, bool settle,
                     std::shared_ptr<shell::Folder>* keep = nullptr)
{
    // The name is resolved before the timer starts, so the time covers the listing alone.
    const auto folder = space.folder(space.waitForItem(name));
    QEventLoop loop;
    qsizetype folders = 0, settled = 0;
    bool listed = false;
    // The listed flag has to come first: before any batch arrives both counts are 0, and settled
    // >= folders would already hold.
    auto check = [&] {
        if (listed && (!settle || settled >= folders))
            loop.quit();
    };
    // The connections are made before populate() so that no batch is missed. With loop as their
    // context they end when it is destroyed, so a folder kept by the caller can't call back into
    // these dead locals.
    QObject::connect(folder.get(), &shell::Folder::childrenAdded, &loop,
                     [&](const shell::ChildItems& items) {
                         for (const shell::ChildItem& item : items)
                             folders += item.attributes().testFlag(shell::Attribute::Folder);
                     });
    QObject::connect(folder.get(), &shell::Folder::childrenUpdated, &loop,
                     [&](const shell::ChildItems& items) {
                         settled += items.size();
                         check();
                     });
    QObject::connect(folder.get(), &shell::Folder::listed, &loop, [&] {
        listed = true;
        check();
    });
    // A failure ends the wait too, as listed might otherwise never come.
    QObject::connect(folder.get(), &shell::Folder::listingFailed, &loop, [&](const QString& m) {
        std::fprintf(stderr, "%s\n", qPrintable(m));
        loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    folder->populate();
    if (settle)
        folder->settleSubfolders();
    loop.exec();
    const double ms = timer.nsecsElapsed() / 1e6;
    // Shares ownership with the caller, so the listing outlives this call.
    if (keep)
        *keep = folder;
    return ms;
}

// Runs a and b alternately, so that both meet the same load of the machine, and returns
// their medians.
template <typename A, typename B> std::pair<double, double> medians(A a, B b)
{
    a(); // warms the caches
    b();
    std::vector<double> as, bs;
    for (int i = 0; i < runs; ++i) {
        as.push_back(a());
        bs.push_back(b());
    }
    std::sort(as.begin(), as.end());
    std::sort(bs.begin(), bs.end());
    return {as[as.size() / 2], bs[bs.size() / 2]};
}

// Starts this same program in a memory mode. Peak memory belongs to a whole process and never
// falls, so each side needs a fresh one, free of the fixtures and timed runs of the parent.
long childPeak(const QString& mode, const QByteArray& root)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {mode, QFile::decodeName(root)});
    child.waitForFinished(-1);
    return child.readAllStandardOutput().trimmed().toLong();
}

double rawTime(const QByteArray& path, bool lookInside)
{
    QElapsedTimer timer;
    timer.start();
    rawList(path.constData(), lookInside);
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The memory modes return before the fixtures are built: the child lists the parent's
    // directory, which waitForFinished keeps in place until the child exits.
    if (args.size() == 3 && args.at(1) == "memory-raw") {
        std::vector<std::string> names;
        rawList((QFile::encodeName(args.at(2)) + "/big").constData(), false, &names);
        std::printf("%ld\n", peakResidentKb());
        return names.empty() ? 1 : 0;
    }
    if (args.size() == 3 && args.at(1) == "memory-namespace") {
        shell::Namespace space(description(QFile::encodeName(args.at(2))));
        std::shared_ptr<shell::Folder> held;
        namespaceList(space, QStringLiteral("C:\\big"), false, &held);
        std::printf("%ld\n", peakResidentKb());
        return held->children().isEmpty() ? 1 : 0;
    }

    // Declared before space, so it is destroyed after it: the fixtures are deleted only once the
    // namespace over them is gone.
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    buildFixtures(root);
    shell::Namespace space(description(root));

    const auto [raw100k, ns100k] = medians([&] { return rawTime(root + "/big", false); },
                                           [&] { return namespaceList(space, "C:\\big", false); });
    // lookInside and settle go together, so both sides pay for finding out which folders have
    // subfolders.
    const auto [rawMixed, nsMixed] =
        medians([&] { return rawTime(root + "/mixed", true); },
                [&] { return namespaceList(space, "C:\\mixed", true); });
    const long rawPeak = childPeak(QStringLiteral("memory-raw"), root);
    const long nsPeak = childPeak(QStringLiteral("memory-namespace"), root);

    // Each ratio is namespace over raw, so above 1 the namespace costs more: 30 ms against 20 ms
    // prints 1.50.
    std::printf("enumerate-100k ratio %.2f\n", ns100k / raw100k);
    std::printf("enumerate-mixed ratio %.2f\n", nsMixed / rawMixed);
    std::printf("memory-100k ratio %.2f\n", double(nsPeak) / double(rawPeak));
    std::printf("enumerate-100k namespace %.1f ms, raw %.1f ms\n", ns100k, raw100k);
    std::printf("enumerate-mixed namespace %.1f ms, raw %.1f ms\n", nsMixed, rawMixed);
    std::printf("memory-100k namespace %ld kB, raw %ld kB\n", nsPeak, rawPeak);
    return 0;
}
