/*
 * Fills a dialog with an item's properties without blocking the GUI thread. The constructor lays
 * out placeholder rows and starts readFacts on a pool thread; when that result arrives, the rows
 * are filled, or show why the read failed. For a folder, a second pool task then runs countBelow
 * while a timer lets showCount copy the growing totals into the size row. The two sides meet only
 * in the shared Count, whose atomics need no lock and which lives until both have let go of it.
 */
#include <views/PropertiesDialog.h>

#include <controls/TShellFolder.h>
#include <forms/TApplication.h>
#include <shell/Namespace.h>
#include <shell/PoolWork.h>
#include <shell/ShellError.h>

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace controls {

// Written by the worker, read by the dialog's timer; the dialog sets stop.
struct PropertiesDialog::Count {
    std::atomic<qint64> bytes{0};
    std::atomic<qint64> files{0};
    std::atomic<qint64> folders{0};
    // Counts entries that could not be examined and folders that could not be opened; one of the
    // latter is in folders as well.
    std::atomic<qint64> unreadable{0};
    std::atomic<bool> done{false};
    std::atomic<bool> stop{false};
};

namespace {

// What one lstat of the item gave, read on a worker.
struct Facts {
    // The errno of a failed lstat, or 0. The other fields hold real values only when this is 0.
    int error = 0;
    bool isFolder = false;
    bool isLink = false;
    qint64 size = 0;
    QDateTime modified;
    QDateTime accessed;
    QString owner;
    QString permissions;
};

// Whole milliseconds, the finer part cut off: 2 s and 345678901 ns give 2345.
QDateTime timeOf(const struct timespec& time)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000);
}

// Runs on a pool thread and takes only the path, so it needs nothing of the dialog. Because lstat
// does not follow a link, a link is described itself, not its target.
Facts readFacts(const QByteArray& path)
{
    Facts facts;
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) {
        facts.error = errno;
        return facts;
    }
    facts.isFolder = S_ISDIR(st.st_mode);
    facts.isLink = S_ISLNK(st.st_mode);
    facts.size = st.st_size;
    facts.modified = timeOf(st.st_mtim);
    facts.accessed = timeOf(st.st_atim);
    // An id without an entry in the user or group database gives null, and its number is then
    // shown instead.
    const struct passwd* user = ::getpwuid(st.st_uid);
    const struct group* group = ::getgrgid(st.st_gid);
    facts.owner =
        QStringLiteral("%1 (group %2)")
            .arg(user ? QString::fromLocal8Bit(user->pw_name) : QString::number(st.st_uid),
                 group ? QString::fromLocal8Bit(group->gr_name) : QString::number(st.st_gid));
    QString bits;
    // Takes three bits at a time, for owner, group and others. With mode 0754 the shifts 6, 3 and
    // 0 leave 7, 5 and 4, giving "rwxr-xr--".
    for (int shift = 6; shift >= 0; shift -= 3) {
        bits += (st.st_mode >> shift) & 4 ? u'r' : u'-';
        bits += (st.st_mode >> shift) & 2 ? u'w' : u'-';
        bits += (st.st_mode >> shift) & 1 ? u'x' : u'-';
    }
    // The mask drops the file type but keeps the set-user-id, set-group-id and sticky bits, which
    // appear only in this number, not in the letters. It is padded to four octal digits: 0754.
    facts.permissions =
        QStringLiteral("%1 (%2)").arg(bits).arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return facts;
}

// Adds up what lies below a folder, relative to its descriptor, following no link.
void countBelow(int dir, PropertiesDialog::Count& count)
{
    // The descriptor belongs to this function from here on. On success the stream takes it over
    // and closedir closes it; on failure it has to be closed by hand.
    DIR* stream = ::fdopendir(dir);
    if (!stream) {
        ::close(dir);
        ++count.unreadable;
        return;
    }
    // Checked before each entry, so a stop also ends the outer levels of the recursion, and each
    // still closes its stream.
    while (!count.stop) {
        errno = 0;
        const struct dirent* entry = ::readdir(stream);
        if (!entry)
            break;
        // Following these two would count the folder again without end, or climb out of it.
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat st;
        if (::fstatat(::dirfd(stream), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ++count.unreadable;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            ++count.folders;
            // Opened relative to the parent's descriptor, so no path is built. O_NOFOLLOW makes
            // the open fail if a link has taken the folder's place since the fstatat. One
            // descriptor stays open per level of depth.
            const int child = ::openat(::dirfd(stream), entry->d_name,
                                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0)
                ++count.unreadable;
            else
                countBelow(child, count);
        } else {
            // Whatever is not a folder counts as a file, a link too, with its own size.
            ++count.files;
            count.bytes += st.st_size;
        }
    }
    ::closedir(stream);
}

} // namespace

// The path is looked up first, so a throw leaves no dialog behind. The pointer returned is valid
// only until the dialog closes.
PropertiesDialog* PropertiesDialog::showFor(const shell::ItemIdList& item, QWidget* parent)
{
    const std::optional<QByteArray> path = shell::Namespace::instance().hostPath(item);
    if (!path)
        throw shell::ShellError(
            QStringLiteral("\"%1\" has no properties of its own: it is not on a disk")
                .arg(TShellFolder::pathNameOf(item)));
    auto* dialog = new PropertiesDialog(item, *path, parent);
    dialog->show();
    return dialog;
}

PropertiesDialog::PropertiesDialog(const shell::ItemIdList& item, const QByteArray& hostPath,
                                   QWidget* parent)
    : QDialog(parent), m_count(std::make_shared<Count>())
{
    setObjectName(QStringLiteral("PropertiesDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    const auto& space = shell::Namespace::instance();
    const QString name = space.displayName(item, shell::DisplayNameFlag::InFolder);
    setWindowTitle(QStringLiteral("%1 Properties").arg(name));
    auto* layout = new QFormLayout(this);
    addRow(QStringLiteral("Name:"), QStringLiteral("propertyName"))->setText(name);
    m_type = addRow(QStringLiteral("Type:"), QStringLiteral("propertyType"));
    // An item with a single id has no parent to name, so its location stays empty.
    addRow(QStringLiteral("Location:"), QStringLiteral("propertyLocation"))
        ->setText(item.size() > 1 ? TShellFolder::pathNameOf(item.parent()) : QString());
    m_size = addRow(QStringLiteral("Size:"), QStringLiteral("propertySize"));
    m_modified = addRow(QStringLiteral("Modified:"), QStringLiteral("propertyModified"));
    m_accessed = addRow(QStringLiteral("Accessed:"), QStringLiteral("propertyAccessed"));
    m_owner = addRow(QStringLiteral("Owner:"), QStringLiteral("propertyOwner"));
    m_permissions = addRow(QStringLiteral("Permissions:"), QStringLiteral("propertyPermissions"));
    for (QLabel* pending : {m_type, m_size, m_modified, m_accessed, m_owner, m_permissions})
        pending->setText(QStringLiteral("Reading..."));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("Close"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addRow(buttons);

    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, &PropertiesDialog::showCount);
    // The tasks capture this share and the path by value, never the dialog, so they may outlast
    // it.
    const std::shared_ptr<Count> count = m_count;
    // A child of the dialog: closing the dialog early destroys the watcher, and its handler never
    // runs on deleted labels.
    auto* watcher = new QFutureWatcher<Facts>(this);
    connect(watcher, &QFutureWatcher<Facts>::finished, this, [this, watcher, hostPath, count] {
        const Facts facts = watcher->result();
        if (facts.error != 0) {
            const QString why = shell::ShellError::reasonOf(facts.error);
            for (QLabel* label : {m_type, m_size, m_modified, m_accessed, m_owner, m_permissions})
                label->setText(why);
            return;
        }
        const QLocale locale;
        // MatchExtension decides by the name alone, so the file's contents are not read on the GUI
        // thread.
        m_type->setText(facts.isFolder ? QStringLiteral("Folder")
                        : facts.isLink ? QStringLiteral("Symbolic link")
                                       : QMimeDatabase()
                                             .mimeTypeForFile(QFile::decodeName(hostPath),
                                                              QMimeDatabase::MatchExtension)
                                             .comment());
        m_modified->setText(locale.toString(facts.modified, QLocale::LongFormat));
        m_accessed->setText(locale.toString(facts.accessed, QLocale::LongFormat));
        m_owner->setText(facts.owner);
        m_permissions->setText(facts.permissions);
        if (!facts.isFolder) {
            m_size->setText(QStringLiteral("%1 (%2 bytes)")
                                .arg(locale.formattedDataSize(facts.size))
                                .arg(locale.toString(facts.size)));
            return;
        }
        // A folder's size is what it holds, counted on a worker and shown as it grows.
        (void)QtConcurrent::run(shell::PoolWork::pool(), [hostPath, count] {
            const int dir =
                ::open(hostPath.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (dir < 0)
                ++count->unreadable;
            else
                countBelow(dir, *count);
            // Set last, after a stop or a failed open too, so that whoever sees it true also sees
            // the final totals.
            count->done = true;
        });
        // Called at once so that the row does not wait for the first tick.
        showCount();
        m_timer.start();
    });
    // Set only after the handler is connected, so that a quick result is not missed.
    watcher->setFuture(
        QtConcurrent::run(shell::PoolWork::pool(), [hostPath] { return readFacts(hostPath); }));
}

// Only asks the count to end and does not wait for it; the worker's own share keeps the Count
// alive.
PropertiesDialog::~PropertiesDialog()
{
    m_count->stop = true;
}

// The form layout must already be set on the dialog, because the cast relies on it.
QLabel* PropertiesDialog::addRow(const QString& label, const QString& objectName)
{
    auto* value = new QLabel(this);
    value->setObjectName(objectName);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    static_cast<QFormLayout*>(this->layout())->addRow(label, value);
    return value;
}

void PropertiesDialog::showCount()
{
    const QLocale locale;
    // Read before the totals: if it is true they no longer change, so the last text shown is the
    // final one. Read after them, it could leave older figures standing.
    const bool done = m_count->done;
    QString text = QStringLiteral("%1 (%2 bytes), %3 files, %4 folders")
                       .arg(locale.formattedDataSize(m_count->bytes))
                       .arg(locale.toString(qint64(m_count->bytes)))
                       .arg(locale.toString(qint64(m_count->files)))
                       .arg(locale.toString(qint64(m_count->folders)));
    if (m_count->unreadable > 0)
        text += QStringLiteral("; %1 could not be read")
                    .arg(locale.toString(qint64(m_count->unreadable)));
    if (!done)
        text += QStringLiteral(" (counting...)");
    m_size->setText(text);
    if (done)
        m_timer.stop();
}

} // namespace controls
