/*
 * Ties the form's controls and handlers to their text names, and follows the folder tree. A change
 * of selection puts the folder's path name in the caption; the file list box gets it too when the
 * tree's path has a drive letter. Creating the form shows a notice about this behaviour.
 */
#include "Unit1.h"

#include <controls/TFileListBox.h>
#include <controls/TShellListView.h>
#include <controls/TShellTreeView.h>
#include <forms/FormTable.h>
#include <forms/ShowMessage.h>
#include <forms/TPanel.h>
#include <forms/TSplitter.h>

TForm1* Form1 = nullptr;

TForm1::TForm1(forms::Component* Owner) : TForm(Owner)
{
}

const forms::FormTable& TForm1::formTable()
{
    // Built once, on the first call, and shared from then on. The compiler checks the member
    // pointers but not the strings, so a renamed member needs its string looked at by hand.
    static const forms::FormTable table(
        QStringLiteral("TForm1"), QStringLiteral(":/forms/Unit1.form"),
        {
            forms::field(QStringLiteral("ShellTreeView1"), &TForm1::ShellTreeView1),
            forms::field(QStringLiteral("Splitter1"), &TForm1::Splitter1),
            forms::field(QStringLiteral("FileListBox1"), &TForm1::FileListBox1),
            forms::field(QStringLiteral("Panel1"), &TForm1::Panel1),
            forms::field(QStringLiteral("Splitter2"), &TForm1::Splitter2),
            forms::field(QStringLiteral("ShellListView1"), &TForm1::ShellListView1),
        },
        {
            forms::handler(QStringLiteral("ShellTreeView1Change"), &TForm1::ShellTreeView1Change),
            forms::handler(QStringLiteral("FormCreate"), &TForm1::FormCreate),
        });
    return table;
}

void TForm1::ShellTreeView1Change(forms::Component* /*Sender*/, TTreeNode* /*Node*/)
{
    // With no folder selected there is no path name to show and the tree's path is empty,
    // so the caption is left as it is and the file list box is not touched.
    TShellFolder* folder = ShellTreeView1->SelectedFolder();
    if (!folder)
        return;
    SetCaption(folder->PathName());
    const QString path = ShellTreeView1->Path();
    // A colon at index 1 marks a drive path: "C:\Temp" passes, "\\server\share" does not. The size
    // test comes first because at(1) needs two characters.
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':'))
        FileListBox1->ApplyFilePath(folder->PathName());
}

void TForm1::FormCreate(forms::Component* /*Sender*/)
{
    ShowMessage(
        QStringLiteral("This program is used for testing ShellTreeView with FileListBox.\r"
                       "When you browse a cd-burner, not a cd-reader! And you browse other\r"
                       "directories than those in the root, you'll notice that the FileListBox\r"
                       "and the path displayed on the form's caption will not change!"));
}
