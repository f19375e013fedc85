#include "Framework.h"

#include "TApplication.h"

#include <QApplication>
#include <cstdlib>

namespace forms {

Framework::Framework(int& argc, char** argv)
{
    m_qt = std::make_unique<QApplication>(argc, argv);
    new TApplication(nullptr);
}

Framework::~Framework()
{
    const int exitCode = Application ? Application->exitCode() : 0;
    delete Application;
    m_qt.reset();
    if (exitCode != 0)
        std::exit(exitCode);
}

} // namespace forms
