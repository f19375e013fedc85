#pragma once

#include <shell/ChildItem.h>
#include <shell/Folder.h>
#include <shell/ItemIdList.h>

#include <QHash>
#include <QList>
#include <functional>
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
    // While the node is in sight and not listed: its parent's folder watches whether it has
    // subfolders (Folder::watchSubfolders), for its expand arrow.
    shell::Folder::WatchToken arrowWatch;
    QList<QMetaObject::Connection> connections;
    Fetch fetch = Fetch::NotFetched;
    QString error;
    bool settledReported = false;
    // Listed again after a rename kept its children: those its folder lacks go when listed.
    bool prune = false;

    ShellTreeNode() = default;
    ShellTreeNode(ShellTreeNode* parent, const shell::ChildItem& item);
    ~ShellTreeNode();
    ShellTreeNode(const ShellTreeNode&) = delete;
    ShellTreeNode& operator=(const ShellTreeNode&) = delete;

    // Drops the folder, its watch and its connections; the children stay.
    void disconnectFolder();
    void renumber(int from);
    // For a batch in the children's order (`before`, which they are in), the row each item
    // takes among the children once the whole batch is in.
    QList<qsizetype> placesFor(
        const shell::ChildItems& batch,
        const std::function<bool(const shell::ChildItem&, const shell::ChildItem&)>& before) const;
    // Puts the children in their new order in one pass, the batch's nodes appended after the
    // oldCount old ones: places as placesFor gave them.
    void moveToPlaces(qsizetype oldCount, const QList<qsizetype>& places);
    // The row a child should have among its siblings by its name.
    int sortedRowOf(int row) const;
    // Whether the node shows an expand arrow, as far as it knows.
    bool hasChildren(shell::ObjectTypes types) const;
    // Listed, and every child folder's arrow checked.
    bool isSettled() const;

    static bool less(const shell::ChildItem& a, const shell::ChildItem& b);
};

} // namespace controls
