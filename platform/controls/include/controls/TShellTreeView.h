#pragma once

#include <controls/ShellObjectTypes.h>
#include <controls/TShellFolder.h>
#include <controls/TTreeNode.h>

#include <forms/Control.h>
#include <forms/Event.h>

#include <memory>

class TShellListView;

namespace controls {
class ShellTreeModel;
class ShellTreeWidget;
struct ShellMenu;
} // namespace controls

// The tree of the shell's folders. Its selection drives a linked shell list view: when the
// selection changes to a folder the list switches to it first, then OnChange is raised,
// once per change, through the framework's guard. GUI thread only.
class TShellTreeView : public forms::Control {
public:
    using ChangeEvent = forms::Event<forms::Component*, TTreeNode*>;

    explicit TShellTreeView(forms::Component* owner);
    ~TShellTreeView() override;
    static const forms::ClassInfo& classInfo();

    // The selected node's folder, or nullptr when nothing is selected. Valid until the
    // selection changes.
    TShellFolder* SelectedFolder() const { return m_selectedFolder.get(); }
    // The selected folder's path name, or the empty string.
    QString Path() const;

    TShellObjectTypes ObjectTypes() const { return m_objectTypes; }
    void SetObjectTypes(TShellObjectTypes types);
    QString Root() const { return m_root; }
    void SetRoot(const QString& root);
    TShellListView* ShellListView() const { return m_listView; }
    void SetShellListView(TShellListView* listView);
    bool UseShellImages() const { return m_useShellImages; }
    void SetUseShellImages(bool use);
    bool AutoRefresh() const { return m_autoRefresh; }
    void SetAutoRefresh(bool autoRefresh);
    int Indent() const;
    void SetIndent(int pixels);
    bool RightClickSelect() const { return m_rightClickSelect; }
    // True: a right click opens the menu of the node under the mouse and leaves the
    // selection (and so the change event) alone. False: the click selects the node first.
    void SetRightClickSelect(bool rightClickSelect);
    bool ShowRoot() const;
    void SetShowRoot(bool show);

    ChangeEvent OnChange;

    // Lists the selected folder again (F5).
    void refreshSelected();
    // Selects the folder's node, when the tree holds one (its ancestors listed); false if not.
    bool selectFolder(const shell::ItemIdList& folder);

    controls::ShellTreeModel* model() const { return m_model; }
    controls::ShellTreeWidget* view() const { return m_view; }

    void loaded() override;

protected:
    void applyColor(const QColor& color) override;

private:
    friend class TShellListView;
    void rebuild();
    void selectionChanged();
    void selectedFolderMoved();
    void rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void rename(const QModelIndex& index, const QString& newName);
    controls::ShellMenu menuFor(const QModelIndex& index);
    void showMenu(const QModelIndex& index, const QPoint& globalPos);
    QModelIndex selectedIndex() const;
    // New Folder in the linked list, which shows no folders: the folder made in folder opens
    // in the tree's rename editor once the tree shows it.
    void editMade(const shell::ItemIdList& folder, const shell::ItemIdList& made);
    // A paste into the linked list, which shows no folders: the first folder made in folder
    // is scrolled to once the tree shows it (its node opened then), the choice left alone.
    void revealMade(const shell::ItemIdList& folder, const QList<shell::ItemIdList>& made);

    controls::ShellTreeWidget* m_view;
    controls::ShellTreeModel* m_model;
    TShellObjectTypes m_objectTypes{otFolders};
    QString m_root = QStringLiteral("rfDesktop");
    TShellListView* m_listView = nullptr;
    bool m_useShellImages = false;
    bool m_autoRefresh = false;
    bool m_rightClickSelect = false;
    bool m_built = false;
    // Set while the model removes rows: a selection change then is acted on from the event
    // loop, as a handler may show a box whose loop would let the model change under it.
    int m_removing = 0;
    bool m_changeQueued = false;
    std::unique_ptr<TShellFolder> m_selectedFolder;
    std::unique_ptr<TTreeNode> m_selectedNode;
};
