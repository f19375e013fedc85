#pragma once

#include <forms/TForm.h>

class TFileListBox;
class TPanel;
class TShellListView;
class TShellTreeView;
class TSplitter;
class TTreeNode;

namespace forms {
class FormTable;
}

// The bench's main form: the folder tree on the left, the file list box above the shell
// item list on the right. Its layout lives in Unit1.form; the code only follows the tree
// with the caption and the file list box.
class TForm1 : public TForm {
public:
    TShellTreeView* ShellTreeView1 = nullptr;
    TSplitter* Splitter1 = nullptr;
    TFileListBox* FileListBox1 = nullptr;
    TPanel* Panel1 = nullptr;
    TSplitter* Splitter2 = nullptr;
    TShellListView* ShellListView1 = nullptr;

    void ShellTreeView1Change(forms::Component* Sender, TTreeNode* Node);
    void FormCreate(forms::Component* Sender);

    explicit TForm1(forms::Component* Owner);
    static const forms::FormTable& formTable();
};

extern TForm1* Form1;
