#include <drives/HostDrives.h>

#include <names/HostNames.h>

#include <QSet>

#include <algorithm>
#include <cctype>

namespace shell {

namespace {

// Kernel, memory and package-image file systems: they hold no user's volumes and get no
// letter. (A disk file system is also recognised by its block-device source; this list
// catches those whose source happens to look like one, and the read-only images that
// packaged applications are mounted from.)
const QSet<QByteArray>& systemFileSystems()
{
    static const QSet<QByteArray> types = {
        "proc",       "sysfs",       "cgroup",    "cgroup2",  "devpts", "mqueue",      "debugfs",
        "tracefs",    "securityfs",  "pstore",    "bpf",      "autofs", "configfs",    "fusectl",
        "hugetlbfs",  "binfmt_misc", "overlay",   "tmpfs",    "ramfs",  "devtmpfs",    "efivarfs",
        "rpc_pipefs", "nsfs",        "selinuxfs", "squashfs", "nfsd",   "fuse.portal", "erofs"};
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
           !systemFileSystems().contains(mount.fileSystemType) &&
           networkKind(mount.fileSystemType) == NetworkKind::None;
}

bool isAtOrBelow(const QByteArray& path, const QByteArray& directory)
{
    return path == directory || path.startsWith(directory + '/');
}

bool isBelow(const QByteArray& path, QByteArray directory)
{
    while (directory.endsWith('/'))
        directory.chop(1);
    return !directory.isEmpty() && path.startsWith(directory + '/');
}

// Where a desktop shows its user's volumes: below /media, /mnt, the user's /run/media and
// the home, never in a hidden directory.
bool isUserPlace(const QByteArray& mountPoint, const HostStorage& storage)
{
    if (mountPoint.contains("/."))
        return false;
    return isAtOrBelow(mountPoint, "/media") || isAtOrBelow(mountPoint, "/mnt") ||
           (!storage.userName.isEmpty() && isBelow(mountPoint, "/run/media/" + storage.userName)) ||
           isBelow(mountPoint, storage.home);
}

// What makes a drive the same drive from one reading to the next: a removable or optical
// drive is its device, whatever is mounted from it; any other drive its mount point.
QByteArray driveKey(const DriveDescription& drive)
{
    return drive.kind == DriveKind::Fixed ? "mount " + drive.hostPath : "device " + drive.device;
}

// Letters C: to Z:. The root has C:; a drive of previous that is still there keeps its
// letter; the others take the lowest free letters in the order given, and when there are
// fewer letters than drives, removable and optical drives come before the other disks.
QVector<DriveDescription> letter(QVector<DriveDescription> candidates,
                                 const QVector<DriveDescription>& previous)
{
    constexpr int letters = 'Z' - 'C' + 1;
    QHash<QByteArray, QChar> kept;
    for (const DriveDescription& drive : previous) {
        if (drive.letter > u'C' && drive.letter <= u'Z')
            kept.insert(driveKey(drive), drive.letter);
    }
    bool taken[letters] = {};
    taken[0] = true;
    candidates[0].letter = u'C';
    int free = letters - 1;
    for (qsizetype i = 1; i < candidates.size(); ++i) {
        const QChar was = kept.value(driveKey(candidates[i]));
        if (!was.isNull() && !taken[was.unicode() - u'C']) {
            taken[was.unicode() - u'C'] = true;
            candidates[i].letter = was;
            --free;
        }
    }
    QVector<qsizetype> waiting;
    for (qsizetype i = 1; i < candidates.size(); ++i) {
        if (candidates[i].letter.isNull())
            waiting.append(i);
    }
    std::stable_sort(waiting.begin(), waiting.end(), [&](qsizetype a, qsizetype b) {
        return (candidates[a].kind != DriveKind::Fixed) > (candidates[b].kind != DriveKind::Fixed);
    });
    if (waiting.size() > free)
        waiting.resize(free);
    std::sort(waiting.begin(), waiting.end());
    int next = 1;
    for (qsizetype i : waiting) {
        while (taken[next])
            ++next;
        taken[next] = true;
        candidates[i].letter = QChar(char16_t(u'C' + next));
    }
    QVector<DriveDescription> drives;
    for (const DriveDescription& drive : candidates) {
        if (!drive.letter.isNull())
            drives.append(drive);
    }
    std::sort(drives.begin(), drives.end(),
              [](const auto& a, const auto& b) { return a.letter < b.letter; });
    return drives;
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

HostDrives assignDriveLetters(const HostStorage& storage, const QVector<DriveDescription>& previous)
{
    const QVector<MountEntry>& mounts = storage.mounts;

    // Only the last mount on a mount point is visible; earlier ones are hidden under it.
    QHash<QByteArray, qsizetype> visible;
    for (qsizetype i = 0; i < mounts.size(); ++i)
        visible.insert(mounts[i].mountPoint, i);
    // In the table's order, which is the order of mounting: a device's first mount is the
    // one it was mounted at, later ones bind it elsewhere.
    QVector<qsizetype> shown;
    for (qsizetype i = 0; i < mounts.size(); ++i) {
        if (visible.value(mounts[i].mountPoint) == i && mounts[i].mountPoint != "/")
            shown.append(i);
    }

    // Each device gives at most one drive: the first of its mounts that nothing took. What
    // udev says not to show is taken from the start, with the partitions of such a disk.
    QSet<QByteArray> takenDevices = storage.ignoredDevices;
    for (const MountEntry& mount : mounts) {
        for (const QByteArray& ignored : storage.ignoredDevices) {
            if (isOnDisk(mount.source, ignored.mid(ignored.lastIndexOf('/') + 1)))
                takenDevices.insert(mount.source);
        }
    }
    if (const auto root = visible.constFind("/"); root != visible.cend())
        takenDevices.insert(mounts[*root].source);
    // A removable or optical drive shows its first partition that is mounted.
    auto takeMountOf = [&](const QByteArray& disk) -> const MountEntry* {
        const MountEntry* first = nullptr;
        for (qsizetype i : shown) {
            const MountEntry& mount = mounts[i];
            if (isDiskMount(mount) && isOnDisk(mount.source, disk) &&
                !takenDevices.contains(mount.source) &&
                !storage.fstab.hidden.contains(mount.mountPoint) &&
                (!first || deviceOrder(mount.source, first->source)))
                first = &mount;
        }
        if (first)
            takenDevices.insert(first->source);
        return first;
    };

    QVector<DriveDescription> candidates;
    DriveDescription system;
    system.hostPath = "/";
    if (const auto root = visible.constFind("/"); root != visible.cend())
        system.label = storage.labels.value(mounts[*root].source);
    candidates.append(system);

    // Removable and optical drives take their mounts first, wherever they are, so that a
    // disc or stick does not count as another disk; their letters still come after the
    // disks'.
    QSet<QByteArray> opticalNames;
    for (const OpticalDrive& optical : storage.opticalDrives)
        opticalNames.insert(optical.deviceName);
    auto shownDevice = [&](const QByteArray& name) {
        return !storage.ignoredDevices.contains("/dev/" + name);
    };
    QVector<RemovableDisk> removables;
    for (const RemovableDisk& disk : storage.removableDisks) {
        if (!opticalNames.contains(disk.deviceName) && shownDevice(disk.deviceName))
            removables.append(disk);
    }
    std::sort(removables.begin(), removables.end(),
              [](const auto& a, const auto& b) { return deviceOrder(a.deviceName, b.deviceName); });
    QVector<OpticalDrive> opticals;
    for (const OpticalDrive& optical : storage.opticalDrives) {
        if (shownDevice(optical.deviceName))
            opticals.append(optical);
    }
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

    QVector<DriveDescription> disks;
    for (qsizetype i : shown) {
        const MountEntry& mount = mounts[i];
        if (!isDiskMount(mount) || takenDevices.contains(mount.source) ||
            storage.fstab.hidden.contains(mount.mountPoint) ||
            !(isUserPlace(mount.mountPoint, storage) ||
              storage.fstab.shown.contains(mount.mountPoint)))
            continue;
        takenDevices.insert(mount.source);
        DriveDescription drive;
        drive.hostPath = mount.mountPoint;
        drive.label = storage.labels.value(mount.source);
        disks.append(drive);
    }
    std::sort(disks.begin(), disks.end(),
              [](const auto& a, const auto& b) { return a.hostPath < b.hostPath; });

    HostDrives result;
    std::sort(shown.begin(), shown.end(), [&](qsizetype a, qsizetype b) {
        return mounts[a].mountPoint < mounts[b].mountPoint;
    });
    QSet<QString> shareNames;
    for (qsizetype i : shown) {
        // The same share mounted twice is one share, the first by mount point.
        const QString name = shareName(mounts[i]);
        if (!name.isEmpty() && !shareNames.contains(name.toCaseFolded())) {
            shareNames.insert(name.toCaseFolded());
            result.shares.append(ShareDescription{name, mounts[i].mountPoint});
        }
    }
    candidates += disks;
    candidates += media;
    result.drives = letter(std::move(candidates), previous);
    return result;
}

} // namespace shell
