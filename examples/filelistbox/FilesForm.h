#pragma once

#include <forms/TForm.h>

#include <QByteArray>

class TFileListBox;

namespace forms {
class FormTable;
}

// The file list box example's form: a masked file list box filling the window.
class TFilesForm : public TForm {
public:
    TFileListBox* FileListBox1 = nullptr;

    void FormCreate(forms::Component* Sender);

    explicit TFilesForm(forms::Component* Owner);
    static const forms::FormTable& formTable();

    // Set by the entry from its command line: the folder to list, or empty for the
    // current directory.
    static QByteArray hostFolder;
};

extern TFilesForm* FilesForm;
