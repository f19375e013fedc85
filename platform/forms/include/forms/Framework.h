#pragma once

#include <memory>

class QApplication;

namespace forms {

// The framework's life in a program's entry: owns the QApplication and the global
// Application object. The program reads no command line: Qt is given the program's name
// alone, so Qt's own options (-platform, -style, -reverse, -qwindowgeometry...) change
// nothing. Its destructor frees the application object with its forms and their
// components; when start-up failed it then ends the process with the application's exit
// code. GUI thread only.
//
//   forms::Framework framework(argc, argv);
//   Application->Initialize();
//   Application->CreateForm(Form1);
//   Application->Run();
//   return 0;
class Framework {
public:
    Framework(int& argc, char** argv);
    ~Framework();
    Framework(const Framework&) = delete;
    Framework& operator=(const Framework&) = delete;

private:
    // What Qt is given for the command line; it must outlive the QApplication.
    int m_argc = 1;
    char* m_argv[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> m_qt;
};

} // namespace forms
