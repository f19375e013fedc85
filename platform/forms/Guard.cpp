#include <forms/Guard.h>

#include <forms/TApplication.h>

#include <QDebug>

namespace forms {

void reportException(std::exception_ptr exception) noexcept
{
    if (Application) {
        Application->HandleException(exception);
        return;
    }
    // No application object (yet, or any more): the standard error is all that is left.
    try {
        qCritical().noquote() << TApplication::messageOf(exception);
    } catch (...) {
    }
}

void reportMessage(const QString& message) noexcept
{
    if (Application) {
        Application->report(message);
        return;
    }
    try {
        qCritical().noquote() << message;
    } catch (...) {
    }
}

} // namespace forms
