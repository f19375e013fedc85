#pragma once

#include <forms/TForm.h>

class TShellTreeView;
class TTreeNode;

namespace forms {
class FormTable;
}

// The shell tree example's form: the tree fills the window; the caption follows its choice.
class TTreeForm : public TForm {
public:
    TShellTreeView* ShellTreeView1 = nullptr;

    void ShellTreeView1Change(forms::Component* Sender, TTreeNode* Node);

    explicit TTreeForm(forms::Component* Owner);
    static const forms::FormTable& formTable();
};

extern TTreeForm* TreeForm;
