#pragma once

#include <memory>

class QApplication;

namespace forms {

// The framework's life in a program's entry: owns the QApplication and the global
// Application object. Its destructor frees the application object with its forms and their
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
    std::unique_ptr<QApplication> m_qt;
};

} // namespace forms
