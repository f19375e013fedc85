#pragma once

#include "Folder.h"
#include "FolderCache_p.h"
#include "FolderWatch.h"
#include "JobReport.h"
#include "Namespace.h"
#include "NamespaceMap.h"
#include "WorkerPool.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace shell {

class DriveReader;
class MountWatcher;

// The namespace's state. GUI thread only.
struct Namespace::Private {
    explicit Private(const NamespaceDescription& description) : map(description) {}

    NamespaceMap map;
    // Declared before the watch and the folders' jobs: destroyed last, joining its threads.
    WorkerPool pool;
    std::shared_ptr<ReportRelay> relay = std::make_shared<ReportRelay>();
    FolderWatch* watch = nullptr;
    MountWatcher* mountWatcher = nullptr;
    DriveReader* driveReader = nullptr; // reads the drives again; none for described drives
    QTimer rebalanceTimer;
    FolderCache folders{pool, relay};

    void deliver(const JobReport& report);
};

} // namespace shell
