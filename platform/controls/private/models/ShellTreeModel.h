#pragma once

#include <shell/ChildItem.h>
#include <shell/Folder.h>
#include <shell/ItemIdList.h>

#include <models/ShellTreeNode.h>
#include <models/SortedRowsModel.h>

#include <QAbstractItemModel>
#include <memory>
#include <vector>

namespace controls {

// The folders of the namespace as a lazy tree: a node is listed when the view first expands
// it (fetchMore), its children arrive in batches from the shared shell::Folder, and the
// expand arrows of its children are asked to be settled then. Until a node has been listed
// its arrow is the shell's hint. A node whose folder cannot be read shows why, in its
// tooltip, icon and a disabled-looking text. GUI thread only.
class ShellTreeModel : public SortedRowsModel<QAbstractItemModel> {
    Q_OBJECT
public:
    enum Role { AttributesRole = Qt::UserRole + 1, ErrorRole };

    explicit ShellTreeModel(QObject* parent = nullptr);
    ~ShellTreeModel() override;

    // These take effect on the next setRoot.
    void setObjectTypes(shell::ObjectTypes types) { m_types = types; }
    void setWatching(bool watching) { m_watching = watching; }
    // Takes effect at once.
    void setShowIcons(bool show);
    bool showsIcons() const { return m_showIcons; }

    // Shows `root` as the one top-level node. Throws ShellError when it names nothing.
    void setRoot(const shell::ItemIdList& root);

    shell::ItemIdList idList(const QModelIndex& index) const;
    // The index of an item whose node exists (its ancestors listed), or an invalid index.
    QModelIndex indexOf(const shell::ItemIdList& item) const;
    bool isListed(const QModelIndex& index) const;
    // The node's folder could not be read (it may be gone): nothing to move a selection to.
    bool hasFailed(const QModelIndex& index) const;
    // Lists the node's folder again (or tries again a folder that failed).
    void refresh(const QModelIndex& index);
    // Sees whether the node has subfolders now: lists it when it has not been, else lists it
    // again.
    void lookAgain(const QModelIndex& index);
    // The nodes the view has in sight: while watching, each of them that is a folder not
    // listed has its arrow kept up with the host through its parent's folder, without its
    // contents being listed; the nodes no longer in sight are no longer watched.
    void setNodesInSight(const QModelIndexList& indexes);
    // Has a node that is not listed checked again for subfolders (its arrow), by its parent's
    // folder; a listed node shows its own children and is left as it is.
    void checkArrow(const QModelIndex& index);
    // Puts the renamed item in place; its subtree stays, each listed node following its
    // folder to the new path (subtreeMoved).
    void applyRename(const QModelIndex& index, const shell::ItemIdList& renamed);
    // Shows another name for the node, its item unchanged (a rename that is under way).
    void showName(const QModelIndex& index, const QString& name);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A drag carries the items as the desktop reads them (ItemMimeData.h); what the drop
    // target does with them is its own: this model changes nothing when a drag ends.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    // Never changes the model: asks for the rename (renameRequested).
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void renameRequested(const QModelIndex& index, const QString& newName);
    // The node has been listed and every child's expand arrow is settled.
    void subfoldersSettled(const QModelIndex& index);
    // A folder of the tree will not be refreshed by itself: it cannot be watched.
    void watchUnavailable(const QString& message);
    // The node was renamed (by the user or on the host): it and the nodes below it have new
    // identifier lists, and no row of them has gone.
    void subtreeMoved(const QModelIndex& index);

private:
    using Node = ShellTreeNode;

    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOfNode(const Node* node) const;
    std::unique_ptr<Node> makeNode(Node* parent, const shell::ChildItem& item);
    void startListing(Node* node);
    // Connects the node to its folder's changes.
    void followChanges(Node* node);
    void stopListing(Node* node);
    void listed(Node* node);
    void failed(Node* node, const QString& message);
    void checkSettled(Node* node);
    bool sortsChildren(const Node* node) const;

    // What a node's folder reports, applied to the node's children in name order where the
    // folder is on disk, and told to the views.
    // New children that come last in a virtual folder's order (`last`), as those it lists
    // do, are appended without asking the folder where they stand.
    void addChildren(Node* node, const shell::ChildItems& items, bool last = true);
    void removeChildren(Node* node, const QList<QByteArray>& ids);
    // Removes every child row of node at once.
    void clearChildren(Node* node);
    void updateChildren(Node* node, const shell::ChildItems& items);
    // A child renamed: the node stays with its subtree, under its new name.
    void renameChild(Node* node, const QByteArray& oldId, const shell::ChildItem& item);
    // Gives the node and its subtree the identifier lists below idList.
    void moveSubtree(Node* node, const shell::ItemIdList& idList);
    // Moves a renamed child to its place among its siblings.
    void placeChild(Node* node, int row);
    // Makes the tree view ask again whether the node's children have children.
    void relayoutArrows(Node* node);
    // A folder node whose arrow is its parent's check of it: not listed, below a listed node.
    bool arrowFromParent(const Node* node) const;

    shell::ObjectTypes m_types = shell::ObjectType::Folders; // GUI thread only, as every member
    bool m_watching = false;
    bool m_showIcons = false;
    std::unique_ptr<Node> m_root;           // invisible; its one child is the top-level node
    QList<QPersistentModelIndex> m_inSight; // the nodes with an arrowWatch
};

} // namespace controls
