#pragma once

#include "NamespaceDescription.h"

#include <QByteArray>
#include <QVector>

namespace shell {

// One line of /proc/self/mountinfo, octal escapes ("\040") decoded.
struct MountEntry {
    QByteArray mountPoint;
    QByteArray fileSystemType;
    QByteArray source;            // "/dev/sda1", "//server/share", "host:/export"
    QByteArray root;              // the mount's root within its file system
};

QVector<MountEntry> parseMountInfo(const QByteArray& mountInfoText);

// One optical drive from /proc/sys/dev/cdrom/info.
struct OpticalDrive {
    QByteArray deviceName;        // "sr0"
    bool canWriteCdR = false;
};
QVector<OpticalDrive> parseCdromInfo(const QByteArray& cdromInfoText);

// What the host shows, gathered so that the letter assignment is a pure function.
struct HostStorage {
    QVector<MountEntry> mounts;
    QVector<OpticalDrive> opticalDrives;
    QVector<QByteArray> removableBlockDevices;   // "sdb" for /sys/block/sdb/removable == 1
};

struct HostDrives {
    QVector<DriveDescription> drives;
    QVector<ShareDescription> shares;
};

// Gives letters in the documented order (README.md): C: the root file system, then the
// other disk mounts by mount point, then removable disks, then optical drives (which keep
// their letter without a medium); pseudo file systems get none; network mounts become
// shares; past Z: nothing.
HostDrives assignDriveLetters(const HostStorage& storage);
// Reads /proc/self/mountinfo, /proc/sys/dev/cdrom/info and /sys/block.
HostStorage readHostStorage();

// Whether an optical or removable drive holds a medium, asked without blocking and
// without closing the tray (O_NONBLOCK and the drive-status query).
bool hasMedium(const QByteArray& device);

} // namespace shell
