#pragma once

#include <shell/ChildItem.h>
#include <shell/ItemIdList.h>
#include <shell/ShellTypes.h>

#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>

namespace shell {

class Namespace;
struct JobReport;

// One folder of the namespace with its listing and its watch, shared by every view that
// shows it (Namespace::folder hands out one object per identifier list while any view
// holds it). The listing runs on the namespace's workers; results arrive here as queued
// signals and are applied on the GUI thread. GUI thread only.
class Folder : public QObject {
    Q_OBJECT
public:
    enum class State { NotListed, Listing, Listed, Failed };
    using WatchToken = std::shared_ptr<void>;

    ~Folder() override;

    const ItemIdList& idList() const { return m_idList; }
    // The folder's parsing name ("C:\a", "\\server\share", "::{CLSID}").
    QString parsingName() const;
    State state() const { return m_state; }
    QString errorMessage() const { return m_errorMessage; }
    // How a listing under way is getting on, for views that show nothing of it yet: Slow
    // past the first half second, NotAnswering once the host has given no answer for
    // notAnsweringAfter (a hung mount). The listing goes on either way, and what it finds
    // is shown when the host answers: a slow drive is not a failed one, and nothing here
    // is an error. delayMessage() says it in words, with the time waited (delayChanged
    // comes again each second it grows), empty for None.
    enum class Delay { None, Slow, NotAnswering };
    static constexpr std::chrono::milliseconds notAnsweringAfter{3000};
    Delay delay() const { return m_delay; }
    QString delayMessage() const;
    // The words for a folder being read: just that it is, or (waited > 0) that the drive
    // has been slow to answer for so long. For every view that shows a pending folder.
    static QString readingMessage(const QString& pathName, std::chrono::seconds waited = {});

    // Every child that has arrived so far, all kinds, in arrival order.
    const ChildItems& children() const { return m_children; }
    // The index of a child in children(), or -1.
    qsizetype indexOf(QByteArrayView childId) const;

    // Starts the listing unless it is under way or done; a failed folder is tried again.
    // Children arrive through childrenAdded in batches (the first soon, then at least
    // every 100 ms), then listed() or listingFailed(). Every change signal is emitted after
    // children() shows the change. A failed listing leaves no children.
    void populate();
    // Lists the folder again now; the difference reaches the views as added, removed and
    // updated children. Works whether or not the folder is watched.
    void refresh();
    // Asks for HasSubfolders of every child folder to be checked (SubfoldersSettled set);
    // results arrive through childrenUpdated.
    void settleSubfolders();
    // Checks HasSubfolders (and Unreadable) of these child folders again, soon: the checks
    // asked for within a short interval are made together, each of them opening that
    // folder only. Results arrive through childrenUpdated; the folder settles its children
    // from then on (settleSubfolders).
    void checkSubfoldersAgain(const QList<QByteArray>& childIds);
    // While any returned token lives, the child folder's directory is watched for folders
    // that come into it or go, and its HasSubfolders is checked again when they do, as
    // checkSubfoldersAgain does; its own contents are not listed. For a view that shows the
    // child without its contents (a collapsed tree node). Where no more watches can be had,
    // none is placed and nothing is said: the child is checked again when asked.
    WatchToken watchSubfolders(const QByteArray& childId);

    // While any returned token lives, the folder watches the host for changes and
    // refreshes itself (changes are coalesced).
    WatchToken watch();
    bool isWatched() const;

    // The host directory the children shown were read from (device and inode), or nothing
    // before a listing, after a failure and for a folder without a directory.
    std::optional<DirectoryIdentity> listedDirectory() const { return m_directory; }

    // The icon-theme name of a child (folder, drive of its kind, computer, network, a pipe,
    // socket or device by its type, or the file's MIME type by name; an executable once its
    // details say so). The names of the children asked for last are kept: a view asks again
    // for every row it paints, and the MIME match by name is the dear part.
    QString iconName(const ChildItem& child) const;

signals:
    void childrenAdded(const shell::ChildItems& items);
    void childrenRemoved(const QList<QByteArray>& ids);
    // Every child is gone at once (the listing failed, the drive's root changed): no list of
    // ids, which for a big folder would cost the GUI thread longer than a frame.
    void childrenCleared();
    void childrenUpdated(const shell::ChildItems& items);
    // A child renamed on the host (the watch saw it move within the folder), told in place
    // of its removal and the new name's arrival, so that views keep it where the user is.
    void childRenamed(const QByteArray& oldId, const shell::ChildItem& item);
    void listed();
    void listingFailed(const QString& message);
    // delay() or the time delayMessage() says changed.
    void delayChanged();
    // Said once per folder when it cannot be watched: it stays correct on a manual refresh.
    // Past the watch limit, one folder says it for every folder that waits for a watch.
    void watchUnavailable(const QString& message);

private:
    friend class Namespace;
    friend class FolderCache;
    friend class FolderWatch;
    enum class Job { None, List, Refresh, Settle };

    Folder(Namespace& space, ItemIdList idList);
    void startJob(Job job);
    void cancelJob();
    void apply(const JobReport& report);
    // Lets go of the index table, on a worker when it is long.
    void releaseIndexes();
    void applyUpdates(const ChildItems& items, const QList<qsizetype>& indexes, bool trustIndexes);
    void finishJob();
    void fail(const QString& message);
    // Drops every child, saying so.
    void removeChildren();
    void unwatch();
    // Adds the host watch of the folder's directory, if it has one.
    void startWatch();
    // Watches the folder's directory again, where it is now.
    void rewatch();
    // The drive or share the folder lies on now stands on another directory (a medium
    // came, went or was changed): what is shown is dropped or listed again from there,
    // and a watch moves with it.
    void rootChanged();
    // A change was seen on the host: refresh soon, at most once per coalescing interval.
    void scheduleRefresh();
    // Whether the folder that holds this one is watched now.
    bool parentIsWatched() const;
    // The watch saw a child move from one name to another within the folder; the next
    // refresh that finds the old name gone and the new one come tells it as a rename.
    void noteMove(const QByteArray& from, const QByteArray& to);
    // Takes out of a refresh's removed and added children the pairs that are moves noted.
    QList<std::pair<QByteArray, ChildItem>> takeRenames(QList<QByteArray>& removed,
                                                        ChildItems& added);
    bool needsSettling() const;
    // Makes the children asked to be checked again unsettled, for the check that starts now.
    void unsettleRechecks();
    // Starts the checks asked for by checkSubfoldersAgain, now or after the job under way.
    void recheckSubfolders();
    // A child watch has been placed: the child is checked again after any check under way.
    void checkWhenWatched(const QByteArray& childId);
    // The watch saw a child folder's modes change: whether it may be opened is checked again.
    void childModesChanged(const QByteArray& childId);
    // The watch of a child's directory saw a name come or go in it.
    void childContentsChanged(const QByteArray& childId, const QByteArray& name, bool arrived,
                              bool isDirectory);
    void unwatchSubfolders(const QByteArray& childId);
    void startChildWatch(const QByteArray& childId);
    // Puts item in the place of the child at index, keeping the index table right.
    void replaceChild(qsizetype index, const ChildItem& item);
    // Says the watch notice kept for the folder once it is listed (see FolderWatch).
    void sayWatchNotice();
    void checkDelay();
    void setDelay(Delay delay);

    // Everything below: GUI thread only.
    QPointer<Namespace> m_namespace; // a folder may outlive its namespace; it then stays still
    ItemIdList m_idList;
    State m_state = State::NotListed;
    QString m_errorMessage;
    ChildItems m_children;
    std::optional<DirectoryIdentity> m_directory; // what the children were read from
    // id -> index in m_children, built lazily; its keys point into m_children's items
    mutable QHash<QByteArrayView, qsizetype> m_indexes;
    mutable bool m_indexesValid = false;
    Job m_job = Job::None;
    quint64 m_jobId = 0;
    std::shared_ptr<std::atomic<bool>> m_cancelled;  // shared with the running job
    std::shared_ptr<std::atomic<bool>> m_settleFlag; // shared with the running job
    std::shared_ptr<std::atomic<qint64>> m_answered; // written by the running listing
    QTimer m_delayTimer;                             // while a listing runs
    QElapsedTimer m_listingClock;                    // since the listing began
    Delay m_delay = Delay::None;
    qint64 m_delaySeconds = 0; // the time waited that delayMessage() says
    bool m_settleWanted = false;
    bool m_settleStalled = false; // a long check of subfolders was cut short by a refresh
    QElapsedTimer m_settleClock;  // since the running check of subfolders began
    bool m_refreshPending = false;
    QHash<QByteArray, QByteArray> m_moves; // old child id -> new, seen by the watch
    int m_watchCount = 0;
    bool m_watchUnavailableSaid = false;
    QString m_watchNotice;              // why it cannot be watched, until it is listed
    bool m_rewatchAfterFailure = false; // its watch was refused while it could not be listed
    bool m_watchRetried = false;        // a watch refused for access was asked again once listed
    QTimer m_refreshTimer;
    QSet<QByteArray> m_recheck;               // child ids to check for subfolders again
    bool m_recheckRestarts = false;           // a check under way starts again for them
    QTimer m_recheckTimer;                    // gathers them
    QHash<QByteArray, int> m_childWatchCount; // child id -> its watchSubfolders tokens
    struct IconEntry {
        // The icon stands for the child with these.
        Attributes attributes;
        FileType type;
        bool executable;
        QString name;
    };
    mutable QCache<QByteArray, IconEntry> m_iconNames; // child id -> its icon
};

} // namespace shell
