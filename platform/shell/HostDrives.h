#pragma once

#include "HostStorage.h"
#include "NamespaceDescription.h"

#include <QVector>

// The host's drives and network shares as a desktop shows them: which of the host's mounts
// and media are drives, their letters, and which mounts are shares. Pure functions of
// what HostStorage.h reads; reentrant.

namespace shell {

struct HostDrives {
    QVector<DriveDescription> drives;
    QVector<ShareDescription> shares;
};

// Gives letters by the rules of the shell README ("Drive letters"): C: is the root file
// system; the other drives are the mounts and media a desktop shows its user. A drive of
// previous (the drives shown until now) that is still there keeps its letter; a new drive
// takes the first free letter. Network mounts become shares.
HostDrives assignDriveLetters(const HostStorage& storage,
                              const QVector<DriveDescription>& previous = {});

} // namespace shell
