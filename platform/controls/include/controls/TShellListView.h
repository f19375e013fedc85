#pragma once

#include <controls/ShellObjectTypes.h>

#include <forms/Control.h>

#include <shell/ItemIdList.h>

class QAbstractItemView;
class TShellTreeView;

namespace controls {
class DetailsView;
class FolderListModel;
class ItemListView;
class ShellListFrame;
struct ShellMenu;
} // namespace controls

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

// The items of one shell folder, switched by a linked shell tree view. It fills
// asynchronously, refreshes itself when the folder changes, keeps its scroll position and
// selection across refreshes, and opens an item through the shell on double click or
// Enter. GUI thread only.
class TShellListView : public forms::Control {
public:
    explicit TShellListView(forms::Component* owner);
    ~TShellListView() override;
    static const forms::ClassInfo& classInfo();

    TShellObjectTypes ObjectTypes() const { return m_objectTypes; }
    void SetObjectTypes(TShellObjectTypes types);
    QString Root() const { return m_root; }
    void SetRoot(const QString& root);
    TShellTreeView* ShellTreeView() const { return m_treeView; }
    void SetShellTreeView(TShellTreeView* treeView);
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    bool HideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool hide);
    TViewStyle ViewStyle() const { return m_viewStyle; }
    void SetViewStyle(TViewStyle style);

    // Shows the items of this folder. Throws shell::ShellError when it names nothing.
    void showFolder(const shell::ItemIdList& folder);
    const shell::ItemIdList& folder() const { return m_folder; }
    void refresh();

    controls::FolderListModel* model() const { return m_model; }
    // The list of the icon and list styles; the details view of vsReport (made when first
    // shown, else null). Both show the model and share one selection.
    controls::ItemListView* view() const { return m_view; }
    controls::DetailsView* detailsView() const;

    void loaded() override;

protected:
    void applyColor(const QColor& color) override;
    void nameChanged() override;

private:
    friend class TShellTreeView;
    void reload();
    void open(const QModelIndex& index);
    void rename(const QModelIndex& index, const QString& newName);
    controls::ShellMenu menuFor(const QModelIndex& index);
    // Selects the items made in the folder as the list shows them, the first shown current,
    // when the list still shows that folder; folders it leaves out show in the linked tree.
    void selectMade(const shell::ItemIdList& folder, const QList<shell::ItemIdList>& made);
    void showMenu(const QModelIndex& index, const QPoint& globalPos);
    shell::ItemIdList itemAt(const QModelIndex& index) const;
    // In place: an item the shell can change, when it is the only one chosen.
    bool renameAllowed(const QModelIndex& index) const;
    // Backspace, Alt+Up: the parent of the folder shown.
    void showParent();
    QAbstractItemView* shownView() const;
    void setEmptyNote(const QString& note);
    void connectDetails(controls::DetailsView* details);

    controls::ShellListFrame* m_frame;
    controls::ItemListView* m_view;
    controls::FolderListModel* m_model;
    TShellObjectTypes m_objectTypes{otFolders, otNonFolders};
    QString m_root = QStringLiteral("rfDesktop");
    TShellTreeView* m_treeView = nullptr;
    bool m_sorted = true;
    bool m_readOnly = true;
    bool m_hideSelection = true;
    TViewStyle m_viewStyle = vsIcon;
    bool m_built = false;
    QColor m_color; // the views' background, once applied
    shell::ItemIdList m_folder;
};
