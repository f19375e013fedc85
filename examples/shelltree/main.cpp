// The shell tree example: one form, the tree alone.
#include "TreeForm.h"

#include <forms/Framework.h>
#include <forms/TApplication.h>

int main(int argc, char** argv)
{
    forms::Framework framework(argc, argv);
    Application->Initialize();
    Application->CreateForm(TreeForm);
    Application->Run();
    return 0;
}
