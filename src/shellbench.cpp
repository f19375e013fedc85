// The bench's entry: start the framework, create the main form, run until it closes.
#include "Framework.h"
#include "TApplication.h"
#include "Unit1.h"

int main(int argc, char** argv)
{
    forms::Framework framework(argc, argv);
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
    return 0;
}
