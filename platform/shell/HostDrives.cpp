#include "HostDrives.h"

#include "HostNames.h"

#include <QSet>

#include <algorithm>
#include <cctype>

namespace shell {

namespace {

// Kernel and memory file systems: they hold no user's files and get no letter. (A disk
// file system is also recognised by its block-device source; this list catches pseudo
// file systems whose source happens to look like one.)
const QSet<QByteArray>& pseudoFileSystems()
{
    static const QSet<QByteArray> types = {
        "proc",       "sysfs",       "cgroup",    "cgroup2",  "devpts", "mqueue",     "debugfs",
        "tracefs",    "securityfs",  "pstore",    "bpf",      "autofs", "configfs",   "fusectl",
        "hugetlbfs",  "binfmt_misc", "overlay",   "tmpfs",    "ramfs",  "devtmpfs",   "efivarfs",
        "rpc_pipefs", "nsfs",        "selinuxfs", "squashfs", "nfsd",   "fuse.portal"};
    return types;
}

enum class NetworkKind { None, Smb, Nfs, Ssh };

NetworkKind networkKind(const QByteArray& type)
{
    if (type == "cifs" || type == "smb3" || type == "smbfs")
        return NetworkKind::Smb;
    if (type == "nfs" || type == "nfs4")
        return NetworkKind::Nfs;
    if (type == "fuse.sshfs" || type == "sshfs")
        return NetworkKind::Ssh;
    return NetworkKind::None;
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

// Device names in the order people count them: sr2 before sr10, sdz before sdaa.
bool deviceOrder(const QByteArray& a, const QByteArray& b)
{
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Whether a block-device path is the disk itself or one of its partitions
// ("/dev/sdb1" of "sdb", "/dev/mmcblk0p1" of "mmcblk0").
bool isOnDisk(const QByteArray& source, const QByteArray& disk)
{
    const QByteArray device = "/dev/" + disk;
    if (!source.startsWith(device))
        return false;
    QByteArrayView rest = QByteArrayView(source).sliced(device.size());
    if (rest.isEmpty())
        return true;
    if (!disk.isEmpty() && std::isdigit(static_cast<unsigned char>(disk.back()))) {
        if (!rest.startsWith('p'))
            return false;
        rest = rest.sliced(1);
    }
    return !rest.isEmpty() && std::all_of(rest.begin(), rest.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

bool isDiskMount(const MountEntry& mount)
{
    // A mount whose root is not "/" shows a subtree of a file system that is already
    // reachable where it is mounted whole (bind mounts, btrfs subvolumes): no letter.
    return mount.source.startsWith("/dev/") && mount.root == "/" &&
           !pseudoFileSystems().contains(mount.fileSystemType) &&
           networkKind(mount.fileSystemType) == NetworkKind::None;
}

QStringList hostSegments(QByteArrayView path)
{
    QStringList segments;
    for (const QByteArray& segment : path.toByteArray().split('/')) {
        if (!segment.isEmpty())
            segments << nameFromHost(segment);
    }
    return segments;
}

// "\\server\share..." of a network mount, or an empty string when its source names no
// share (a server's root export).
QString shareName(const MountEntry& mount)
{
    QByteArray server;
    QStringList segments;
    switch (networkKind(mount.fileSystemType)) {
    case NetworkKind::None:
        return QString();
    case NetworkKind::Smb: {
        QByteArray source = mount.source;
        source.replace('\\', '/');
        const qsizetype start = source.startsWith("//") ? 2 : 0;
        const qsizetype slash = source.indexOf('/', start);
        server = source.mid(start, slash < 0 ? -1 : slash - start);
        if (slash >= 0)
            segments = hostSegments(QByteArrayView(source).sliced(slash));
        break;
    }
    case NetworkKind::Nfs:
    case NetworkKind::Ssh: {
        // "server:/export", "[fe80::1]:/export", "user@host:path".
        const QByteArray& source = mount.source;
        const qsizetype closing = source.startsWith('[') ? source.indexOf(']') : 0;
        const qsizetype colon = source.indexOf(':', qMax<qsizetype>(closing, 0));
        if (colon <= 0)
            return QString();
        server = source.left(colon);
        const QByteArrayView path = QByteArrayView(source).sliced(colon + 1);
        segments = hostSegments(path);
        // sshfs reads a relative path (or none) from the user's home directory.
        if (networkKind(mount.fileSystemType) == NetworkKind::Ssh && !path.startsWith('/'))
            segments.prepend(QStringLiteral("~"));
        break;
    }
    }
    if (server.isEmpty() || segments.isEmpty())
        return QString();
    return QStringLiteral("\\\\") + nameFromHost(server) + u'\\' + segments.join(u'\\');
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

HostDrives assignDriveLetters(const HostStorage& storage)
{
    const QVector<MountEntry>& mounts = storage.mounts;

    // Only the last mount on a mount point is visible; earlier ones are hidden under it.
    QHash<QByteArray, qsizetype> visible;
    for (qsizetype i = 0; i < mounts.size(); ++i)
        visible.insert(mounts[i].mountPoint, i);
    QVector<qsizetype> byMountPoint;
    for (qsizetype i = 0; i < mounts.size(); ++i) {
        if (visible.value(mounts[i].mountPoint) == i && mounts[i].mountPoint != "/")
            byMountPoint.append(i);
    }
    std::sort(byMountPoint.begin(), byMountPoint.end(), [&](qsizetype a, qsizetype b) {
        return mounts[a].mountPoint < mounts[b].mountPoint;
    });

    // Each device gives at most one letter: the first of its mounts that nothing took.
    QSet<QByteArray> takenDevices;
    if (const auto root = visible.constFind("/"); root != visible.cend())
        takenDevices.insert(mounts[*root].source);
    auto takeMountOf = [&](const QByteArray& disk) -> const MountEntry* {
        for (qsizetype i : byMountPoint) {
            const MountEntry& mount = mounts[i];
            if (isDiskMount(mount) && isOnDisk(mount.source, disk) &&
                !takenDevices.contains(mount.source)) {
                takenDevices.insert(mount.source);
                return &mount;
            }
        }
        return nullptr;
    };

    QVector<DriveDescription> candidates;
    DriveDescription system;
    system.hostPath = "/";
    if (const auto root = visible.constFind("/"); root != visible.cend())
        system.label = storage.labels.value(mounts[*root].source);
    candidates.append(system);

    // Removable and optical drives take their mounts first, so that a disc or stick does
    // not count as another disk; their letters still come after the disks'.
    QSet<QByteArray> opticalNames;
    for (const OpticalDrive& optical : storage.opticalDrives)
        opticalNames.insert(optical.deviceName);
    QVector<RemovableDisk> removables;
    for (const RemovableDisk& disk : storage.removableDisks) {
        if (!opticalNames.contains(disk.deviceName))
            removables.append(disk);
    }
    std::sort(removables.begin(), removables.end(),
              [](const auto& a, const auto& b) { return deviceOrder(a.deviceName, b.deviceName); });
    QVector<OpticalDrive> opticals = storage.opticalDrives;
    std::sort(opticals.begin(), opticals.end(),
              [](const auto& a, const auto& b) { return deviceOrder(a.deviceName, b.deviceName); });

    auto mediaDrive = [&](const QByteArray& name, DriveKind kind, bool medium) {
        DriveDescription drive;
        drive.kind = kind;
        drive.device = "/dev/" + name;
        if (const MountEntry* mount = takeMountOf(name)) {
            drive.hostPath = mount->mountPoint;
            drive.label = storage.labels.value(mount->source);
            medium = true;
        }
        drive.medium = medium;
        return drive;
    };
    QVector<DriveDescription> media;
    for (const RemovableDisk& disk : removables)
        media.append(mediaDrive(disk.deviceName, DriveKind::Removable, disk.medium));
    for (const OpticalDrive& optical : opticals)
        media.append(mediaDrive(optical.deviceName,
                                optical.canWriteCdR ? DriveKind::CdWriter : DriveKind::CdRom,
                                optical.medium));

    HostDrives result;
    QSet<QString> shareNames;
    for (qsizetype i : byMountPoint) {
        const MountEntry& mount = mounts[i];
        if (isDiskMount(mount) && !takenDevices.contains(mount.source)) {
            takenDevices.insert(mount.source);
            DriveDescription drive;
            drive.hostPath = mount.mountPoint;
            drive.label = storage.labels.value(mount.source);
            candidates.append(drive);
        } else if (const QString name = shareName(mount); !name.isEmpty()) {
            // The same share mounted twice is one share, the first by mount point.
            if (!shareNames.contains(name.toCaseFolded())) {
                shareNames.insert(name.toCaseFolded());
                result.shares.append(ShareDescription{name, mount.mountPoint});
            }
        }
    }
    candidates += media;

    for (qsizetype i = 0; i < candidates.size() && i < 'Z' - 'C' + 1; ++i) {
        candidates[i].letter = QChar(char16_t(u'C' + i));
        result.drives.append(candidates[i]);
    }
    return result;
}

} // namespace shell
