#pragma once

#include <models/MergedRows.h>
#include <models/RowOrder.h>
#include <models/SortedBatch.h>
#include <models/SortedRowsModel.h>

#include <shell/ChildItem.h>
#include <shell/Folder.h>

#include <QAbstractTableModel>
#include <QFutureWatcher>
#include <QStringList>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace controls {

class IconCache;

// The items of one shell folder as a flat list: filtered, kept in an order (RowOrder; by
// name unless told), filled asynchronously by one path whatever the order: batches from the
// folder are sorted and merged on a worker, the model then swaps the merged list in on the
// GUI thread, so a million items never make the view wait. A new order is that path again
// over the rows held: sorted on workers, told as one layout change.
// Changes are applied strictly in the order the folder reported them; results for a folder
// the model has left are dropped. GUI thread only.
class FolderListModel : public SortedRowsModel<QAbstractTableModel> {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, AttributesRole };
    // The columns of the details view, in the order of RowOrder::Column.
    enum Column { NameColumn, SizeColumn, TypeColumn, DateColumn, DetailsColumns };
    using Filter = std::function<bool(const shell::ChildItem&)>;

    explicit FolderListModel(QObject* parent = nullptr);
    ~FolderListModel() override;

    // These take effect on the next setFolder.
    void setFilter(Filter filter) { m_filter = std::move(filter); }
    void setSorted(bool sorted) { m_sorted = sorted; }
    // Takes effect at once, after the changes already under way: the rows are sorted again
    // on workers (their details read first when the order needs them) and told as one
    // layout change, the persistent indexes (the selection) following their rows.
    void setOrder(const RowOrder& order);
    // The order set last (applied or about to be).
    const RowOrder& order() const { return m_wantedOrder; }
    // The details (size, time) of the rows first..last, read on a worker where they lack
    // them and told by dataChanged: for the rows a view shows.
    void readDetails(int first, int last);
    // Reads the details of every row again, on workers: a row whose size or time changed is
    // updated, and moves where the order goes by them. For a refresh the user asks for.
    void refreshDetails();
    void setWatching(bool watching) { m_watching = watching; }
    // Takes effect at once. The icons come from IconCache; its iconsLoaded() asks the view
    // to repaint.
    void setShowIcons(bool show);
    bool showsIcons() const { return m_showIcons; }
    // The longest names (in characters, up to eight) the folder has shown since setFolder,
    // longest first: a view whose items share one size makes it fit them.
    const QStringList& longestNames() const { return m_longestNames; }
    void setEditable(bool editable) { m_editable = editable; }
    // The names alone (one column), or every column of the details view. Takes effect at
    // once.
    void setDetailsColumns(bool details);
    bool showsDetailsColumns() const { return m_columns > 1; }

    // Shows `folder` (nullptr: nothing). The folder is listed unless it has been already.
    void setFolder(std::shared_ptr<shell::Folder> folder);
    const std::shared_ptr<shell::Folder>& folder() const { return m_folder; }

    const shell::ChildItem& item(int row) const { return m_rows.at(row); }
    // What the details view shows of an item in a column: the name, the size in the
    // desktop's units, the type's name, the time in the user's locale; empty where not known.
    static QString columnText(const shell::ChildItem& item, int column);
    // Whether the row of index is a folder on a disk, which files can be pasted or dropped
    // into.
    static bool isDiskFolder(const QModelIndex& index);
    // The row of the child with this id, or -1.
    int rowOf(QByteArrayView id) const;
    // True from setFolder until the listing is done and every batch of it is applied.
    bool isFilling() const { return m_filling; }
    QString errorMessage() const { return m_errorMessage; }
    // Why nothing has come yet from a listing under way (slow, or a host that does not
    // answer), or empty: for the view's empty area.
    QString delayMessage() const { return m_folder ? m_folder->delayMessage() : QString(); }

    // Puts a renamed child in place of the old one (its row moves to its new place), so the
    // view need not wait for the folder's refresh; the refresh then finds nothing to do.
    void applyRename(const QByteArray& oldId, const shell::ChildItem& renamed);

    // Checked against the rows directly: a view's layout asks for every row's index, twice.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // A header's click: the rows in that column's order, folders first (setOrder).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A drag carries the items as the desktop reads them (ItemMimeData.h); what the drop
    // target does with them is its own: this model changes nothing when a drag ends.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    // Editing never changes the model: it asks for the rename (renameRequested); the
    // rename comes back through applyRename once the shell has done it.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void renameRequested(const QModelIndex& index, const QString& newName);
    // The listing is done and every batch of it is in the model.
    void filled();
    // The rows are in the order last set (setOrder), whether or not any row moved.
    void orderApplied();
    void listingFailed(const QString& message);
    // The folder shown will not be refreshed by itself: it cannot be watched.
    void watchUnavailable(const QString& message);
    void delayChanged(const QString& message);

private:
    struct Operation {
        enum Kind { Add, Remove, Update, Rename, Listed, Resort, RefreshDetails, Clear } kind;
        shell::ChildItems items;
        QList<QByteArray> ids;
        RowOrder order = {}; // Resort's
    };
    struct FillOrder;
    FillOrder fillOrder() const;

    void enqueue(Operation operation);
    void processQueue();
    void startMerge(QList<shell::ChildItems> batches);
    void holdBatches(QList<shell::ChildItems> batches);
    void joinHeldRuns();
    void startHeldMerge();
    void startResort(const RowOrder& order);
    void startDetailsRefresh();
    void detailsRead();
    bool fitsAt(qsizetype row, const shell::ChildItem& item) const;
    void mergeFinished();
    void heldMergeFinished();
    // A merge on a worker threw (no memory for the rows): shows the folder as failed.
    void failMerge(std::exception_ptr failure);
    void applyBatch(SortedBatch batch);
    // Applies a merge's whole list, or drops it when it is for a folder left since.
    void takeMerged(MergedRows merged);
    void applyMerged(MergedRows merged);
    void applyRemove(const QList<QByteArray>& ids);
    // Removes every row at once.
    void clearRows();
    void applyUpdate(const shell::ChildItems& items);
    void moveRow(int from, shell::ChildItem item);
    // A rename in the order of changes: the row moves with its selection and focus.
    void applyRenameNow(const QByteArray& oldId, const shell::ChildItem& renamed);
    void noteLongestNames(const shell::ChildItems& items);

    Filter m_filter; // GUI thread only, as every member
    bool m_sorted = true;
    RowOrder m_order;       // the order of m_rows
    RowOrder m_wantedOrder; // the order of m_rows once the queue is done
    QByteArray m_hostPath;  // of m_folder, empty for a virtual one
    bool m_watching = false;
    bool m_showIcons = false;
    bool m_editable = false;
    int m_columns = 1;

    std::shared_ptr<shell::Folder> m_folder;
    shell::Folder::WatchToken m_watch;
    QList<QMetaObject::Connection> m_connections;
    shell::ChildItems m_rows;
    QStringList m_longestNames;
    QString m_errorMessage;
    bool m_filling = false;

    std::deque<Operation> m_pending;
    // Batches of a filling folder that wait for its end: each is sorted on a worker as it
    // comes (m_fresh); a few of those together are merged on a worker into one run (m_held).
    QList<QFuture<shell::ChildItems>> m_fresh;
    qsizetype m_freshCount = 0; // the items in m_fresh
    QList<QFuture<shell::ChildItems>> m_held;
    // A batch placed among the rows, or, in a long list where it goes in many places, the
    // whole next list (so that the GUI thread swaps it in rather than walking the rows).
    using Merge = std::variant<SortedBatch, MergedRows>;
    QFutureWatcher<Merge> m_mergeWatcher;
    QFutureWatcher<MergedRows> m_heldWatcher;           // the merge of everything held, at the end
    QFutureWatcher<shell::ChildItems> m_refreshWatcher; // rows whose details changed
    bool m_merging = false;                             // a watcher's task is running
    bool m_resorting = false; // the held watcher's task is a new order's sort
    // Rows whose details are asked for, and the read under way (told when it ends).
    int m_detailsFirst = -1;
    int m_detailsLast = -1;
    std::pair<int, int> m_detailsAsked; // the rows of the read under way
    QFutureWatcher<void> m_detailsWatcher;
    quint64 m_detailsGeneration = 0;
    quint64 m_generation = 0;      // bumped by setFolder; results of older ones are dropped
    quint64 m_mergeGeneration = 0; // the generation the running merge belongs to
};

} // namespace controls
