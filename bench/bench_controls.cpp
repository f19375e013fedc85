// Measures the shell controls against the physical limit of the same work, on fixtures it
// makes in a temporary directory, and prints "<figure> ratio <value>" lines, then the
// absolute figures. Offscreen. "--quick" leaves out the million-file folder; "--fixtures DIR"
// keeps the fixtures in DIR between runs; "--rounds N" (default 5) sets the measured rounds.
//
// Method. The controls run in this process; every limit runs in a child process of its own
// (this program again, with a mode argument), so that neither side's memory or freeing
// touches the other. After one warm-up round of each side, the two take turns round by
// round (the first side alternates), so a drift of the machine hits both; the figures are
// medians over the rounds. A list figure ends when the last row is laid out and the view,
// its visible rows' icons loaded, is painted. The longest event-loop stall is the longest
// over every run of its kind. The limits: the names read with getdents64 into one buffer
// and sorted by bytes, on one thread and on several; the directory read with each subfolder
// looked into until its first subfolder, on one thread and on several; for memory, the
// names in one buffer under a bare list view of uniform items. The tree's expand is timed
// once the folders above it are settled. Without "--quick", the longest stall while 20,000
// files are added to the million-file folder shown is printed too (no limit: a frame).
// The details view (vsReport) ends when the rows in sight show every column (their sizes
// and times read) and it is painted, against the same list limits; a header's sort by date
// or size of the million files (entered afresh, so every entry is read) ends when the new
// order is painted, against statx of every entry on the machine's cores and a parallel sort
// of the keys; its memory against the limit's view of the names with 16 bytes each.

#include "PeakMemory.h"
#include "Timing.h"
#include <controls/LargeFolderMemory.h>
#include <controls/TFileListBox.h>
#include <controls/TShellListView.h>
#include <controls/TShellTreeView.h>
#include <models/FolderListModel.h>
#include <models/ShellTreeModel.h>
#include <views/DetailsView.h>
#include <views/ItemListView.h>
#include <views/ShellTreeWidget.h>

#include <forms/Framework.h>
#include <shell/ChildItem.h>
#include <shell/Namespace.h>
#include <shell/NamespaceDescription.h>
#include <shell/PoolWork.h>

#include <QAbstractListModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QListView>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

double longest(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// ---- The limits (child processes) ----

// A directory's names read with getdents64 into one buffer.
struct NameBuffer {
    std::vector<char> bytes;
    std::vector<std::string_view> names;
    std::vector<std::string> folders; // with `folders`, the subdirectories, apart
};

template <typename Visit> void readEntries(int fd, Visit visit)
{
    alignas(8) char buffer[1 << 16];
    for (long n; (n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0;) {
        for (long offset = 0; offset < n;) {
            auto* entry = reinterpret_cast<dirent64*>(buffer + offset);
            offset += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            if (!visit(name, entry->d_type))
                return;
        }
    }
}

NameBuffer readNames(const char* path)
{
    NameBuffer result;
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return result;
    std::vector<size_t> offsets;
    readEntries(fd, [&](const char* name, unsigned char type) {
        if (type == DT_DIR) {
            result.folders.emplace_back(name);
            return true;
        }
        const size_t length = std::strlen(name);
        offsets.push_back(result.bytes.size());
        result.bytes.insert(result.bytes.end(), name, name + length + 1);
        return true;
    });
    ::close(fd);
    result.names.reserve(offsets.size());
    for (size_t offset : offsets)
        result.names.emplace_back(result.bytes.data() + offset);
    return result;
}

unsigned limitThreads()
{
    return std::clamp(std::thread::hardware_concurrency(), 2u, 16u);
}

// Sorts in chunks on several threads, then merges pairs of runs on several threads.
void parallelSort(std::vector<std::string_view>& names)
{
    using Run = std::pair<size_t, size_t>;
    const size_t threads = limitThreads();
    const size_t count = names.size();
    std::vector<Run> runs;
    for (size_t i = 0; i < threads; ++i)
        runs.push_back({count * i / threads, count * (i + 1) / threads});
    const auto at = [](std::vector<std::string_view>& v, size_t i) { return v.begin() + long(i); };
    {
        std::vector<std::thread> workers;
        for (const Run& run : runs)
            workers.emplace_back(
                [&, run] { std::sort(at(names, run.first), at(names, run.second)); });
        for (auto& worker : workers)
            worker.join();
    }
    std::vector<std::string_view> other(count);
    std::vector<std::string_view>* from = &names;
    std::vector<std::string_view>* to = &other;
    while (runs.size() > 1) {
        std::vector<Run> merged;
        std::vector<std::thread> workers;
        for (size_t i = 0; i < runs.size(); i += 2) {
            const Run left = runs[i];
            const Run right = i + 1 < runs.size() ? runs[i + 1] : Run{left.second, left.second};
            merged.push_back({left.first, right.second});
            workers.emplace_back([=] {
                std::merge(at(*from, left.first), at(*from, left.second), at(*from, right.first),
                           at(*from, right.second), at(*to, left.first));
            });
        }
        for (auto& worker : workers)
            worker.join();
        runs = merged;
        std::swap(from, to);
    }
    if (from != &names)
        names.swap(other);
}

int limitSort(const QString& dir)
{
    const QByteArray path = QFile::encodeName(dir);
    QElapsedTimer timer;
    timer.start();
    NameBuffer serial = readNames(path.constData());
    std::sort(serial.names.begin(), serial.names.end());
    const double serialMs = msSince(timer);
    timer.restart();
    NameBuffer parallel = readNames(path.constData());
    parallelSort(parallel.names);
    const double parallelMs = msSince(timer);
    const bool same = serial.names == parallel.names;
    std::printf("serial %f\nparallel %f\nsame %d\n", serialMs, parallelMs, same ? 1 : 0);
    return same ? 0 : 1;
}

bool holdsSubfolder(int parent, const std::string& name)
{
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool found = false;
    readEntries(fd, [&](const char*, unsigned char type) {
        found = type == DT_DIR;
        return !found;
    });
    ::close(fd);
    return found;
}

int limitSettled(const QString& dir)
{
    const QByteArray path = QFile::encodeName(dir);
    const auto run = [&](unsigned threads) {
        QElapsedTimer timer;
        timer.start();
        NameBuffer entries = readNames(path.constData());
        std::sort(entries.names.begin(), entries.names.end());
        std::sort(entries.folders.begin(), entries.folders.end());
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        std::atomic<size_t> next{0};
        std::atomic<int> withSubfolders{0};
        const auto work = [&] {
            for (size_t i; (i = next++) < entries.folders.size();)
                withSubfolders += holdsSubfolder(fd, entries.folders[i]) ? 1 : 0;
        };
        std::vector<std::thread> workers;
        for (unsigned i = 1; i < threads; ++i)
            workers.emplace_back(work);
        work();
        for (auto& worker : workers)
            worker.join();
        ::close(fd);
        return std::pair{msSince(timer), withSubfolders.load()};
    };
    const auto [serialMs, serialCount] = run(1);
    const auto [parallelMs, parallelCount] = run(8);
    std::printf("serial %f\nparallel %f\n", serialMs, parallelMs);
    return serialCount == parallelCount ? 0 : 1;
}

// Shows the limit's bare list of a model's names in a window of `size`, painted once.
void showBareList(QListView& view, QAbstractItemModel& model, const QSize& size)
{
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.resize(size);
    view.show();
    QCoreApplication::processEvents();
    view.viewport()->repaint();
}

// The names of one buffer as a bare list model.
class BufferModel : public QAbstractListModel {
public:
    explicit BufferModel(NameBuffer names) : m_names(std::move(names)) {}
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : int(m_names.names.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        const std::string_view name = m_names.names[size_t(index.row())];
        return QString::fromUtf8(name.data(), qsizetype(name.size()));
    }

private:
    NameBuffer m_names;
};

int limitMemory(const QString& dir)
{
    NameBuffer names = readNames(QFile::encodeName(dir).constData());
    std::sort(names.names.begin(), names.names.end());
    BufferModel model(std::move(names));
    QListView view;
    showBareList(view, model, QSize(413, 201));
    std::printf("vmhwm %ld\n", peakResidentKb());
    return 0;
}

// The limit of a sort by a column the listing does not hold: every entry's statx on the
// machine's cores, then a parallel sort of the keys (size or time) with the names.
int limitStatSort(const QString& dir, bool byTime)
{
    const QByteArray path = QFile::encodeName(dir);
    QElapsedTimer timer;
    timer.start();
    NameBuffer entries = readNames(path.constData());
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::vector<std::pair<qint64, std::string_view>> keyed(entries.names.size());
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i; (i = next.fetch_add(512)) < keyed.size();) {
            for (size_t k = i; k < std::min(keyed.size(), i + 512); ++k) {
                struct statx buffer {};
                const std::string name(entries.names[k]);
                ::statx(fd, name.c_str(), AT_STATX_DONT_SYNC, STATX_SIZE | STATX_MTIME, &buffer);
                keyed[k] = {byTime ? qint64(buffer.stx_mtime.tv_sec) : qint64(buffer.stx_size),
                            entries.names[k]};
            }
        }
    };
    std::vector<std::thread> workers;
    for (unsigned i = 1; i < limitThreads(); ++i)
        workers.emplace_back(work);
    work();
    for (auto& worker : workers)
        worker.join();
    ::close(fd);
    // In chunks on every thread, then merged, as parallelSort does with names.
    const size_t threads = limitThreads();
    const size_t count = keyed.size();
    std::vector<std::thread> sorters;
    for (size_t i = 0; i < threads; ++i)
        sorters.emplace_back([&, i] {
            std::sort(keyed.begin() + long(count * i / threads),
                      keyed.begin() + long(count * (i + 1) / threads));
        });
    for (auto& sorter : sorters)
        sorter.join();
    for (size_t width = 1; width < threads; width *= 2) {
        std::vector<std::thread> mergers;
        for (size_t i = 0; i + width < threads; i += 2 * width)
            mergers.emplace_back([&, i, width] {
                const auto at = [&](size_t chunk) {
                    return keyed.begin() + long(count * std::min(chunk, threads) / threads);
                };
                std::inplace_merge(at(i), at(i + width), at(i + 2 * width));
            });
        for (auto& merger : mergers)
            merger.join();
    }
    std::printf("sort %f\nsorted %d\n", msSince(timer),
                std::is_sorted(keyed.begin(), keyed.end()) ? 1 : 0);
    return 0;
}

// The limit's view of the names, each with 16 bytes of size and time beside it, in a window
// as large as the details view's (makeDetailsList), so that the window's own buffers count
// the same on both sides.
int limitDetailsMemory(const QString& dir)
{
    NameBuffer names = readNames(QFile::encodeName(dir).constData());
    std::sort(names.names.begin(), names.names.end());
    std::vector<std::pair<qint64, qint64>> details(names.names.size(), {0, 0});
    BufferModel model(std::move(names));
    QListView view;
    showBareList(view, model, QSize(640, 400));
    std::printf("vmhwm %ld\nheld %zu\n", peakResidentKb(), details.size());
    return 0;
}

// The values a child printed, by name ("serial 12.5" gives values["serial"] == 12.5).
std::map<std::string, double> runChild(const QStringList& arguments)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    std::map<std::string, double> values;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 2)
            values[parts.at(0).toStdString()] = parts.at(1).toDouble();
    }
    if (child.exitCode() != 0)
        std::fprintf(stderr, "bench_controls: %s failed\n", qPrintable(arguments.join(u' ')));
    return values;
}

// ---- The controls ----

// Files named in order whose sizes and modification times each follow an order of their
// own (two strides through the names), so that a sort by size or by date really moves every
// row. The sizes are holes: nothing is written. Fixtures kept from before, whose files are
// empty and dated in name order, are made again only once removed.
void makeFiles(const QString& dir, int count)
{
    QDir().mkpath(dir);
    const qint64 since = 1700000000; // a second in 2023
    for (int i = 1; i <= count; ++i) {
        const QByteArray name = QFile::encodeName(dir) + QByteArray("/Data ") +
                                QByteArray::number(i).rightJustified(7, '0') + ".JPG";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            continue;
        const qint64 step = qint64(i) * 7919 % count;
        if (::ftruncate(fd, off_t(qint64(i) * 104729 % count)) != 0)
            std::perror("bench_controls: ftruncate");
        const struct timespec times[2] = {{time_t(since + step), 0}, {time_t(since + step), 0}};
        if (::futimens(fd, times) != 0)
            std::perror("bench_controls: futimens");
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
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// Waits until the model is filled, the view has laid out its last row and the icons of its
// visible rows are loaded, then paints the view.
void waitSettledAndPaint(controls::FolderListModel* model, QListView* view)
{
    waitFor([&] {
        if (model->isFilling())
            return false;
        const int rows = model->rowCount();
        if (rows == 0)
            return true;
        if (!view->visualRect(model->index(rows - 1)).isValid())
            return false;
        if (!model->showsIcons())
            return true;
        QModelIndex top = view->indexAt(QPoint(2, 2));
        if (!top.isValid())
            top = model->index(0);
        return !model->data(top, Qt::DecorationRole).value<QIcon>().isNull();
    });
    view->viewport()->repaint();
}

struct Fill {
    double total = 0;     // apply-path to the last row laid out and painted
    double firstRows = 0; // apply-path to the first rows in the model
    double stall = 0;     // the longest the event loop was held meanwhile
};

Fill fillBox(TFileListBox* box, const QString& path)
{
    StallWatch stalls;
    Fill fill;
    QElapsedTimer timer;
    timer.start();
    bool seen = false;
    auto connection = QObject::connect(box->model(), &QAbstractItemModel::rowsInserted, [&] {
        if (!seen) {
            seen = true;
            fill.firstRows = msSince(timer);
        }
    });
    box->ApplyFilePath(path);
    // The box switches once the drive has answered, then fills.
    waitFor([box, &path] { return box->Directory() == path; });
    waitSettledAndPaint(box->model(), box->view());
    fill.total = msSince(timer);
    QObject::disconnect(connection);
    fill.stall = stalls.longest();
    return fill;
}

// The files added to the million-file folder while it is shown: spread over its whole
// length, so that they go in as many places as there are files.
constexpr int addedFiles = 20000;

QByteArray addedFileName(const QString& dir, int i)
{
    return QFile::encodeName(dir) + QByteArray("/Data ") +
           QByteArray::number(qint64(i) * 50 + 25).rightJustified(7, '0') + " copy.JPG";
}

// The longest event-loop stall from adding addedFiles files to the folder `box` shows (made
// before the loop turns again, so their making is not counted) until the last row is laid
// out and painted. The files are gone again on return, the box on another folder.
double addToShown(TFileListBox* box, const QString& dir, const QString& elsewhere)
{
    const int before = box->model()->rowCount();
    for (int i = 0; i < addedFiles; ++i) {
        const int fd =
            ::open(addedFileName(dir, i).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    double stall = 0;
    {
        StallWatch stalls;
        waitFor([&] { return box->model()->rowCount() >= before + addedFiles; });
        waitSettledAndPaint(box->model(), box->view());
        stall = stalls.longest();
    }
    // Left first: taking the files out of the shown list is not what is measured.
    fillBox(box, elsewhere);
    for (int i = 0; i < addedFiles; ++i)
        ::unlink(addedFileName(dir, i).constData());
    return stall;
}

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Everything let go of on workers (and the lists of children on their own threads) has
// been let go of.
void settleReleases()
{
    for (int i = 0; i < 3; ++i) {
        shell::PoolWork::pool()->waitForDone();
        while (shell::releasesUnderWay() > 0)
            std::this_thread::yield();
        QCoreApplication::processEvents();
    }
}

// One file list box on the 100,000-file folder: its peak resident memory.
int controlMemory(const QString& root)
{
    installNamespace(root);
    auto owner = std::make_unique<forms::Component>(nullptr);
    auto* box = new TFileListBox(owner.get());
    box->widget()->resize(413, 201);
    box->widget()->show();
    fillBox(box, QStringLiteral("C:\\big"));
    std::printf("vmhwm %ld\n", peakResidentKb());
    std::fflush(stdout);
    return 0;
}

// Waits until the details view's model is filled, its last row laid out and the rows in
// sight have every column (their details read), then paints it.
void waitDetailsPainted(TShellListView* list)
{
    controls::DetailsView* view = list->detailsView();
    controls::FolderListModel* model = list->model();
    waitFor([&] {
        if (model->isFilling())
            return false;
        const int rows = model->rowCount();
        if (rows == 0)
            return true;
        view->viewport()->repaint();
        const int first = std::max(0, view->rowAt(0));
        int last = view->rowAt(view->viewport()->height() - 1);
        if (last < 0)
            last = rows - 1;
        for (int row = first; row <= last; ++row) {
            if (!model->item(row).hasDetails())
                return false;
        }
        return true;
    });
    view->viewport()->repaint();
}

TShellListView* makeDetailsList(forms::Component* owner)
{
    auto* list = new TShellListView(owner);
    list->SetObjectTypes({otFolders, otNonFolders});
    list->loaded();
    list->SetViewStyle(vsReport);
    list->widget()->resize(640, 400);
    list->widget()->show();
    return list;
}

void showIn(TShellListView* list, const QString& parsingName)
{
    list->showFolder(shell::Namespace::instance().waitForItem(parsingName));
    waitDetailsPainted(list);
}

// One details view on the 100,000-file folder: its peak resident memory.
int controlDetailsMemory(const QString& root)
{
    installNamespace(root);
    auto owner = std::make_unique<forms::Component>(nullptr);
    TShellListView* list = makeDetailsList(owner.get());
    showIn(list, QStringLiteral("C:\\big"));
    std::printf("vmhwm %ld\n", peakResidentKb());
    std::fflush(stdout);
    return 0;
}

// Resident memory before entering the million-file folder and after leaving it, three times.
int memoryReturned(const QString& root)
{
    installNamespace(root);
    auto owner = std::make_unique<forms::Component>(nullptr);
    auto* box = new TFileListBox(owner.get());
    box->widget()->resize(413, 201);
    box->widget()->show();
    fillBox(box, QStringLiteral("C:\\small"));
    settleReleases();
    std::printf("before %ld\n", residentKb());
    for (int visit = 1; visit <= 3; ++visit) {
        fillBox(box, QStringLiteral("C:\\huge"));
        fillBox(box, QStringLiteral("C:\\small"));
        settleReleases();
        std::printf("after%d %ld\n", visit, residentKb());
    }
    std::printf("peak %ld\n", peakResidentKb());
    std::fflush(stdout);
    return 0;
}

// Runs `rounds` measured rounds after a warm-up, the two sides taking turns.
void takeTurns(int rounds, const std::function<void(bool measured)>& control,
               const std::function<void(bool measured)>& limit)
{
    control(false);
    limit(false);
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            limit(true);
            control(true);
        } else {
            control(true);
            limit(true);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The limits run as any Qt program runs; the controls as the bench program runs them.
    const bool limit = argc >= 2 && std::string_view(argv[1]).starts_with("--limit-");
    std::unique_ptr<QApplication> plainQt;
    std::unique_ptr<forms::Framework> framework;
    if (limit) {
        plainQt = std::make_unique<QApplication>(argc, argv);
    } else {
        controls::keepLargeBlocksMapped();
        framework = std::make_unique<forms::Framework>(argc, argv);
    }
    // From argv: the framework hands the application no command line.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.size() >= 3) {
        const QString& mode = args.at(1);
        if (mode == QLatin1String("--limit-sort"))
            return limitSort(args.at(2));
        if (mode == QLatin1String("--limit-settled"))
            return limitSettled(args.at(2));
        if (mode == QLatin1String("--limit-memory"))
            return limitMemory(args.at(2));
        if (mode == QLatin1String("--control-memory"))
            return controlMemory(args.at(2));
        if (mode == QLatin1String("--limit-stat-sort-size"))
            return limitStatSort(args.at(2), false);
        if (mode == QLatin1String("--limit-stat-sort-date"))
            return limitStatSort(args.at(2), true);
        if (mode == QLatin1String("--limit-details-memory"))
            return limitDetailsMemory(args.at(2));
        if (mode == QLatin1String("--control-details-memory"))
            return controlDetailsMemory(args.at(2));
        if (mode == QLatin1String("--memory-returned"))
            return memoryReturned(args.at(2));
    }
    const bool quick = args.contains(QStringLiteral("--quick"));
    const qsizetype roundsAt = args.indexOf(QStringLiteral("--rounds"));
    const int rounds =
        roundsAt > 0 && roundsAt + 1 < args.size() ? std::max(1, args.at(roundsAt + 1).toInt()) : 5;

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
    if (lacks("small"))
        makeFiles(root + QStringLiteral("/small"), 20);
    if (!quick && lacks("huge"))
        makeFiles(root + QStringLiteral("/huge"), 1000000);
    installNamespace(root);
    const QString big = root + QStringLiteral("/big");
    const QString huge = root + QStringLiteral("/huge");
    const QString mixed = root + QStringLiteral("/mixed");

    std::vector<double> sortSerialBig, sortParallelBig, sortSerialHuge, sortParallelHuge;
    std::vector<double> settledSerial, settledParallel;
    const auto limitOf = [](const QString& mode, const QString& dir, std::vector<double>& serial,
                            std::vector<double>& parallel) {
        return [=, &serial, &parallel](bool measured) {
            auto values = runChild({mode, dir});
            if (measured) {
                serial.push_back(values["serial"]);
                parallel.push_back(values["parallel"]);
            }
        };
    };

    auto owner = std::make_unique<forms::Component>(nullptr);
    auto* box = new TFileListBox(owner.get());
    box->widget()->resize(413, 201);
    box->widget()->show();

    // The file list box on 100,000 files.
    std::vector<double> boxBig, boxStallBig;
    takeTurns(
        rounds,
        [&](bool measured) {
            fillBox(box, QStringLiteral("C:\\small"));
            const Fill fill = fillBox(box, QStringLiteral("C:\\big"));
            if (measured) {
                boxBig.push_back(fill.total);
                boxStallBig.push_back(fill.stall);
            }
        },
        limitOf(QStringLiteral("--limit-sort"), big, sortSerialBig, sortParallelBig));

    // The file list box on 1,000,000 files: the first fill of the process, then again.
    std::vector<double> boxHuge, firstRowsAgain, stallAgain, leaveStall;
    Fill hugeFirst;
    if (!quick) {
        bool first = true;
        takeTurns(
            rounds,
            [&](bool measured) {
                const Fill fill = fillBox(box, QStringLiteral("C:\\huge"));
                const Fill leave = fillBox(box, QStringLiteral("C:\\small"));
                settleReleases();
                if (first) {
                    hugeFirst = fill;
                    first = false;
                } else {
                    firstRowsAgain.push_back(fill.firstRows);
                    stallAgain.push_back(fill.stall);
                }
                leaveStall.push_back(leave.stall);
                if (measured)
                    boxHuge.push_back(fill.total);
            },
            limitOf(QStringLiteral("--limit-sort"), huge, sortSerialHuge, sortParallelHuge));
    }
    // Files added to the million-file folder while it is shown, a few times.
    std::vector<double> addedStall;
    if (!quick) {
        for (int i = 0; i < addedFiles; ++i)
            ::unlink(addedFileName(huge, i).constData()); // left by a run cut short
        for (int run = 0; run < 3; ++run) {
            fillBox(box, QStringLiteral("C:\\huge"));
            addedStall.push_back(addToShown(box, huge, QStringLiteral("C:\\small")));
        }
    }
    fillBox(box, QStringLiteral("C:\\small"));

    auto* tree = new TShellTreeView(owner.get());
    auto* list = new TShellListView(owner.get());
    tree->SetShellListView(list);
    list->SetObjectTypes({otNonFolders});
    list->SetViewStyle(vsList);
    tree->loaded();
    list->loaded();
    for (auto* control : {static_cast<forms::Control*>(tree), static_cast<forms::Control*>(list)}) {
        control->widget()->resize(413, 400);
        control->widget()->show();
    }
    auto& space = shell::Namespace::instance();
    const auto reveal = [&](const QString& parsingName) {
        const shell::ItemIdList target = space.waitForItem(parsingName);
        QModelIndex index;
        for (qsizetype depth = 0; depth <= target.size(); ++depth) {
            const shell::ItemIdList step(target.ids().mid(0, depth));
            waitFor([&] { return (index = tree->model()->indexOf(step)).isValid(); });
            if (depth < target.size())
                tree->view()->expand(index);
        }
        return index;
    };
    const auto select = [&](const QString& parsingName) {
        tree->view()->selectionModel()->setCurrentIndex(reveal(parsingName),
                                                        QItemSelectionModel::ClearAndSelect);
        waitSettledAndPaint(list->model(), list->view());
    };

    // The shell list view by the tree's link, icons painted, on 100,000 files.
    std::vector<double> listBig;
    takeTurns(
        rounds,
        [&](bool measured) {
            select(QStringLiteral("C:\\small"));
            const QModelIndex bigIndex = reveal(QStringLiteral("C:\\big"));
            QElapsedTimer timer;
            timer.start();
            tree->view()->selectionModel()->setCurrentIndex(bigIndex,
                                                            QItemSelectionModel::ClearAndSelect);
            waitSettledAndPaint(list->model(), list->view());
            if (measured)
                listBig.push_back(msSince(timer));
        },
        limitOf(QStringLiteral("--limit-sort"), big, sortSerialBig, sortParallelBig));

    // The tree expanding a folder of 10,000 folders until every arrow is settled.
    std::vector<double> treeMixed;
    takeTurns(
        rounds,
        [&](bool measured) {
            // The expand is timed once C:\'s own children are settled: the look into them
            // (one holds a million files) is other work, and would run beside it.
            QList<QPersistentModelIndex> settledAbove;
            auto above =
                QObject::connect(tree->model(), &controls::ShellTreeModel::subfoldersSettled,
                                 [&](const QModelIndex& index) { settledAbove.append(index); });
            tree->SetRoot(QStringLiteral("rfDesktop"));
            const QModelIndex mixedIndex = reveal(QStringLiteral("C:\\mixed"));
            waitFor(
                [&] { return settledAbove.contains(QPersistentModelIndex(mixedIndex.parent())); });
            QObject::disconnect(above);
            bool settled = false;
            auto connection =
                QObject::connect(tree->model(), &controls::ShellTreeModel::subfoldersSettled,
                                 [&](const QModelIndex& index) { settled |= index == mixedIndex; });
            QElapsedTimer timer;
            timer.start();
            tree->view()->expand(mixedIndex);
            waitFor([&] { return settled; });
            tree->view()->viewport()->repaint();
            QObject::disconnect(connection);
            if (measured)
                treeMixed.push_back(msSince(timer));
        },
        limitOf(QStringLiteral("--limit-settled"), mixed, settledSerial, settledParallel));

    // The details view: filled with every column of the rows in sight, on 100,000 and on
    // 1,000,000 files; then, on the million, a click on a header until the new order is
    // painted, each sort on a folder entered afresh (so its details are read as well).
    TShellListView* details = makeDetailsList(owner.get());
    std::vector<double> detailsBig, detailsHuge, sortDate, sortSize, limitDate, limitSize;
    double sortStall = 0;
    takeTurns(
        rounds,
        [&](bool measured) {
            showIn(details, QStringLiteral("C:\\small"));
            QElapsedTimer timer;
            timer.start();
            showIn(details, QStringLiteral("C:\\big"));
            if (measured)
                detailsBig.push_back(msSince(timer));
        },
        limitOf(QStringLiteral("--limit-sort"), big, sortSerialBig, sortParallelBig));
    if (!quick) {
        std::vector<double> unusedSerial;
        takeTurns(
            rounds,
            [&](bool measured) {
                showIn(details, QStringLiteral("C:\\small"));
                settleReleases();
                QElapsedTimer timer;
                timer.start();
                showIn(details, QStringLiteral("C:\\huge"));
                if (measured)
                    detailsHuge.push_back(msSince(timer));
            },
            limitOf(QStringLiteral("--limit-sort"), huge, unusedSerial, sortParallelHuge));
        const auto sortBy = [&](int column, std::vector<double>& times, bool measured) {
            showIn(details, QStringLiteral("C:\\small"));
            settleReleases();
            showIn(details, QStringLiteral("C:\\huge"));
            QHeaderView* header = details->detailsView()->horizontalHeader();
            header->setSortIndicator(controls::FolderListModel::NameColumn, Qt::AscendingOrder);
            waitDetailsPainted(details);
            bool sorted = false;
            auto connection = QObject::connect(
                details->model(), &controls::FolderListModel::orderApplied, [&] { sorted = true; });
            StallWatch stalls;
            QElapsedTimer timer;
            timer.start();
            // What a click on the header's section does.
            header->setSortIndicator(column, Qt::AscendingOrder);
            waitFor([&] { return sorted; });
            waitDetailsPainted(details);
            QObject::disconnect(connection);
            if (measured)
                times.push_back(msSince(timer));
            sortStall = std::max(sortStall, stalls.longest());
        };
        const auto limitSorted = [&](const QString& mode, std::vector<double>& times) {
            return [=, &times](bool measured) {
                auto values = runChild({mode, huge});
                if (measured)
                    times.push_back(values["sort"]);
            };
        };
        takeTurns(
            rounds,
            [&](bool measured) {
                sortBy(controls::FolderListModel::DateColumn, sortDate, measured);
            },
            limitSorted(QStringLiteral("--limit-stat-sort-date"), limitDate));
        takeTurns(
            rounds,
            [&](bool measured) {
                sortBy(controls::FolderListModel::SizeColumn, sortSize, measured);
            },
            limitSorted(QStringLiteral("--limit-stat-sort-size"), limitSize));
    }
    showIn(details, QStringLiteral("C:\\small"));
    owner.reset();
    shell::Namespace::setInstance(nullptr);

    // Memory: one control against the limit's view, each in a process of its own.
    const auto peakOf = [&](const QString& mode, const QString& dir, std::vector<double>& peaks) {
        return [=, &peaks](bool measured) {
            const double kb = runChild({mode, dir})["vmhwm"];
            if (measured)
                peaks.push_back(kb);
        };
    };
    std::vector<double> memoryControl, memoryLimit, memoryDetails, memoryDetailsLimit;
    takeTurns(rounds, peakOf(QStringLiteral("--control-memory"), root, memoryControl),
              peakOf(QStringLiteral("--limit-memory"), big, memoryLimit));
    takeTurns(rounds, peakOf(QStringLiteral("--control-details-memory"), root, memoryDetails),
              peakOf(QStringLiteral("--limit-details-memory"), big, memoryDetailsLimit));
    std::map<std::string, double> returned;
    if (!quick)
        returned = runChild({QStringLiteral("--memory-returned"), root});

    const double stall1m = std::max(hugeFirst.stall, longest(stallAgain));
    out << "filelistbox-100k ratio " << median(boxBig) / median(sortSerialBig) << Qt::endl;
    out << "shelllistview-100k ratio " << median(listBig) / median(sortSerialBig) << Qt::endl;
    if (!quick)
        out << "filelistbox-1m ratio " << median(boxHuge) / median(sortParallelHuge) << Qt::endl;
    out << "tree-expand-mixed ratio " << median(treeMixed) / median(settledParallel) << Qt::endl;
    if (!quick)
        out << "stall-1m ratio " << stall1m / frameMs << Qt::endl;
    out << "memory-100k ratio " << median(memoryControl) / median(memoryLimit) << Qt::endl;
    if (!quick)
        out << "memory-returned ratio " << returned["after3"] / returned["before"] << Qt::endl;
    out << "details-100k ratio " << median(detailsBig) / median(sortSerialBig) << Qt::endl;
    if (!quick) {
        out << "details-1m ratio " << median(detailsHuge) / median(sortParallelHuge) << Qt::endl;
        out << "sort-by-date-1m ratio " << median(sortDate) / median(limitDate) << Qt::endl;
        out << "sort-by-size-1m ratio " << median(sortSize) / median(limitSize) << Qt::endl;
        out << "stall-sort-1m ratio " << sortStall / frameMs << Qt::endl;
    }
    out << "memory-details-100k ratio " << median(memoryDetails) / median(memoryDetailsLimit)
        << Qt::endl;

    out << "medians of " << rounds
        << " rounds after a warm-up, the sides taking turns:" << Qt::endl;
    out << "limit, read into one buffer and sort, 100k: serial " << median(sortSerialBig)
        << " ms, parallel " << median(sortParallelBig) << " ms" << Qt::endl;
    out << "file list box, 100k, laid out and painted: " << median(boxBig) << " ms" << Qt::endl;
    out << "longest event-loop stall while the file list box fills, 100k, over all runs: "
        << longest(boxStallBig) << " ms" << Qt::endl;
    out << "shell list view by the tree's link, 100k, icons painted: " << median(listBig) << " ms"
        << Qt::endl;
    out << "limit, read with subfolder look, mixed: serial " << median(settledSerial)
        << " ms, parallel " << median(settledParallel) << " ms" << Qt::endl;
    out << "tree expand until settled, mixed: " << median(treeMixed) << " ms" << Qt::endl;
    out << "peak resident, limit's bare view of 100k names in one buffer: " << median(memoryLimit)
        << " kB" << Qt::endl;
    out << "peak resident, one file list box on 100k: " << median(memoryControl) << " kB"
        << Qt::endl;
    out << "details view, 100k, every column of the rows in sight painted: " << median(detailsBig)
        << " ms" << Qt::endl;
    out << "peak resident, limit's bare view of 100k names with 16 bytes each: "
        << median(memoryDetailsLimit) << " kB; one details view on 100k: " << median(memoryDetails)
        << " kB" << Qt::endl;
    if (!quick) {
        out << "limit, read into one buffer and sort, 1m: serial " << median(sortSerialHuge)
            << " ms, parallel " << median(sortParallelHuge) << " ms" << Qt::endl;
        out << "file list box, 1m, laid out and painted: " << median(boxHuge) << " ms" << Qt::endl;
        out << "details view, 1m, every column of the rows in sight painted: "
            << median(detailsHuge) << " ms" << Qt::endl;
        out << "sort by date, 1m, click to painted: " << median(sortDate) << " ms; limit (statx on "
            << "every core, parallel sort of the keys) " << median(limitDate) << " ms" << Qt::endl;
        out << "sort by size, 1m, click to painted: " << median(sortSize) << " ms; limit "
            << median(limitSize) << " ms" << Qt::endl;
        out << "longest event-loop stall while sorting 1m by a header: " << sortStall << " ms"
            << Qt::endl;
        out << "first rows of the 1m folder: first time " << hugeFirst.firstRows
            << " ms, again: median " << median(firstRowsAgain) << " ms, longest "
            << longest(firstRowsAgain) << " ms" << Qt::endl;
        out << "longest event-loop stall while the file list box fills, 1m: first time "
            << hugeFirst.stall << " ms, again over " << stallAgain.size() << " runs "
            << longest(stallAgain) << " ms" << Qt::endl;
        out << "longest event-loop stall while the file list box leaves it, 1m, over all runs: "
            << longest(leaveStall) << " ms" << Qt::endl;
        out << "longest event-loop stall while " << addedFiles
            << " files are added to the 1m folder shown, over " << addedStall.size()
            << " runs: " << longest(addedStall) << " ms" << Qt::endl;
        out << "resident before entering the 1m folder: " << returned["before"]
            << " kB; after leaving it once, twice, three times: " << returned["after1"] << ", "
            << returned["after2"] << ", " << returned["after3"] << " kB; peak " << returned["peak"]
            << " kB" << Qt::endl;
    }
    return 0;
}
