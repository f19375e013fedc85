// The file list box example: example_filelistbox [FOLDER]
#include "FilesForm.h"

#include <forms/Framework.h>
#include <forms/TApplication.h>

#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: example_filelistbox [FOLDER]\n");
        return 2;
    }
    // Stored before CreateForm because the form's FormCreate reads it. From /home/me, "../x"
    // becomes /home/x; without an argument it stays empty and the list keeps its own directory.
    if (argc == 2)
        TFilesForm::hostFolder = QFile::encodeName(
            QDir::cleanPath(QDir::current().absoluteFilePath(QFile::decodeName(argv[1]))));

    forms::Framework framework(argc, argv);
    Application->Initialize();
    Application->CreateForm(FilesForm);
    Application->Run();
    return 0;
}
