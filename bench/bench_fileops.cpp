// Measures the shell's file operations (a paste: FileOperation copying into a folder) against
// cp on the same data, and prints "<figure> ratio <value>" lines, then the absolute figures.
// "--quick" copies 256 MB and 2,000 files instead of 1 GB and 10,000; "--fixtures DIR" keeps
// the sources in DIR (on the disk) between runs; "--rounds N" (default 5) sets the rounds.
//
// Method. The sources, one 1 GB file and 10,000 small files (0 to 16 KB, in 100 folders), lie
// on the disk. Each is copied within the disk and from the disk to a tmpfs mounted for the run
// (as root; else /dev/shm when it is another file system; else the figure between two is left
// out): our copy runs in this process with its event loop turning, `cp` (for the file) and
// `cp -r` (for the tree) as child processes, each timed from its start to the copy complete.
// After one warm-up round of each side, the two take turns round by round (the first side
// alternates), so a drift of the machine hits both; the copy is removed and the destination's
// file system synced between runs, outside the time. The figures are medians over the rounds;
// a ratio over two file system pairs is the larger of the two. The stall figure is the longest
// event-loop stall over every copy of ours, over one frame of 16 ms.

#include "Timing.h"

#include <shell/FileOperation.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <random>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

void fail(const char* what)
{
    std::fprintf(stderr, "bench_fileops: %s\n", what);
    std::exit(1);
}

void writeFile(const QByteArray& path, qint64 size, std::mt19937& random)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("cannot write the fixtures");
    std::vector<char> block(size_t(std::min<qint64>(size, 1 << 20)));
    for (char& c : block)
        c = char(random());
    for (qint64 done = 0; done < size;) {
        const size_t n = size_t(std::min<qint64>(qint64(block.size()), size - done));
        if (::write(fd, block.data(), n) != ssize_t(n))
            fail("cannot write the fixtures");
        done += qint64(n);
    }
    ::close(fd);
}

// Makes the sources below root once: big (one file) and tree/ (small files in folders).
void makeFixtures(const QByteArray& root, qint64 bigSize, int smallFiles)
{
    const QByteArray stamp =
        root + "/made-" + QByteArray::number(bigSize) + "-" + QByteArray::number(smallFiles);
    if (::access(stamp.constData(), F_OK) == 0)
        return;
    std::mt19937 random(18);
    QDir(QFile::decodeName(root + "/tree")).removeRecursively();
    writeFile(root + "/big", bigSize, random);
    ::mkdir((root + "/tree").constData(), 0755);
    const int folders = 100;
    for (int f = 0; f < folders; ++f) {
        const QByteArray folder = root + "/tree/folder" + QByteArray::number(f);
        ::mkdir(folder.constData(), 0755);
        for (int i = f; i < smallFiles; i += folders)
            writeFile(folder + "/file" + QByteArray::number(i) + ".txt", qint64(random() % 16384),
                      random);
    }
    writeFile(stamp, 0, random);
    ::sync();
}

void syncFileSystem(const QByteArray& directory)
{
    const int fd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

void removeCopy(const QByteArray& path)
{
    QFileInfo info(QFile::decodeName(path));
    if (info.isDir() && !info.isSymLink())
        QDir(info.filePath()).removeRecursively();
    else
        QFile::remove(info.filePath());
}

double longestStall = 0;

// Our paste of source into destination: from start() to finished, the loop turning.
double copyOurs(const QByteArray& source, const QByteArray& destination)
{
    StallWatch stalls;
    shell::FileOperation operation({shell::FileOperationKind::Copy, {source}, destination, {}});
    bool done = false;
    bool clean = false;
    QObject::connect(&operation, &shell::FileOperation::conflictAsked,
                     [] { fail("a name was taken in the destination"); });
    QObject::connect(&operation, &shell::FileOperation::errorAsked,
                     [](const shell::FileItemError& error) { fail(qPrintable(error.message)); });
    QObject::connect(&operation, &shell::FileOperation::finished,
                     [&](const shell::FileOperationSummary& summary) {
                         done = true;
                         clean = summary.failed.isEmpty() && summary.made.size() == 1;
                     });
    QElapsedTimer timer;
    timer.start();
    operation.start();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double ms = msSince(timer);
    if (!clean)
        fail("our copy did not complete");
    longestStall = std::max(longestStall, stalls.longest());
    return ms;
}

double copyCp(const QByteArray& source, const QByteArray& destination, bool recursive)
{
    QProcess cp;
    QStringList arguments;
    if (recursive)
        arguments << QStringLiteral("-r");
    arguments << QFile::decodeName(source) << QFile::decodeName(destination) + u'/';
    QElapsedTimer timer;
    timer.start();
    cp.start(QStringLiteral("cp"), arguments);
    if (!cp.waitForFinished(-1) || cp.exitCode() != 0)
        fail("cp failed");
    return msSince(timer);
}

// One figure: warm-up, then rounds taking turns; medians of ours and of cp.
std::pair<double, double> measure(int rounds, const QByteArray& source,
                                  const QByteArray& destination, bool recursive)
{
    const QByteArray copy = destination + source.mid(source.lastIndexOf('/'));
    std::vector<double> ours, theirs;
    const auto runOurs = [&](bool measured) {
        const double ms = copyOurs(source, destination);
        removeCopy(copy);
        syncFileSystem(destination);
        if (measured)
            ours.push_back(ms);
    };
    const auto runCp = [&](bool measured) {
        const double ms = copyCp(source, destination, recursive);
        removeCopy(copy);
        syncFileSystem(destination);
        if (measured)
            theirs.push_back(ms);
    };
    runOurs(false);
    runCp(false);
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            runOurs(true);
            runCp(true);
        } else {
            runCp(true);
            runOurs(true);
        }
    }
    return {median(ours), median(theirs)};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const bool quick = arguments.contains(QStringLiteral("--quick"));
    int rounds = 5;
    QString fixtures;
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == u"--rounds")
            rounds = std::max(1, arguments.at(i + 1).toInt());
        if (arguments.at(i) == u"--fixtures")
            fixtures = arguments.at(i + 1);
    }
    const qint64 bigSize = quick ? qint64(256) << 20 : qint64(1) << 30;
    const int smallFiles = quick ? 2000 : 10000;

    QTemporaryDir temporary(QDir::currentPath() + QStringLiteral("/bench_fileops-XXXXXX"));
    if (!temporary.isValid())
        fail("cannot make a temporary directory here");
    const QByteArray work = QFile::encodeName(temporary.path());
    QByteArray sources = work + "/sources";
    if (!fixtures.isEmpty()) {
        QDir().mkpath(fixtures);
        sources = QFile::encodeName(QDir(fixtures).absolutePath());
    } else
        ::mkdir(sources.constData(), 0755);
    makeFixtures(sources, bigSize, smallFiles);
    const QByteArray disk = work + "/disk";
    ::mkdir(disk.constData(), 0755);

    // The second file system: a tmpfs of our own, else /dev/shm if it is another one.
    QByteArray other = work + "/tmpfs";
    ::mkdir(other.constData(), 0755);
    const QByteArray size = "size=" + QByteArray::number(bigSize / (1 << 20) + 512) + "m";
    bool mounted = ::mount("tmpfs", other.constData(), "tmpfs", 0, size.constData()) == 0;
    std::unique_ptr<QTemporaryDir> shm;
    if (!mounted) {
        struct stat here, there;
        shm = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/bench_fileops-XXXXXX"));
        if (shm->isValid() && ::stat(work.constData(), &here) == 0 &&
            ::stat("/dev/shm", &there) == 0 && here.st_dev != there.st_dev)
            other = QFile::encodeName(shm->path());
        else
            other.clear();
    }

    const auto [bigOurs, bigCp] = measure(rounds, sources + "/big", disk, false);
    const auto [treeOurs, treeCp] = measure(rounds, sources + "/tree", disk, true);
    double bigOursOther = 0, bigCpOther = 0, treeOursOther = 0, treeCpOther = 0;
    if (!other.isEmpty()) {
        std::tie(bigOursOther, bigCpOther) = measure(rounds, sources + "/big", other, false);
        std::tie(treeOursOther, treeCpOther) = measure(rounds, sources + "/tree", other, true);
    }
    if (mounted)
        ::umount2(other.constData(), MNT_DETACH);

    const double big =
        other.isEmpty() ? bigOurs / bigCp : std::max(bigOurs / bigCp, bigOursOther / bigCpOther);
    const double tree = other.isEmpty() ? treeOurs / treeCp
                                        : std::max(treeOurs / treeCp, treeOursOther / treeCpOther);
    const QByteArray bigName = quick ? "256 MB" : "1 GB";
    std::printf("copy-1g ratio %.2f\n", big);
    std::printf("copy-10k ratio %.2f\n", tree);
    std::printf("stall-copy ratio %.2f\n", longestStall / frameMs);
    std::printf("medians of %d rounds after a warm-up, the sides taking turns%s:\n", rounds,
                quick ? " (--quick)" : "");
    std::printf("one %s file, within the disk: ours %.1f ms, cp %.1f ms (ratio %.2f)\n",
                bigName.constData(), bigOurs, bigCp, bigOurs / bigCp);
    std::printf("%d small files, within the disk: ours %.1f ms, cp -r %.1f ms (ratio %.2f)\n",
                smallFiles, treeOurs, treeCp, treeOurs / treeCp);
    if (other.isEmpty())
        std::printf("no second file system (not root, and /dev/shm is on the disk's)\n");
    else {
        std::printf("one %s file, disk to tmpfs: ours %.1f ms, cp %.1f ms (ratio %.2f)\n",
                    bigName.constData(), bigOursOther, bigCpOther, bigOursOther / bigCpOther);
        std::printf("%d small files, disk to tmpfs: ours %.1f ms, cp -r %.1f ms (ratio %.2f)\n",
                    smallFiles, treeOursOther, treeCpOther, treeOursOther / treeCpOther);
    }
    std::printf("longest event-loop stall during our copies, over all runs: %.1f ms\n",
                longestStall);
    return 0;
}
