#pragma once

#include "NamespaceDescription.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

// The host's drives and network shares: reading what the host shows (mount table, optical
// drives, removable disks, volume labels) and giving it drive letters. The reading
// functions touch /proc, /sys and /dev and may take some milliseconds: call them off the
// GUI thread. Everything here is reentrant.

namespace shell {

// One line of /proc/self/mountinfo, octal escapes ("\040") decoded.
struct MountEntry {
    QByteArray mountPoint;
    QByteArray fileSystemType;
    QByteArray source; // "/dev/sda1", "//server/share", "host:/export"
    QByteArray root;   // the mount's root within its file system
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

// What the host shows, gathered so that the letter assignment is a pure function.
struct HostStorage {
    QVector<MountEntry> mounts;
    QVector<OpticalDrive> opticalDrives;
    QVector<RemovableDisk> removableDisks;
    QHash<QByteArray, QString> labels; // device path ("/dev/sdb1") -> volume label
};

struct HostDrives {
    QVector<DriveDescription> drives;
    QVector<ShareDescription> shares;
};

// Gives letters in the documented order (README.md, "Drive letters"): C: the root file
// system, then the other disk mounts by mount point, then removable disks, then optical
// drives (which keep their letter without a medium); pseudo file systems get none;
// network mounts become shares; past Z: nothing.
HostDrives assignDriveLetters(const HostStorage& storage);

// Reads /proc/self/mountinfo, /proc/sys/dev/cdrom/info, /sys/block and /dev/disk/by-label.
// Throws ShellError when the mount table cannot be read; a host without optical drives or
// labels is not an error.
HostStorage readHostStorage();

// The volume labels of a by-label directory (/dev/disk/by-label): link name, with udev's
// "\x20" escapes decoded, by the device path its link points to.
QHash<QByteArray, QString> readDeviceLabels(const QByteArray& byLabelDirectory);

// Whether an optical or removable drive ("/dev/sr0", "/dev/sdb") holds a medium, asked
// without blocking and without closing the tray: an optical drive through O_NONBLOCK and
// the drive-status query, a disk (or a drive that may not be opened) through its size in
// /sys/block. A device that is gone holds no medium.
bool hasMedium(const QByteArray& device);

} // namespace shell
