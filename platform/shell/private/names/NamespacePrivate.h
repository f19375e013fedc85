#pragma once

#include <host/JobReport.h>
#include <host/WorkerPool.h>
#include <listing/FolderCache.h>
#include <listing/FolderWatch.h>
#include <names/NamespaceMap.h>
#include <shell/Folder.h>
#include <shell/Namespace.h>
#include <verbs/ShellVerbs.h>

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace shell {

class DriveReader;
class MountWatcher;
class VerbRunner;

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
    VerbRunner* verbs = nullptr;        // rename and trash, off the GUI thread
    QTimer rebalanceTimer;
    FolderCache folders{pool, relay};

    Namespace* owner = nullptr;
    void deliver(const JobReport& report);
    // What a verb on a file-system item acts on: its place, and the directory the listing of
    // its folder was read from; nothing without a medium.
    std::optional<ShellVerbs::Target> verbTarget(const ItemLocation& location,
                                                 const ItemIdList& item) const;
    // Runs a verb's work off the GUI thread; what begins its messages ("Cannot rename ...").
    void runVerb(const ItemIdList& item, const QString& what, std::function<QString()> work,
                 QObject* context, std::function<void()> done, VerbFailed failed);
    // Runs work that asks the host off the GUI thread, bounded by verbBound: done or failed
    // as for the verbs; answered whenever the work answers; notAnswered says why it has not.
    void runOnHost(const QString& what, std::function<QString()> work, QObject* context,
                   std::function<void()> done, VerbFailed failed, std::function<void()> answered,
                   QString (*notAnswered)(bool begun));
    // The host path an open hands on; throws ShellError for an item that has none. name: its
    // parsing name, for messages.
    QByteArray openablePath(const ItemIdList& item, QString* name) const;
};

} // namespace shell
