#pragma once

#include <shell/ItemIdList.h>
#include <shell/ShellError.h>

#include <QPoint>
#include <functional>

class QMenu;
class QWidget;

namespace controls {

// The shell's context menu for one item: Open, Cut, Copy, Rename, Move to Trash, Copy Path
// Name and Refresh (Rename and Refresh where the view gives them, Cut, Copy and Move to Trash
// where offered; Cut, Rename and Move to Trash disabled for an item the shell cannot change,
// such as a drive), with mnemonics, theme icons
// and the views' keys for them shown. Each verb runs through the framework's guard, so a
// failure reaches the application's report; the views' keys run the same verbs. The menu pops
// up without a nested event loop and deletes itself when it closes; it and its actions carry
// object names for accessibility.
struct ShellMenu {
    shell::ItemIdList item;
    // Where the user chose several items (`item` among them): all of them. Open, Cut, Copy,
    // Move to Trash and Copy Path Name act on each; Rename, Open With and Properties, which
    // take one item, are disabled. Empty: `item` alone.
    QList<shell::ItemIdList> items;
    std::function<void()> open;       // instead of the shell's Open (a tree opens its folders)
    std::function<void()> rename;     // starts the in-place editor
    std::function<void()> refresh;    // lists the item's folder (or its parent's) again
    std::function<void()> afterTrash; // e.g. refreshes the parent
    // Where given, New Folder makes a folder in the item (a folder) and this gets it once
    // made, to show it and open its rename editor.
    std::function<void(const shell::ItemIdList& made)> newFolderMade;
    // Where given, Paste copies (or, after a cut, moves) the clipboard's files into the item
    // (a folder), and this gets the items made, to select them.
    std::function<void(const QList<shell::ItemIdList>& made)> pasted;
    QWidget* view = nullptr; // what afterTrash acts on: it is dropped once gone
    // False for the menu of the folder a list shows, opened on its empty space: a click
    // beside the items must not put the whole folder in the trash.
    bool offerTrash = true;
    // The menu of the folder a list shows (offerTrash false too): its Open says so.
    bool forFolderShown = false;

    // The menu, open; it is gone once it has closed.
    QMenu* popup(QWidget* parent, const QPoint& globalPos) const;

    // The items the verbs act on: `items`, or `item` alone.
    QList<shell::ItemIdList> chosen() const;
    bool forOneItem() const { return items.size() <= 1; }

    // The verbs, as the menu's entries run them; for an item the shell cannot change, Move to
    // Trash does nothing, as its entry is disabled. changeable: every chosen item can be
    // changed.
    bool changeable() const;
    void runOpen() const;
    void moveToTrash() const;
    // Several items to the trash: one box at the end for all that could not go.
    // The items on the clipboard as the desktop's file managers read them (ItemMimeData.h);
    // Cut marks them to be moved by the paste. Cut does nothing when an item is one the
    // shell cannot change. Copy Path Name gives one path name a line.
    void copy() const;
    void cut() const;
    void copyPathName() const;
    void makeNewFolder() const;
    void paste() const;
    void showProperties() const;

private:
    // The Open With submenu: the desktop's applications for the item, the default first.
    void addOpenWith(QMenu* menu) const;
    static QMenu* openWithEntry(QMenu* menu);
    void runRename() const;
    void runRefresh() const;
};

// Hands a verb's failure that arrives from the event loop to the application's report.
void reportVerbFailure(const shell::ShellError& error);

} // namespace controls
