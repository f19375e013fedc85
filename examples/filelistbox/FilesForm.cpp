/*
 * Ties the list box and the creation handler to the names in the form's table, then points the
 * list at the folder held in the static hostFolder, which has to be set before FormCreate runs.
 */
#include "FilesForm.h"

#include <controls/TFileListBox.h>
#include <forms/FormTable.h>
#include <shell/Namespace.h>
#include <shell/ShellError.h>

#include <QFile>

TFilesForm* FilesForm = nullptr;
QByteArray TFilesForm::hostFolder;

TFilesForm::TFilesForm(forms::Component* Owner) : TForm(Owner)
{
}

const forms::FormTable& TFilesForm::formTable()
{
    static const forms::FormTable table(
        QStringLiteral("TFilesForm"), QStringLiteral(":/forms/FilesForm.form"),
        {forms::field(QStringLiteral("FileListBox1"), &TFilesForm::FileListBox1)},
        {forms::handler(QStringLiteral("FormCreate"), &TFilesForm::FormCreate)});
    return table;
}

void TFilesForm::FormCreate(forms::Component* /*Sender*/)
{
    if (!hostFolder.isEmpty()) {
        const std::optional<QString> parsingName =
            shell::Namespace::instance().parsingNameOfHostPath(hostFolder);
        // Thrown before the list or the caption is touched, so a folder outside the shell's drives
        // changes neither.
        if (!parsingName)
            throw shell::ShellError(QStringLiteral("\"%1\" lies on no drive of the shell.")
                                        .arg(QFile::decodeName(hostFolder)));
        FileListBox1->ApplyFilePath(*parsingName);
        SetCaption(*parsingName);
        return;
    }
    // With no folder given the list keeps its own directory; an empty one leaves the caption as it
    // was.
    if (!FileListBox1->Directory().isEmpty())
        SetCaption(FileListBox1->Directory());
}
