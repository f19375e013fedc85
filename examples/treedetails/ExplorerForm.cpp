/*
 * Ties a tree, a splitter and a list to the names in the form's table, and sets the caption to the
 * path of the folder selected in the tree. The change handler touches nothing but the caption.
 */
#include "ExplorerForm.h"

#include <controls/TShellFolder.h>
#include <controls/TShellListView.h>
#include <controls/TShellTreeView.h>
#include <forms/FormTable.h>
#include <forms/TSplitter.h>

TExplorerForm* ExplorerForm = nullptr;

TExplorerForm::TExplorerForm(forms::Component* Owner) : TForm(Owner)
{
}

const forms::FormTable& TExplorerForm::formTable()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const forms::FormTable table(
        QStringLiteral("TExplorerForm"), QStringLiteral(":/forms/ExplorerForm.form"),
        {
            forms::field(QStringLiteral("ShellTreeView1"), &TExplorerForm::ShellTreeView1),
            forms::field(QStringLiteral("Splitter1"), &TExplorerForm::Splitter1),
            forms::field(QStringLiteral("ShellListView1"), &TExplorerForm::ShellListView1),
        },
        {forms::handler(QStringLiteral("ShellTreeView1Change"),
                        &TExplorerForm::ShellTreeView1Change)});
    return table;
}

void TExplorerForm::ShellTreeView1Change(forms::Component* /*Sender*/, TTreeNode* /*Node*/)
{
    // The folder is read from the tree, not from the node passed in.
    if (TShellFolder* folder = ShellTreeView1->SelectedFolder())
        SetCaption(folder->PathName());
}
