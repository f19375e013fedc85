#pragma once

#include <forms/Guard.h>

#include <functional>

namespace forms {

class Component;

// An event property: at most one handler, bound by the layout reader or by code. Raising it
// goes through the guard, so a handler's exception is reported and never reaches Qt.
// GUI thread only.
template <class... Args> class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event& operator=(Handler handler)
    {
        m_handler = std::move(handler);
        return *this;
    }
    explicit operator bool() const { return static_cast<bool>(m_handler); }
    const Handler& handler() const { return m_handler; }

    // Raises the event from a call that came from Qt: exceptions are reported.
    void operator()(Args... args) const
    {
        if (m_handler)
            guarded([&] { m_handler(args...); });
    }

    // Raises the event and lets an exception run out to the caller, for a caller that has
    // its own report (the creation of a form).
    void callUnguarded(Args... args) const
    {
        if (m_handler)
            m_handler(args...);
    }

private:
    Handler m_handler;
};

using NotifyEvent = Event<Component*>;

} // namespace forms
