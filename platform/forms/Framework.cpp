#include "Framework.h"

#include "TApplication.h"

#include <QApplication>
#include <cstdlib>
#include <malloc.h>

namespace forms {
namespace {

// Blocks of 128 KiB and more (a big folder's lists of items) are mapped on their own, so
// that growing one moves no data and freeing one gives its memory back to the system at
// once. glibc's default raises this threshold each time such a block is freed, after which
// big lists come from the heap and what they leave behind stays with the process.
void keepLargeBlocksMapped()
{
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

} // namespace

Framework::Framework(int& argc, char** argv)
{
    keepLargeBlocksMapped();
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
