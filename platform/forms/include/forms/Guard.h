#pragma once

#include <QString>

#include <exception>
#include <utility>

namespace forms {

// Hands an exception that reached the framework to the application object's report (a
// message box captioned with the application's title). Never throws. GUI thread only.
void reportException(std::exception_ptr exception) noexcept;
// The same report for a message that no exception carries (a notice found in the
// background). Never throws. GUI thread only.
void reportMessage(const QString& message) noexcept;

// The one place every call from Qt into a component event or a form's handler goes
// through: runs the callable, and reports whatever it throws, so that no exception ever
// crosses Qt's event loop. Returns false when the callable threw.
template <class Callable> bool guarded(Callable&& callable) noexcept
{
    try {
        std::forward<Callable>(callable)();
        return true;
    } catch (...) {
        reportException(std::current_exception());
        return false;
    }
}

} // namespace forms
