// The tree and details example: a tree linked to a details view.
#include "ExplorerForm.h"

#include <controls/LargeFolderMemory.h>
#include <forms/Framework.h>
#include <forms/TApplication.h>

int main(int argc, char** argv)
{
    controls::keepLargeBlocksMapped();
    forms::Framework framework(argc, argv);
    Application->Initialize();
    Application->CreateForm(ExplorerForm);
    Application->Run();
    return 0;
}
