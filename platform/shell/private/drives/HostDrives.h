#pragma once

#include <drives/HostStorage.h>
#include <shell/NamespaceDescription.h>

#include <QVector>

// The host's drives and network shares as a desktop shows them: which of the host's mounts
// and media are drives, their letters, and which mounts are shares. Pure functions of
// what HostStorage.h reads; reentrant.

namespace shell {

struct HostDrives {
    QVector<DriveDescription> drives;
    QVector<ShareDescription> shares;
};

// Shows as drives what a desktop's file manager shows: C: (the root file system), every
// removable disk and optical drive, medium or not, disk file systems mounted in the user's
// places (/media, /mnt, /run/media/<user>, the home; no hidden segment) and those fstab marks
// x-gvfs-show. Never a drive: udisks' or fstab's hidden mounts, bind mounts, btrfs
// subvolumes, a device already shown, system file systems (systemFileSystems); every other
// mount stays reachable below C:\ as a folder. A drive of previous (the drives shown until
// now) that is still there keeps its letter and never loses it to a newcomer; a new drive
// takes the lowest free letter. Network mounts become shares under Network
// (\\server\share\...), not drives.
HostDrives assignDriveLetters(const HostStorage& storage,
                              const QVector<DriveDescription>& previous = {});

} // namespace shell
