/*
 * Shows one host folder in a shell list, taking the folder and the view style from two statics
 * that the entry fills before it creates the form. FormCreate turns the host path into a parsing
 * name, which serves as both the list's root and the caption.
 */
#include "ListForm.h"

#include <forms/FormTable.h>
#include <shell/Namespace.h>
#include <shell/ShellError.h>

#include <QFile>

TListForm* ListForm = nullptr;
// Stands when the command line names no style.
TViewStyle TListForm::viewStyle = vsReport;
QByteArray TListForm::hostFolder;

TListForm::TListForm(forms::Component* Owner) : TForm(Owner)
{
}

const forms::FormTable& TListForm::formTable()
{
    static const forms::FormTable table(
        QStringLiteral("TListForm"), QStringLiteral(":/forms/ListForm.form"),
        {forms::field(QStringLiteral("ShellListView1"), &TListForm::ShellListView1)},
        {forms::handler(QStringLiteral("FormCreate"), &TListForm::FormCreate)});
    return table;
}

void TListForm::FormCreate(forms::Component* /*Sender*/)
{
    // The list shows a folder by its parsing name: the host folder's, on the drive it lies on.
    const std::optional<QString> parsingName =
        shell::Namespace::instance().parsingNameOfHostPath(hostFolder);
    // Checked first, so a failure leaves style, root and caption unchanged.
    if (!parsingName)
        throw shell::ShellError(QStringLiteral("\"%1\" lies on no drive of the shell.")
                                    .arg(QFile::decodeName(hostFolder)));
    ShellListView1->SetViewStyle(viewStyle);
    ShellListView1->SetRoot(*parsingName);
    SetCaption(*parsingName);
}
