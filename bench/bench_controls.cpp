// Measures the shell controls against baselines taken in the same run, on fixtures it makes
// in a temporary directory, and prints "<figure> ratio <value>" lines, then the absolute
// medians. Offscreen. "--quick" leaves out the million-file folder; "--fixtures DIR" keeps
// the fixtures in DIR between runs. The memory figures come from child processes (this
// program again, with a mode argument), each reporting VmHWM.

#include "FolderListModel.h"
#include "ItemListView.h"
#include "LargeFolderMemory.h"
#include "PeakMemory.h"
#include "RevealPath.h"
#include "ShellTreeModel.h"
#include "ShellTreeWidget.h"
#include "TFileListBox.h"
#include "TShellListView.h"
#include "TShellTreeView.h"

#include <Framework.h>
#include <Namespace.h>
#include <NamespaceDescription.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QProcess>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <string_view>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Runs = 5;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double measure(int runs, const std::function<void()>& prepare, const std::function<double()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        times.push_back(run());
    }
    return median(times);
}

// getdents64 over a directory: the names, or with `firstFolderOnly` the first subfolder.
struct Entries {
    std::vector<std::string> names;
    std::vector<std::string> folders;
};

Entries readRaw(const QByteArray& path, bool stopAtFirstFolder = false)
{
    Entries entries;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return entries;
    alignas(8) char buffer[1 << 16];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (long offset = 0; offset < n;) {
            auto* entry = reinterpret_cast<dirent64*>(buffer + offset);
            offset += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            if (entry->d_type == DT_DIR) {
                entries.folders.emplace_back(name);
                if (stopAtFirstFolder) {
                    ::close(fd);
                    return entries;
                }
            } else {
                entries.names.emplace_back(name);
            }
        }
    }
    ::close(fd);
    return entries;
}

double rawSortedRead(const QByteArray& path)
{
    QElapsedTimer timer;
    timer.start();
    Entries entries = readRaw(path);
    std::sort(entries.names.begin(), entries.names.end());
    return timer.nsecsElapsed() / 1e6;
}

double rawSettledRead(const QByteArray& path)
{
    QElapsedTimer timer;
    timer.start();
    const Entries entries = readRaw(path);
    int withSubfolders = 0;
    for (const std::string& folder : entries.folders)
        withSubfolders += readRaw(path + '/' + folder.c_str(), true).folders.empty() ? 0 : 1;
    const double elapsed = timer.nsecsElapsed() / 1e6;
    return withSubfolders >= 0 ? elapsed : 0;
}

void makeFiles(const QString& dir, int count)
{
    QDir().mkpath(dir);
    for (int i = 1; i <= count; ++i) {
        const QByteArray name = QFile::encodeName(dir) + QByteArray("/Data ") +
                                QByteArray::number(i).rightJustified(7, '0') + ".JPG";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
}

void makeMixed(const QString& dir)
{
    for (int i = 0; i < 10000; ++i) {
        const QString folder = dir + QStringLiteral("/Folder %1").arg(i, 5, 10, QLatin1Char('0'));
        QDir().mkpath(i % 3 == 0 ? folder + QStringLiteral("/inner") : folder);
        const QByteArray file = QFile::encodeName(dir + QStringLiteral("/File %1.txt").arg(i));
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
}

void installNamespace(const QString& root)
{
    shell::NamespaceDescription description;
    description.desktop = QFile::encodeName(root + QStringLiteral("/desktop"));
    description.home = QFile::encodeName(root + QStringLiteral("/home"));
    shell::DriveDescription c;
    c.letter = QLatin1Char('C');
    c.hostPath = QFile::encodeName(root);
    description.drives.append(c);
    description.drivesGiven = true;
    QDir().mkpath(root + QStringLiteral("/desktop"));
    QDir().mkpath(root + QStringLiteral("/home"));
    shell::Namespace::setInstance(std::make_unique<shell::Namespace>(description));
}

void waitFor(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// The longest time the GUI thread did not turn its event loop during the last fill.
double g_longestStall = 0;

// The file list box from apply-path until the last item is in and painted.
double fileListBoxRun(TFileListBox* box, const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    // A timer that should fire every millisecond tells how long the loop was held up.
    QElapsedTimer sinceTick;
    sinceTick.start();
    double longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    ticker.start();
    box->ApplyFilePath(path);
    // The box switches once the drive has answered, then fills.
    waitFor([box, path] { return box->Directory() == path && !box->model()->isFilling(); });
    ticker.stop();
    g_longestStall = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
    box->view()->viewport()->repaint();
    return timer.nsecsElapsed() / 1e6;
}

int memoryChild(const QString& mode, const QString& root)
{
    const QString big = root + QStringLiteral("/big");
    std::unique_ptr<QWidget> keep;
    std::unique_ptr<forms::Component> owner;
    std::unique_ptr<QStringListModel> names;
    if (mode == QLatin1String("--memory-baseline")) {
        QStringList list;
        for (int i = 1; i <= 100000; ++i)
            list << QStringLiteral("Data %1.JPG").arg(i, 7, 10, QLatin1Char('0'));
        names = std::make_unique<QStringListModel>(list);
        auto* view = new QListView;
        view->setUniformItemSizes(true);
        view->setModel(names.get());
        keep.reset(view);
        view->resize(400, 300);
        view->show();
        QCoreApplication::processEvents();
        view->viewport()->repaint();
    } else {
        installNamespace(root);
        owner = std::make_unique<forms::Component>(nullptr);
        auto* box = new TFileListBox(owner.get());
        auto* list = new TShellListView(owner.get());
        list->setObjectTypes({otNonFolders});
        list->setViewStyle(vsList);
        for (auto* control :
             {static_cast<forms::Control*>(box), static_cast<forms::Control*>(list)}) {
            control->widget()->resize(400, 300);
            control->widget()->show();
        }
        box->ApplyFilePath(QStringLiteral("C:\\big"));
        list->showFolder(shell::Namespace::instance().parseDisplayName(QStringLiteral("C:\\big")));
        waitFor([&] {
            return box->Directory() == QLatin1String("C:\\big") && !box->model()->isFilling() &&
                   !list->model()->isFilling();
        });
        box->view()->viewport()->repaint();
        list->view()->viewport()->repaint();
    }
    std::printf("vmhwm %ld\n", peakResidentKb());
    std::fflush(stdout);
    owner.reset();
    shell::Namespace::setInstance(nullptr);
    return 0;
}

long childPeak(const QString& mode, const QString& root)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {mode, root});
    child.waitForFinished(-1);
    const QByteArray out = child.readAllStandardOutput();
    const qsizetype at = out.indexOf("vmhwm ");
    return at < 0 ? -1 : out.mid(at + 6).trimmed().toLong();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The bare list view is measured as any Qt program runs; the controls as the bench
    // program runs them, started by the component framework.
    const bool bare = argc >= 2 && std::string_view(argv[1]) == "--memory-baseline";
    std::unique_ptr<QApplication> plainQt;
    std::unique_ptr<forms::Framework> framework;
    if (bare)
        plainQt = std::make_unique<QApplication>(argc, argv);
    else {
        controls::keepLargeBlocksMapped();
        framework = std::make_unique<forms::Framework>(argc, argv);
    }
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 3 && args.at(1).startsWith(QLatin1String("--memory-")))
        return memoryChild(args.at(1), args.at(2));
    const bool quick = args.contains(QStringLiteral("--quick"));

    // "--fixtures DIR" keeps the fixtures in DIR and makes only those it lacks, so that
    // repeated runs need not make a million files each time.
    QTemporaryDir fixture;
    const qsizetype fixturesAt = args.indexOf(QStringLiteral("--fixtures"));
    const bool kept = fixturesAt > 0 && fixturesAt + 1 < args.size();
    const QString root = kept ? args.at(fixturesAt + 1) : fixture.path();
    QTextStream out(stdout);
    out << "making fixtures in " << (kept ? root : QStringLiteral("a temporary directory")) << "..."
        << Qt::endl;
    const auto lacks = [&root](const char* name) {
        return !QDir(root).exists(QLatin1String(name));
    };
    if (lacks("big"))
        makeFiles(root + QStringLiteral("/big"), 100000);
    if (lacks("mixed"))
        makeMixed(root + QStringLiteral("/mixed"));
    QDir().mkpath(root + QStringLiteral("/small"));
    if (!quick && lacks("huge"))
        makeFiles(root + QStringLiteral("/huge"), 1000000);
    installNamespace(root);
    const QByteArray hostRoot = QFile::encodeName(root);

    // Baselines.
    const double rawBig = measure(Runs, {}, [&] { return rawSortedRead(hostRoot + "/big"); });
    const double rawMixed = measure(Runs, {}, [&] { return rawSettledRead(hostRoot + "/mixed"); });
    const double rawHuge =
        quick ? 0 : measure(3, {}, [&] { return rawSortedRead(hostRoot + "/huge"); });

    auto owner = std::make_unique<forms::Component>(nullptr);
    auto* box = new TFileListBox(owner.get());
    box->widget()->resize(413, 201);
    box->widget()->show();
    const auto leave = [box] { fileListBoxRun(box, QStringLiteral("C:\\small")); };
    const double boxBig =
        measure(Runs, leave, [box] { return fileListBoxRun(box, QStringLiteral("C:\\big")); });
    const double boxStallBig = g_longestStall;
    const double boxHuge = quick ? 0 : measure(3, leave, [box] {
        return fileListBoxRun(box, QStringLiteral("C:\\huge"));
    });
    const double boxStallHuge = g_longestStall;
    // Leaving the million-file folder lets go of everything it held. The box leaves the
    // 100,000-file folder too (--quick), so the shell list view finds it unlisted.
    fileListBoxRun(box, QStringLiteral("C:\\small"));
    const double leaveStallHuge = g_longestStall;

    auto* tree = new TShellTreeView(owner.get());
    auto* list = new TShellListView(owner.get());
    tree->setShellListView(list);
    list->setObjectTypes({otNonFolders});
    list->setViewStyle(vsList);
    tree->loaded();
    list->loaded();
    for (auto* control : {static_cast<forms::Control*>(tree), static_cast<forms::Control*>(list)}) {
        control->widget()->resize(413, 400);
        control->widget()->show();
    }
    const auto reveal = [&](const QString& parsingName) {
        const QModelIndex index = revealPath(
            *tree->model(), parsingName,
            [&](const QModelIndex& node) { tree->view()->expand(node); }, 60000);
        if (!index.isValid()) {
            std::fprintf(stderr, "%s never appeared in the tree\n", qPrintable(parsingName));
            std::exit(1);
        }
        return index;
    };
    const auto select = [&](const QString& parsingName) {
        tree->view()->selectionModel()->setCurrentIndex(reveal(parsingName),
                                                        QItemSelectionModel::ClearAndSelect);
    };
    const double listBig = measure(
        Runs, [&] { select(QStringLiteral("C:\\small")); },
        [&] {
            const QModelIndex big = reveal(QStringLiteral("C:\\big"));
            QElapsedTimer timer;
            timer.start();
            tree->view()->selectionModel()->setCurrentIndex(big,
                                                            QItemSelectionModel::ClearAndSelect);
            waitFor([&] { return !list->model()->isFilling(); });
            list->view()->viewport()->repaint();
            return timer.nsecsElapsed() / 1e6;
        });

    const double treeMixed = measure(
        Runs, [&] { tree->setRoot(QStringLiteral("rfDesktop")); },
        [&] {
            const QModelIndex mixed = reveal(QStringLiteral("C:\\mixed"));
            bool settled = false;
            auto connection =
                QObject::connect(tree->model(), &controls::ShellTreeModel::subfoldersSettled,
                                 [&](const QModelIndex& index) { settled |= index == mixed; });
            QElapsedTimer timer;
            timer.start();
            tree->view()->expand(mixed);
            waitFor([&] { return settled; });
            tree->view()->viewport()->repaint();
            const double elapsed = timer.nsecsElapsed() / 1e6;
            QObject::disconnect(connection);
            return elapsed;
        });
    owner.reset();
    shell::Namespace::setInstance(nullptr);

    const long memoryBaseline = childPeak(QStringLiteral("--memory-baseline"), root);
    const long memoryControls = childPeak(QStringLiteral("--memory-controls"), root);

    const double boxRatio = boxBig / rawBig;
    out << "filelistbox-100k ratio " << boxRatio << Qt::endl;
    out << "shelllistview-100k ratio " << listBig / rawBig << Qt::endl;
    out << "tree-expand-mixed ratio " << treeMixed / rawMixed << Qt::endl;
    out << "memory-100k ratio " << double(memoryControls) / double(memoryBaseline) << Qt::endl;
    if (!quick)
        out << "scaling-1m ratio " << (boxHuge / rawHuge) / boxRatio << Qt::endl;
    out << "raw read and sort, 100k: " << rawBig << " ms" << Qt::endl;
    out << "raw read with subfolder look, mixed: " << rawMixed << " ms" << Qt::endl;
    out << "file list box, 100k: " << boxBig << " ms" << Qt::endl;
    out << "longest event-loop stall while the file list box fills, 100k: " << boxStallBig << " ms"
        << Qt::endl;
    out << "shell list view by the tree's link, 100k: " << listBig << " ms" << Qt::endl;
    out << "tree expand until settled, mixed: " << treeMixed << " ms" << Qt::endl;
    out << "peak resident, bare list view of 100k names: " << memoryBaseline << " kB" << Qt::endl;
    out << "peak resident, file list box and shell list view on 100k: " << memoryControls << " kB"
        << Qt::endl;
    if (!quick) {
        out << "raw read and sort, 1m: " << rawHuge << " ms" << Qt::endl;
        out << "file list box, 1m: " << boxHuge << " ms" << Qt::endl;
        out << "longest event-loop stall while the file list box fills, 1m: " << boxStallHuge
            << " ms" << Qt::endl;
        out << "longest event-loop stall while the file list box leaves it, 1m: " << leaveStallHuge
            << " ms" << Qt::endl;
    }
    return 0;
}
