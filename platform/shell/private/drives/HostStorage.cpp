#include <drives/HostStorage.h>

#include <shell/ShellError.h>

#include <QDir>
#include <QFile>

#include <algorithm>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <memory>
#include <optional>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// Reading the host's storage: the kernel's tables under /proc and /sys, and what udev
// publishes under /dev/disk and /run/udev. Pure reads; nothing is mounted, opened for
// writing or woken up, and no block device is opened to read its file system.

namespace shell {

namespace {

struct FileText {
    QByteArray text;
    int error = 0; // errno of the failure, 0 when read
};

// Kernel files report no size, so they are read to their end, up to a bound that no
// sane table reaches (a host with thousands of mounts has a mountinfo of a few MiB).
FileText readKernelFile(const QByteArray& path, qsizetype limit = 64 * 1024 * 1024)
{
    FileText result;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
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

QByteArray decodeOctalEscapes(QByteArrayView field)
{
    QByteArray decoded;
    decoded.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        auto isOctal = [&](qsizetype k) { return field[k] >= '0' && field[k] <= '7'; };
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(i + 1) && isOctal(i + 2) &&
            isOctal(i + 3)) {
            decoded += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                            (field[i + 3] - '0'));
            i += 3;
        } else {
            decoded += field[i];
        }
    }
    return decoded;
}

// udev writes a label's unsafe bytes as "\xNN", in link names and in ID_FS_LABEL_ENC.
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

QByteArray baseName(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

std::optional<long long> sysfsSize(const QByteArray& root, const QByteArray& deviceName)
{
    const FileText size = readKernelFile(root + "/sys/class/block/" + deviceName + "/size");
    bool ok = false;
    const long long sectors = size.text.trimmed().toLongLong(&ok);
    if (size.error != 0 || !ok)
        return std::nullopt;
    return sectors;
}

// The kernel's name of a device path: "/dev/mapper/vault" is a link to "../dm-1".
QByteArray kernelName(const QByteArray& root, const QByteArray& device)
{
    if (char* real = ::realpath((root + device).constData(), nullptr)) {
        const QByteArray resolved(real);
        std::free(real);
        return baseName(resolved);
    }
    return baseName(device);
}

// "major:minor" of a block device, as sysfs publishes it (no stat of the node needed).
QByteArray sysfsDeviceNumber(const QByteArray& root, const QByteArray& deviceName)
{
    const FileText number = readKernelFile(root + "/sys/class/block/" + deviceName + "/dev");
    return number.error == 0 ? number.text.trimmed() : QByteArray();
}

// The one file system whose label the kernel publishes itself: btrfs, in
// /sys/fs/btrfs/<uuid>/label, with its devices by kernel name in .../devices.
QHash<QByteArray, QString> readBtrfsLabels(const QByteArray& root)
{
    QHash<QByteArray, QString> labels;
    const QByteArray filesystems = root + "/sys/fs/btrfs/";
    Directory directory(::opendir(filesystems.constData()));
    if (!directory)
        return labels;
    while (const dirent* entry = ::readdir(directory.get())) {
        if (isDotOrDotDot(entry->d_name))
            continue;
        const QByteArray filesystem = filesystems + entry->d_name;
        const FileText label = readKernelFile(filesystem + "/label");
        QByteArray text = label.text;
        if (text.endsWith('\n'))
            text.chop(1);
        if (label.error != 0 || text.isEmpty())
            continue;
        Directory devices(::opendir((filesystem + "/devices").constData()));
        while (const dirent* device = devices ? ::readdir(devices.get()) : nullptr) {
            if (!isDotOrDotDot(device->d_name))
                labels.insert(QByteArray(device->d_name), QString::fromUtf8(text));
        }
    }
    return labels;
}

// The effective user's name and home directory from the user database.
std::pair<QByteArray, QByteArray> userEntry()
{
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    QByteArray buffer(size > 0 ? size : 16384, Qt::Uninitialized);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return {QByteArray(found->pw_name), QByteArray(found->pw_dir)};
    return {};
}

} // namespace

QVector<MountEntry> parseMountInfo(const QByteArray& mountInfoText)
{
    QVector<MountEntry> mounts;
    for (const QByteArray& line : mountInfoText.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // id parent major:minor root mount-point options [optional...] - type source super
        const auto separator = std::find(fields.begin() + qMin<qsizetype>(6, fields.size()),
                                         fields.end(), QByteArray("-"));
        if (fields.size() < 6 || fields.end() - separator < 3)
            continue;
        MountEntry mount;
        mount.deviceNumber = fields[2];
        mount.root = decodeOctalEscapes(fields[3]);
        mount.mountPoint = decodeOctalEscapes(fields[4]);
        mount.fileSystemType = decodeOctalEscapes(separator[1]);
        mount.source = decodeOctalEscapes(separator[2]);
        mounts.append(mount);
    }
    return mounts;
}

QVector<OpticalDrive> parseCdromInfo(const QByteArray& cdromInfoText)
{
    QVector<OpticalDrive> drives;
    for (const QByteArray& line : cdromInfoText.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = line.first(colon).trimmed();
        QList<QByteArray> values = line.sliced(colon + 1).simplified().split(' ');
        values.removeAll(QByteArray());
        if (key == "drive name") {
            for (const QByteArray& name : values)
                drives.append(OpticalDrive{name, false, false});
        } else if (key == "Can write CD-R") {
            for (qsizetype i = 0; i < values.size() && i < drives.size(); ++i)
                drives[i].canWriteCdR = values[i] == "1";
        }
    }
    return drives;
}

UdevDevice parseUdevRecord(const QByteArray& recordText)
{
    UdevDevice device;
    QString plainLabel;
    for (const QByteArray& line : recordText.split('\n')) {
        // Properties are "E:KEY=value"; other lines are links, tags and times.
        if (!line.startsWith("E:"))
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArrayView key = QByteArrayView(line).sliced(2, equals - 2);
        const QByteArrayView value = QByteArrayView(line).sliced(equals + 1);
        if (key == "ID_FS_LABEL_ENC")
            device.label = decodeUdevLabel(value);
        else if (key == "ID_FS_LABEL")
            plainLabel = QString::fromUtf8(value);
        else if (key == "UDISKS_NAME")
            device.name = QString::fromUtf8(value);
        else if (key == "UDISKS_IGNORE")
            device.ignore = value == "1";
    }
    if (device.label.isEmpty())
        device.label = plainLabel;
    return device;
}

FstabHints parseFstabHints(const QByteArray& fstabText)
{
    FstabHints hints;
    for (const QByteArray& line : fstabText.split('\n')) {
        // device mount-point type options [dump [pass]], blank-separated; "#" starts a comment.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 4 || fields[0].startsWith('#'))
            continue;
        const QByteArray mountPoint = decodeOctalEscapes(fields[1]);
        for (const QByteArray& option : fields[3].split(',')) {
            const QByteArray hint = option.startsWith("comment=") ? option.sliced(8) : option;
            if (hint == "x-gvfs-show")
                hints.shown.insert(mountPoint);
            else if (hint == "x-gvfs-hide")
                hints.hidden.insert(mountPoint);
        }
    }
    return hints;
}

QHash<QByteArray, QString> readDeviceLabels(const QByteArray& byLabelDirectory,
                                            const QByteArray& stripPrefix)
{
    QHash<QByteArray, QString> labels;
    // Without udev (containers, minimal systems) there are no links, and that is all.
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
        if (!stripPrefix.isEmpty() && device.startsWith(stripPrefix + '/'))
            device = device.sliced(stripPrefix.size());
        labels.insert(device, decodeUdevLabel(entry->d_name));
    }
    return labels;
}

bool hasMedium(const QByteArray& device, const QByteArray& root)
{
    const int fd = ::open((root + device).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        const int status = ::ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
        ::close(fd);
        if (status >= 0 && status != CDS_NO_INFO)
            return status == CDS_DISC_OK;
    }
    // Not an optical drive, or one this user may not open: the kernel's size of the medium.
    return sysfsSize(root, baseName(device)).value_or(0) > 0;
}

HostStorage readHostStorage(const QByteArray& root)
{
    HostStorage storage;
    const QByteArray mountInfoPath = root + "/proc/self/mountinfo";
    const FileText mountInfo = readKernelFile(mountInfoPath);
    if (mountInfo.error != 0)
        throw ShellError::fromErrno(QStringLiteral("Cannot read the mount table"),
                                    QFile::decodeName(mountInfoPath), mountInfo.error);
    storage.mounts = parseMountInfo(mountInfo.text);

    // No cdrom driver loaded means no optical drive.
    const QByteArray cdromInfoPath = root + "/proc/sys/dev/cdrom/info";
    const FileText cdromInfo = readKernelFile(cdromInfoPath);
    if (cdromInfo.error != 0 && cdromInfo.error != ENOENT)
        throw ShellError::fromErrno(QStringLiteral("Cannot read the optical drives"),
                                    QFile::decodeName(cdromInfoPath), cdromInfo.error);
    storage.opticalDrives = parseCdromInfo(cdromInfo.text);
    for (OpticalDrive& optical : storage.opticalDrives)
        optical.medium = hasMedium("/dev/" + optical.deviceName, root);

    if (Directory blocks{::opendir((root + "/sys/block").constData())}) {
        while (const dirent* entry = ::readdir(blocks.get())) {
            if (isDotOrDotDot(entry->d_name))
                continue;
            const QByteArray name(entry->d_name);
            // A device that went away while we looked has nothing to show.
            const FileText removable = readKernelFile(root + "/sys/block/" + name + "/removable");
            if (removable.error == 0 && removable.text.trimmed() == "1")
                storage.removableDisks.append(
                    RemovableDisk{name, sysfsSize(root, name).value_or(0) > 0});
        }
    }

    // The devices to know about: those mounted, and the removable disks themselves.
    QHash<QByteArray, QByteArray> numbers; // device path -> "major:minor"
    for (const MountEntry& mount : storage.mounts) {
        if (!mount.source.startsWith("/dev/") || numbers.contains(mount.source))
            continue;
        // A btrfs or a device-mapper mount may carry a number of its own: ask sysfs then.
        QByteArray number = mount.deviceNumber;
        if (number.isEmpty() || number.startsWith("0:"))
            number = sysfsDeviceNumber(root, kernelName(root, mount.source));
        numbers.insert(mount.source, number);
    }
    for (const RemovableDisk& disk : storage.removableDisks)
        numbers.insert("/dev/" + disk.deviceName, sysfsDeviceNumber(root, disk.deviceName));

    // udev's label links name the kernel's devices (/dev/dm-1); mounts name them as
    // mount(8) was given them (/dev/mapper/vault).
    const QHash<QByteArray, QString> linked = readDeviceLabels(root + "/dev/disk/by-label", root);
    const QHash<QByteArray, QString> btrfs = readBtrfsLabels(root);
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it) {
        const QByteArray& device = it.key();
        QString label = linked.value(device);
        if (label.isEmpty())
            label = linked.value("/dev/" + kernelName(root, device));
        UdevDevice udev;
        if (!it.value().isEmpty()) {
            const FileText record = readKernelFile(root + "/run/udev/data/b" + it.value());
            if (record.error == 0)
                udev = parseUdevRecord(record.text);
        }
        if (label.isEmpty())
            label = udev.label;
        if (label.isEmpty())
            label = btrfs.value(kernelName(root, device));
        if (!udev.name.isEmpty())
            label = udev.name;
        if (!label.isEmpty())
            storage.labels.insert(device, label);
        if (udev.ignore)
            storage.ignoredDevices.insert(device);
    }

    // Without an fstab there are no hints, and that is all.
    const FileText fstab = readKernelFile(root + "/etc/fstab");
    if (fstab.error == 0)
        storage.fstab = parseFstabHints(fstab.text);

    auto [name, home] = userEntry();
    storage.userName = name;
    storage.home = qEnvironmentVariableIsEmpty("HOME") ? home : qgetenv("HOME");
    return storage;
}

} // namespace shell
