#pragma once

#include <host/HostDirectory.h>
#include <host/JobReport.h>
#include <listing/LinkResolver.h>
#include <listing/SubfolderLook.h>

#include <QHash>
#include <atomic>
#include <functional>
#include <memory>

namespace shell {

// One listing job of a folder, run on a worker thread: the plain values it needs.
struct ListRequest {
    enum class Mode {
        List,    // send the children in batches
        Refresh, // list again and send the difference from snapshot
        Settle,  // check HasSubfolders of the folders in snapshot
    };
    quint64 job = 0;
    Mode mode = Mode::List;
    QString pathName;                           // the folder's parsing name, for messages
    QString failure;                            // when set, the job only reports this failure
    ChildItems virtualItems;                    // children that do not come from the host directory
    QHash<QByteArray, QByteArray> virtualPaths; // virtual child id -> its host directory
    bool hasDirectory = false;
    bool directoryOptional = false; // a missing directory lists as empty (the desktop's);
                                    // a Presence report says whether it is there
    QByteArray root;
    QList<QByteArray> segments;
    ChildItems snapshot; // Refresh and Settle: the children the folder holds now
    std::shared_ptr<std::atomic<bool>> cancelled;
    std::shared_ptr<std::atomic<bool>> settle; // check subfolders once the listing is done
    // When the host last answered the job (steady clock ticks), written by the worker as it
    // goes: the folder tells a listing that waits on a hung call from a slow one.
    std::shared_ptr<std::atomic<qint64>> answered;
    std::function<void()> afterFirstBatch; // tests only: runs on the worker
    // The most children a listing holds (by default maxListingEntries, lowered by tests).
    qsizetype maxEntries = 0;
};

// A listing stops, and fails, past maxListingEntries children, or once its children take
// more than the share 1 / listingMemoryShare of the machine's memory: a drive whose listing
// never ends (a broken network server, a FUSE file system) must not take all memory. Both are
// far above any real folder.
inline constexpr qsizetype maxListingEntries = 50'000'000;
inline constexpr int listingMemoryShare = 4;

// Runs list requests. Worker threads only; it touches nothing but the request and the
// relay that it emits its reports through.
class FolderLister {
public:
    FolderLister(ListRequest& request, ReportRelay& relay);
    // Reports every failure, also running out of memory, as the job's Failed report.
    void run();

private:
    void runJob();
    void failForMemory();
    // Whether the children made so far are more than a listing may hold.
    bool holdsTooMuch(qsizetype entries) const;
    bool cancelled() const { return m_request.cancelled && *m_request.cancelled; }
    void send(JobReport report);
    void noteAnswer() const;
    // With an errno, what is the failed action ("Cannot read"); without, the whole message.
    void fail(const QString& what, int error);
    // Lists virtual items and the directory into items; with batches, sends them as it goes.
    // In batches mode sends Added reports and keeps only the folders (for settling) in
    // folders/folderIndexes; otherwise keeps every child in folders, and the indexes there
    // of the links whose target did not answer in unanswered. Links come last: they are
    // held back until it is known (within a bound) whether they lead to directories.
    bool collect(bool batches, ChildItems* folders, QList<qsizetype>* folderIndexes,
                 QList<qsizetype>* unanswered = nullptr);
    // The steps of collect(), over what they share.
    struct Collection;
    // Sends the batch filled so far as an Added report.
    void flush(Collection& collection);
    // Where the next child is made: in the batch, or without batches in the folders.
    ChildItem& place(Collection& collection);
    // Counts a child just made, keeps a folder for settling, sends the batch when it is due.
    void placed(Collection& collection, const ChildItem& item, bool fromHost = true);
    // Reads the directory, placing every entry but the links, which are only kept; false
    // when the job was cancelled or failed (and reported).
    bool readDirectory(Collection& collection);
    // Places the links kept, once it is known (within the bound) where each leads.
    bool placeLinks(Collection& collection);
    bool openDirectory();
    // Checks HasSubfolders of each folder item and sends Updated reports, each item with
    // its index in the folder's listing. Items that are links are checked first, together,
    // under the link bound.
    void settle(ChildItems* items, const QList<qsizetype>& indexes);
    // The steps of settle(), over what they share.
    struct Settling;
    // Sends the updates made so far as an Updated report.
    void flush(Settling& settling);
    // Asks in one question which of the child folders that are links hold a folder.
    void askAboutLinks(Settling& settling);
    // Takes over the look started while listing, or starts one when there are many folders.
    void startLook(Settling& settling);
    // Settles item i: made anew with its answer and put in the batch, sent when due.
    void settled(Settling& settling, qsizetype i, bool hasSubfolders, bool unreadable,
                 bool mayFlush = true);
    // Settles the folders that the look does not hold, in their order.
    void settleInOrder(Settling& settling);
    // Settles the look's folders as their answers come, sending them at least every interval.
    void takeLookAnswers(Settling& settling);
    // Hands a folder the listing has just placed to the subfolder look, started once enough
    // are found, so that looking into them runs beside the rest of the listing. Only the
    // folders settle() looks into together, in the order it takes them.
    void lookEarly(const ChildItem& item);
    // Whether a folder item is one that is looked into together with the others.
    bool looksTogether(const ChildItem& item) const;
    // HasSubfolders of a folder item that is not a link: Found, None, or Unreadable when
    // the folder could not be opened for want of permission.
    SubfolderLook::Answer settleOne(const ChildItem& item);
    // Whether any of the links in directory leads to a directory, asked under the bound.
    bool anyLeadsToDirectory(const HostDirectory& directory, const QList<QByteArray>& links);
    void runList();
    void runRefresh();
    void runSettle();

    ListRequest& m_request; // its snapshot is let go of once a refresh has used it
    ReportRelay& m_relay;
    HostDirectory m_directory;             // the listed directory, once opened
    LinkResolver m_links;                  // follows links off this thread, for a bounded time
    ChildArena m_arena;                    // the blocks of the children this job makes
    bool m_lookEarly = false;              // the listing asks to settle from its start
    std::unique_ptr<SubfolderLook> m_look; // started while listing, taken over by settle()
    QList<QByteArray> m_lookNames;         // found for the look, not handed over yet
};

} // namespace shell
