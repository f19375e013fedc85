#pragma once

#include <shell/DesktopApplications.h>
#include <shell/DirectoryCheck.h>
#include <shell/ItemIdList.h>
#include <shell/ShellTypes.h>

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace shell {

class Folder;
class FolderCache;
class FolderWatch;
struct DriveDescription;
struct HostDrives;
class NamespaceMap;
struct NamespaceDescription;
class NamespaceStartup;
class ShellError;

// The shell namespace over the host: the desktop and everything below it, display names
// and parsing, attributes, icons, folders with their listings, and the verbs. Created
// from a namespace description (the file SHELLBENCH_NAMESPACE names) or from the host.
// GUI thread only; its workers run off it and never touch it: they get plain values and
// answer through a queued signal. Destroying it cancels every listing and joins the
// workers, except one stuck in a hung system call (a dead mount), which is detached after
// a short wait and owns only the state it shares; Folders still held stay as they are.
class Namespace : public QObject {
    Q_OBJECT
public:
    explicit Namespace(const NamespaceDescription& description, QObject* parent = nullptr);
    // Stands on what start-up read; what did not answer in time follows: a late reading of
    // the drives lands through updateDrives(), and the notices are emitted (drivesUnreadable,
    // userDirectoriesUnreadable, describedPathsUnanswered) from the event loop, after the
    // caller has connected.
    explicit Namespace(NamespaceStartup& startup, QObject* parent = nullptr);
    ~Namespace() override;

    // The process's namespace, made on first use from SHELLBENCH_NAMESPACE or the host
    // (NamespaceStartup: waits at most its bound, whatever the host does). Throws ShellError
    // when the description is faulty or did not answer, or the mount table cannot be read.
    static Namespace& instance();
    // Replaces the process's namespace (tests build one per fixture); nullptr drops it so
    // that the next instance() reads the environment again.
    static void setInstance(std::unique_ptr<Namespace> space);

    static ItemIdList desktop() { return {}; }

    // Names of an item asked of the desktop with the given flags. Throws ShellError for a
    // list that names nothing.
    QString displayName(const ItemIdList& item, DisplayNameFlags flags) const;
    // The identifier list of a parsing name, after checking on a worker that a file-system
    // item exists: waits on the host up to 5 s. Throws ShellError when it names nothing.
    ItemIdList waitForItem(const QString& parsingName) const;
    // The identifier list of a parsing name as the namespace alone reads it, never looking
    // at the host (the item may not exist). Throws ShellError when it names nothing.
    ItemIdList parseInNamespace(const QString& parsingName) const;
    // The attributes of an item: those of its listing when its folder is loaded, else asked
    // of the host on a worker, waiting up to 5 s. Throws ShellError when that fails.
    Attributes waitForAttributes(const ItemIdList& item) const;
    // What is known now, never waiting and never throwing: a root's or virtual item's own
    // attributes, or the listing's when the item's folder is loaded; else nothing.
    std::optional<Attributes> knownAttributes(const ItemIdList& item) const;
    // The icon-theme name of an item with these attributes and of this type; empty for a
    // list that names nothing. Never waits and never throws.
    QString iconName(const ItemIdList& item, Attributes attributes,
                     FileType type = FileType::Unknown) const;
    // True for a file or folder that lies below a drive, share, home or desktop directory:
    // the items that rename and moveToTrash can change (the roots themselves and the class
    // folders cannot be). Reads nothing from the host.
    bool isChangeable(const ItemIdList& item) const;
    // The host path of a file-system item, or nothing for a virtual one.
    std::optional<QByteArray> hostPath(const ItemIdList& item) const;
    // The parsing name of a host path that lies on a drive, or nothing.
    std::optional<QString> parsingNameOfHostPath(const QByteArray& hostPath) const;
    // Names a host path as parsingNameOfHostPath does, or as the host path itself where it
    // lies on no drive. It holds a copy of the drive table, so a worker may call it.
    std::function<QString(const QByteArray&)> hostPathNamer() const;

    // The shared folder object of an item.
    std::shared_ptr<Folder> folder(const ItemIdList& item);

    // Checks that a parsing name is a directory that can be entered now, waiting up to the
    // bound, and returns its identifier list: for start-up, before the event loop runs.
    // Throws ShellError: not found, access denied, no medium, not a directory, not
    // responding (past the bound).
    static constexpr std::chrono::milliseconds defaultEnterBound{3000};
    ItemIdList waitToEnterDirectory(const QString& parsingName,
                                    std::chrono::milliseconds bound = defaultEnterBound);
    // The same check without waiting: what can be told from the namespace alone (it names
    // nothing, no medium, not on a disk) throws ShellError here; the rest is the returned
    // check's to say. bound: how long one call on the host may go unanswered before the
    // check says the drive does not answer.
    std::unique_ptr<DirectoryCheck>
    checkDirectory(const QString& parsingName, std::chrono::milliseconds bound = defaultEnterBound);

    // Opening a file with the desktop's applications (DesktopApplications: the freedesktop
    // associations through GIO, each file handed on as a file:// URI). Like the verbs below,
    // they never wait: what is known at once (a virtual item, one too deep) throws
    // ShellError here; the rest runs on a worker and ends, once, in done (not called once
    // context is destroyed) or failed, also when the host has not answered within verbBound.
    // open starts the default application for the item's type; applicationsFor lists the
    // applications for it, the default first; openWith starts the one of that id (an
    // Application's id) with the items.
    void open(const ItemIdList& item, QObject* context, std::function<void()> done,
              std::function<void(const ShellError& error)> failed);
    void applicationsFor(const ItemIdList& item, QObject* context,
                         std::function<void(const DesktopApplications::Choice&)> listed,
                         std::function<void(const ShellError& error)> failed);
    void openWith(const QList<ItemIdList>& items, const QString& applicationId, QObject* context,
                  std::function<void()> done, std::function<void(const ShellError& error)> failed);
    // The verbs that change the disk run on a worker and never wait for the host. What is
    // known at once (a virtual item, a name that cannot be given) throws ShellError here;
    // the outcome comes later from the event loop, once: to done (rename: with the item's
    // new list; not called once context is destroyed), or to failed with a ShellError, also
    // when the drive has not answered within verbBound (always called: a failure must reach
    // the user, so failed must cope with a context that is gone). Nothing is changed
    // half-way, and a rename never replaces an item. The item's folder, if held, is
    // refreshed when the host answers. Both act only on the folder whose listing showed the
    // item (see the README's Verbs).
    static constexpr std::chrono::milliseconds verbBound{5000};
    using VerbFailed = std::function<void(const ShellError& error)>;
    void rename(const ItemIdList& item, const QString& newName, QObject* context,
                std::function<void(const ItemIdList& renamed)> done, VerbFailed failed);
    void moveToTrash(const ItemIdList& item, QObject* context, std::function<void()> done,
                     VerbFailed failed);
    // Makes "New Folder" in a folder on a disk ("New Folder 2"... while the name is taken;
    // never replacing anything), as the other verbs do: done gets the new folder's list.
    void newFolder(const ItemIdList& folder, QObject* context,
                   std::function<void(const ItemIdList& made)> done, VerbFailed failed);

    // Replaces the drives and shares (the mount table changed): Computer and Network
    // refresh and drivesChanged() is emitted. Called with the host's drives when a reading
    // lands; tests call it with described ones.
    void updateDrives(const QVector<struct DriveDescription>& drives,
                      const QVector<struct ShareDescription>& shares);
    // Reads the host's drives and shares again on a worker, as a change of the mount table
    // does (also for a medium put in a drive that nothing mounts), and never waits: the
    // result goes through updateDrives(), a failure through drivesUnreadable(). Asks that
    // come while a reading runs give one more reading after it. Nothing happens with
    // described drives, which are not read from the host.
    void rereadDrives();
    // Watches at most this many folders at once (-1, the default: as many as the host
    // allows); a folder past the limit says watchUnavailable.
    void setWatchLimit(int limit);
    // Tests only: runs on the worker right after the first batch of every listing.
    void setFirstBatchHook(std::function<void()> hook);
    // Tests only: a listing holds at most this many children (0: the usual bound).
    void setListingEntryLimit(qsizetype limit);
    // What rereadDrives() (and so a mount change) reads the drives with, on a worker,
    // given the drives shown, giving up after bound: the host's by default, unless drives
    // are described; tests give their own. read throws ShellError to fail.
    void setDriveReader(std::function<HostDrives(const QVector<DriveDescription>& shown)> read,
                        std::chrono::milliseconds bound);

signals:
    // The set of drives or shares changed (a mount came or went, a medium came or went).
    void drivesChanged();
    // Reading the host's drives again failed or did not answer in time; the drives and
    // shares stay as they were. The message says what failed and why, fit for the user.
    void drivesUnreadable(const QString& message);
    // At start-up the user's home or desktop directory could not be found in time (the user
    // database or user-dirs.dirs did not answer): the message says what did not answer and
    // which directory stands in for it, for as long as this namespace lives.
    void userDirectoriesUnreadable(const QString& message);
    // At start-up described paths (a drive's, a share's...) did not answer in time: they are
    // kept, and the message names them.
    void describedPathsUnanswered(const QString& message);
    // A rename or trash that was reported as not answering (and as maybe still being made)
    // answered later with a failure: the message says what failed and why.
    void verbFailedLate(const QString& message);

private:
    DirectoryCheck::Target enterTarget(const QString& parsingName) const;
    // What a folder of this namespace works with.
    friend class Folder;
    const NamespaceMap& map() const;
    FolderWatch& folderWatch();
    FolderCache& folderCache();
    // What the desktop's listing found: with its directory gone or not yet made, the
    // desktop is the shell's own folder, and its watch waits for the directory.
    void setDesktopFound(bool found);

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace shell
