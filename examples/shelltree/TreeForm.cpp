/*
 * Keeps the window's caption in step with the tree's selection: the form's table ties the change
 * handler to its name, and the handler reads the selected folder from the tree.
 */
#include "TreeForm.h"

#include <controls/TShellFolder.h>
#include <controls/TShellTreeView.h>
#include <forms/FormTable.h>

TTreeForm* TreeForm = nullptr;

TTreeForm::TTreeForm(forms::Component* Owner) : TForm(Owner)
{
}

const forms::FormTable& TTreeForm::formTable()
{
    static const forms::FormTable table(
        QStringLiteral("TTreeForm"), QStringLiteral(":/forms/TreeForm.form"),
        {forms::field(QStringLiteral("ShellTreeView1"), &TTreeForm::ShellTreeView1)},
        {forms::handler(QStringLiteral("ShellTreeView1Change"), &TTreeForm::ShellTreeView1Change)});
    return table;
}

void TTreeForm::ShellTreeView1Change(forms::Component* /*Sender*/, TTreeNode* /*Node*/)
{
    // A null folder leaves the last caption standing.
    if (TShellFolder* folder = ShellTreeView1->SelectedFolder())
        SetCaption(folder->PathName());
}
