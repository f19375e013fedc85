/*
 * Starts the Qt application and then the application object, and takes them down in reverse order.
 */
#include <forms/Framework.h>

#include <forms/TApplication.h>

#include <QApplication>
#include <cstdlib>

namespace forms {

Framework::Framework(int& argc, char** argv)
{
    m_argv[0] = argc > 0 ? argv[0] : nullptr;
    m_argc = m_argv[0] ? 1 : 0;
    m_qt = std::make_unique<QApplication>(m_argc, m_argv);
    new TApplication(nullptr);
}

Framework::~Framework()
{
    // Read before the delete, because the code is still needed once the object is gone.
    const int exitCode = Application ? Application->exitCode() : 0;
    delete Application;
    m_qt.reset();
    if (exitCode != 0)
        std::exit(exitCode);
}

} // namespace forms
