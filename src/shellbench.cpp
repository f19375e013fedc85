// The bench's entry: start the framework, create the main form, run until it closes.
#include "Unit1.h"
#include <controls/LargeFolderMemory.h>
#include <forms/Framework.h>
#include <forms/TApplication.h>

int main(int argc, char** argv)
{
    // A process-wide choice, made before anything allocates: the memory of a big folder
    // goes back to the system when it is left.
    controls::keepLargeBlocksMapped();
    forms::Framework framework(argc, argv);
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
    return 0;
}
