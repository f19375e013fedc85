#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>

// What the host's kernel and udev publish about its storage (mount table, optical drives,
// removable disks, volume labels and udisks' hints), read without opening a block device
// to read it and without waking anything up. The reading functions touch /proc, /sys,
// /dev and /run and may take some milliseconds: call them off the GUI thread. Everything
// here is reentrant.

namespace shell {

// One line of /proc/self/mountinfo, octal escapes ("\040") decoded.
struct MountEntry {
    QByteArray mountPoint;
    QByteArray fileSystemType;
    QByteArray source;       // "/dev/sda1", "//server/share", "host:/export"
    QByteArray root;         // the mount's root within its file system
    QByteArray deviceNumber; // "8:17": the file system's device, "0:45" for one of none
};

// The mounts in the table's order; a line that is not a mount line is passed over.
QVector<MountEntry> parseMountInfo(const QByteArray& mountInfoText);

// One optical drive from /proc/sys/dev/cdrom/info.
struct OpticalDrive {
    QByteArray deviceName; // "sr0"
    bool canWriteCdR = false;
    bool medium = false; // a disc is in (hasMedium), filled in by readHostStorage
};
QVector<OpticalDrive> parseCdromInfo(const QByteArray& cdromInfoText);

// A disk whose /sys/block/<name>/removable says 1 (optical drives say so too; they are
// told apart by being in the optical list).
struct RemovableDisk {
    QByteArray deviceName; // "sdb"
    bool medium = false;   // /sys/block/<name>/size > 0
};

// What udev's database holds for one device (/run/udev/data/b<major>:<minor>): the
// volume label and the udisks hints that change how a desktop shows it.
struct UdevDevice {
    QString label;       // ID_FS_LABEL_ENC decoded, else ID_FS_LABEL
    QString name;        // UDISKS_NAME: the name to show instead of the label
    bool ignore = false; // UDISKS_IGNORE=1: not to be shown to the user
};
UdevDevice parseUdevRecord(const QByteArray& recordText);

// The desktop's hints in /etc/fstab: the mount points whose options (or comment=) hold
// x-gvfs-show (shown wherever they are) or x-gvfs-hide (never shown).
struct FstabHints {
    QSet<QByteArray> shown;
    QSet<QByteArray> hidden;
};
FstabHints parseFstabHints(const QByteArray& fstabText);

// What the host shows, gathered so that the letter assignment is a pure function.
struct HostStorage {
    QVector<MountEntry> mounts;
    QVector<OpticalDrive> opticalDrives;
    QVector<RemovableDisk> removableDisks;
    QHash<QByteArray, QString> labels; // device path ("/dev/sdb1") -> the name to show
    QSet<QByteArray> ignoredDevices;   // device paths udev marks UDISKS_IGNORE
    FstabHints fstab;
    QByteArray home;     // the user's home directory
    QByteArray userName; // whose /run/media/<user> holds the user's media
};

// Reads the storage from the host's files below root ("" for the host itself; tests give
// a directory laid out as the host's /proc, /sys, /dev and /run): the mount table, the
// optical drives, /sys/block, the label links in /dev/disk/by-label, udev's records, the
// labels the kernel publishes for btrfs and the hints of /etc/fstab.
// The home is $HOME, the user the effective user's name. Throws ShellError when the mount
// table cannot be read; a host without optical drives, labels or udev is not an error.
HostStorage readHostStorage(const QByteArray& root = QByteArray());

// The volume labels of a by-label directory (/dev/disk/by-label): link name, with udev's
// "\x20" escapes decoded, by the device path its link points to, with stripPrefix cut off
// the front of that path.
QHash<QByteArray, QString> readDeviceLabels(const QByteArray& byLabelDirectory,
                                            const QByteArray& stripPrefix = QByteArray());

// Whether an optical or removable drive ("/dev/sr0", "/dev/sdb") holds a medium, asked
// without blocking and without closing the tray: an optical drive through O_NONBLOCK and
// the drive-status query, a disk (or a drive that may not be opened) through its size in
// /sys/class/block below root. A device that is gone holds no medium.
bool hasMedium(const QByteArray& device, const QByteArray& root = QByteArray());

} // namespace shell
