#pragma once

#include <controls/TShellListView.h>
#include <forms/TForm.h>

#include <QByteArray>

namespace forms {
class FormTable;
}

// The shell list example's form: one shell item list filling the window, over the folder
// and in the view style that the command line gives.
class TListForm : public TForm {
public:
    TShellListView* ShellListView1 = nullptr;

    void FormCreate(forms::Component* Sender);

    explicit TListForm(forms::Component* Owner);
    static const forms::FormTable& formTable();

    // Set by the entry from its command line before the form is created.
    static TViewStyle viewStyle;
    static QByteArray hostFolder; // absolute
};

extern TListForm* ListForm;
