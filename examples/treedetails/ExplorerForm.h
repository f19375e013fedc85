#pragma once

#include <forms/TForm.h>

class TShellListView;
class TShellTreeView;
class TSplitter;
class TTreeNode;

namespace forms {
class FormTable;
}

// The tree and details example's form: the tree on the left drives a details view on the
// right through the controls' own link; the caption follows the tree's choice.
class TExplorerForm : public TForm {
public:
    TShellTreeView* ShellTreeView1 = nullptr;
    TSplitter* Splitter1 = nullptr;
    TShellListView* ShellListView1 = nullptr;

    void ShellTreeView1Change(forms::Component* Sender, TTreeNode* Node);

    explicit TExplorerForm(forms::Component* Owner);
    static const forms::FormTable& formTable();
};

extern TExplorerForm* ExplorerForm;
