#include "HostDrives.h"

#include "ShellError.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <memory>
#include <sys/ioctl.h>
#include <unistd.h>

// Reading the host's storage: the kernel's tables under /proc and /sys, and udev's label
// links. Pure reads; nothing is mounted, opened for writing or woken up.

namespace shell {

namespace {

struct FileText {
    QByteArray text;
    int error = 0; // errno of the failure, 0 when read
};

// Kernel files report no size, so they are read to their end, up to a bound that no
// sane table reaches (a host with thousands of mounts has a mountinfo of a few MiB).
FileText readKernelFile(const char* path, qsizetype limit = 64 * 1024 * 1024)
{
    FileText result;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            result.error = errno;
            break;
        }
        if (got == 0)
            break;
        result.text.append(buffer, got);
        if (result.text.size() > limit) {
            result.error = EFBIG;
            break;
        }
    }
    ::close(fd);
    return result;
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// udev writes a label's unsafe bytes as "\xNN".
QString decodeUdevLabel(QByteArrayView name)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < name.size(); ++i) {
        bool ok = false;
        const int value = (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x')
                              ? QByteArrayView(name.sliced(i + 2, 2)).toInt(&ok, 16)
                              : 0;
        if (ok) {
            bytes += char(value);
            i += 3;
        } else {
            bytes += name[i];
        }
    }
    return QString::fromUtf8(bytes);
}

std::optional<long long> sysfsSize(const QByteArray& deviceName)
{
    const FileText size = readKernelFile(("/sys/class/block/" + deviceName + "/size").constData());
    bool ok = false;
    const long long sectors = size.text.trimmed().toLongLong(&ok);
    if (size.error != 0 || !ok)
        return std::nullopt;
    return sectors;
}

QByteArray baseName(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

} // namespace

QHash<QByteArray, QString> readDeviceLabels(const QByteArray& byLabelDirectory)
{
    QHash<QByteArray, QString> labels;
    // Without udev (containers, minimal systems) there are no labels, and that is all.
    Directory directory(::opendir(byLabelDirectory.constData()));
    if (!directory)
        return labels;
    const int directoryFd = ::dirfd(directory.get());
    while (const dirent* entry = ::readdir(directory.get())) {
        if (isDotOrDotDot(entry->d_name))
            continue;
        char target[PATH_MAX];
        const ssize_t length = ::readlinkat(directoryFd, entry->d_name, target, sizeof target);
        if (length <= 0 || length == ssize_t(sizeof target))
            continue;
        QByteArray device(target, length);
        if (!device.startsWith('/'))
            device = QFile::encodeName(
                QDir::cleanPath(QFile::decodeName(byLabelDirectory + '/' + device)));
        labels.insert(device, decodeUdevLabel(entry->d_name));
    }
    return labels;
}

bool hasMedium(const QByteArray& device)
{
    const int fd = ::open(device.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        const int status = ::ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
        ::close(fd);
        if (status >= 0 && status != CDS_NO_INFO)
            return status == CDS_DISC_OK;
    }
    // Not an optical drive, or one this user may not open: the kernel's size of the medium.
    return sysfsSize(baseName(device)).value_or(0) > 0;
}

HostStorage readHostStorage()
{
    HostStorage storage;
    const FileText mountInfo = readKernelFile("/proc/self/mountinfo");
    if (mountInfo.error != 0)
        throw ShellError::fromErrno(QStringLiteral("Cannot read the mount table"),
                                    QStringLiteral("/proc/self/mountinfo"), mountInfo.error);
    storage.mounts = parseMountInfo(mountInfo.text);

    // No cdrom driver loaded means no optical drive.
    const FileText cdromInfo = readKernelFile("/proc/sys/dev/cdrom/info");
    if (cdromInfo.error != 0 && cdromInfo.error != ENOENT)
        throw ShellError::fromErrno(QStringLiteral("Cannot read the optical drives"),
                                    QStringLiteral("/proc/sys/dev/cdrom/info"), cdromInfo.error);
    storage.opticalDrives = parseCdromInfo(cdromInfo.text);
    for (OpticalDrive& optical : storage.opticalDrives)
        optical.medium = hasMedium("/dev/" + optical.deviceName);

    if (Directory blocks{::opendir("/sys/block")}) {
        while (const dirent* entry = ::readdir(blocks.get())) {
            if (isDotOrDotDot(entry->d_name))
                continue;
            const QByteArray name(entry->d_name);
            // A device that went away while we looked has nothing to show.
            const FileText removable =
                readKernelFile(("/sys/block/" + name + "/removable").constData());
            if (removable.error == 0 && removable.text.trimmed() == "1")
                storage.removableDisks.append(RemovableDisk{name, sysfsSize(name).value_or(0) > 0});
        }
    }

    storage.labels = readDeviceLabels("/dev/disk/by-label");
    // Mounts name devices as mount(8) was given them (/dev/mapper/root); the label links
    // point at the kernel's names (/dev/dm-0).
    for (const MountEntry& mount : storage.mounts) {
        if (!mount.source.startsWith("/dev/") || storage.labels.contains(mount.source))
            continue;
        if (char* real = ::realpath(mount.source.constData(), nullptr)) {
            const QByteArray device(real);
            std::free(real);
            const QString label = storage.labels.value(device);
            if (!label.isEmpty())
                storage.labels.insert(mount.source, label);
        }
    }
    return storage;
}

} // namespace shell
