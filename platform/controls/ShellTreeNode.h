#pragma once

#include <ChildItem.h>
#include <Folder.h>
#include <ItemIdList.h>

#include <QHash>
#include <QList>
#include <memory>
#include <vector>

namespace controls {

// One node of ShellTreeModel: the item, its children once listed, and the folder and watch
// that list them. The model owns the nodes and emits the signals around every change made
// here. GUI thread only.
struct ShellTreeNode {
    enum class Fetch { NotFetched, Listing, Listed, Failed };

    ShellTreeNode* parent = nullptr;
    int row = 0;
    shell::ChildItem item;
    shell::ItemIdList idList;
    std::vector<std::unique_ptr<ShellTreeNode>> children;
    QHash<QByteArray, ShellTreeNode*> byId;
    std::shared_ptr<shell::Folder> folder;
    shell::Folder::WatchToken watch;
    QList<QMetaObject::Connection> connections;
    Fetch fetch = Fetch::NotFetched;
    QString error;
    bool settledReported = false;

    ShellTreeNode() = default;
    ShellTreeNode(ShellTreeNode* parent, const shell::ChildItem& item);
    ~ShellTreeNode();
    ShellTreeNode(const ShellTreeNode&) = delete;
    ShellTreeNode& operator=(const ShellTreeNode&) = delete;

    // Drops the folder, its watch and its connections; the children stay.
    void disconnectFolder();
    void renumber(int from);
    // For a batch in name order (when `sorted`), the row each item takes among the children
    // once the whole batch is in; unsorted batches go last.
    QList<qsizetype> placesFor(const shell::ChildItems& batch, bool sorted) const;
    // The row a child should have among its siblings by its name.
    int sortedRowOf(int row) const;
    // Whether the node shows an expand arrow, as far as it knows.
    bool hasChildren(shell::ObjectTypes types) const;
    // Listed, and every child folder's arrow checked.
    bool isSettled() const;

    static bool less(const shell::ChildItem& a, const shell::ChildItem& b);
};

} // namespace controls
