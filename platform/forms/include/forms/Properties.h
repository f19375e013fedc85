/*
 * Each helper builds a PropertyInfo whose lambda keeps a member pointer of class C. When a layout
 * value is applied, the lambda converts and checks it first, then casts the component to C and
 * calls the setter or assigns the event, so a value that does not fit leaves the component
 * untouched. Plain values take effect at once, references wait in the PropertyContext, and events
 * are bound to a handler found through that context. The errors raised here carry only a message,
 * without file or line.
 */
#pragma once

// Typed property declarations for a component class's ClassInfo. Each helper takes the
// class's setter (or event member) and turns a layout value into a call of it, throwing
// LayoutError with what was expected when the value does not fit.

#include <forms/ClassInfo.h>
#include <forms/Event.h>
#include <forms/FormTable.h>
#include <forms/LayoutError.h>
#include <forms/Set.h>

#include <QStringList>
#include <any>
#include <typeindex>
#include <utility>
#include <vector>

namespace forms {

template <class E> using EnumTable = std::vector<std::pair<QString, E>>;

// Compares without regard to case, so ALLEFT finds alLeft, and the first match wins if a name is
// listed twice. The error lists the table's names in table order.
template <class E> E enumValue(const EnumTable<E>& table, const QString& identifier)
{
    for (const auto& [name, value] : table) {
        if (name.compare(identifier, Qt::CaseInsensitive) == 0)
            return value;
    }
    QStringList names;
    for (const auto& entry : table)
        names << entry.first;
    throw LayoutError(QStringLiteral("unknown value '%1' (expected one of %2)")
                          .arg(identifier, names.join(QStringLiteral(", "))));
}

template <class C> PropertyInfo intProperty(const QString& name, void (C::*setter)(int))
{
    // The cast to C is unchecked, here and in the other helpers: the property must be applied only
    // to a component that is a C or derives from it.
    return {name, [setter](Component& c, const LayoutValue& v, PropertyContext&) {
                const qint64 n = v.toInteger();
                // The check runs on the 64-bit value before it is narrowed: 2147483647 passes,
                // while 2147483648 throws instead of wrapping to a negative int.
                if (n < INT_MIN || n > INT_MAX)
                    throw LayoutError(QStringLiteral("integer %1 is out of range").arg(n));
                (static_cast<C&>(c).*setter)(int(n));
            }};
}

template <class C> PropertyInfo boolProperty(const QString& name, void (C::*setter)(bool))
{
    return {name, [setter](Component& c, const LayoutValue& v, PropertyContext&) {
                (static_cast<C&>(c).*setter)(v.toBoolean());
            }};
}

template <class C>
PropertyInfo stringProperty(const QString& name, void (C::*setter)(const QString&))
{
    return {name, [setter](Component& c, const LayoutValue& v, PropertyContext&) {
                (static_cast<C&>(c).*setter)(v.toString());
            }};
}

template <class C, class E>
PropertyInfo enumProperty(const QString& name, void (C::*setter)(E), EnumTable<E> table)
{
    // The lambda holds its own copy of the table, so the caller's may go away.
    return {name, [setter, table](Component& c, const LayoutValue& v, PropertyContext&) {
                (static_cast<C&>(c).*setter)(enumValue(table, v.toIdentifier()));
            }};
}

template <class C, class E>
PropertyInfo setProperty(const QString& name, void (C::*setter)(Set<E>), EnumTable<E> table)
{
    return {name, [setter, table](Component& c, const LayoutValue& v, PropertyContext&) {
                // The setter runs once, after the whole list is converted: an unknown item throws
                // before anything changes, a repeated item sets the same bit again, and [] passes
                // an empty set.
                Set<E> set;
                for (const QString& item : v.toSet())
                    set.insert(enumValue(table, item));
                (static_cast<C&>(c).*setter)(set);
            }};
}

// A reference to another component of the form, by name, resolved after all are created.
template <class C, class T>
PropertyInfo referenceProperty(const QString& name, void (C::*setter)(T*))
{
    return {name, [setter](Component& c, const LayoutValue& v, PropertyContext& context) {
                const QString target = v.toIdentifier();
                // The name is copied, but the component and the context are captured by reference,
                // so both must still be alive when the deferred call runs.
                context.defer([setter, &c, target, &context] {
                    Component* found = context.findComponent(target);
                    if (!found)
                        throw LayoutError(QStringLiteral("unknown component '%1'").arg(target));
                    // Finding the name is not enough: the component may be of any class, and one
                    // that is not a T is reported by T's class name.
                    T* typed = dynamic_cast<T*>(found);
                    if (!typed)
                        throw LayoutError(QStringLiteral("component '%1' is not a %2")
                                              .arg(target, T::classInfo().name()));
                    (static_cast<C&>(c).*setter)(typed);
                });
            }};
}

// An event bound by name to a handler of the form's table with the same signature.
template <class C, class... Args>
PropertyInfo eventProperty(const QString& name, Event<Args...> C::*member)
{
    return {name, [member, name](Component& c, const LayoutValue& v, PropertyContext& context) {
                const QString handlerName = v.toIdentifier();
                const HandlerInfo* handler = context.findHandler(handlerName);
                if (!handler)
                    throw LayoutError(QStringLiteral("unknown handler '%1'").arg(handlerName));
                using Function = typename Event<Args...>::Handler;
                // Compared before the cast below, because any_cast on another function type would
                // throw std::bad_any_cast, which names neither the handler nor the event.
                if (handler->signature != std::type_index(typeid(void(Args...))))
                    throw LayoutError(QStringLiteral("handler '%1' does not have the "
                                                     "signature of %2")
                                          .arg(handlerName, name));
                // The handler is bound to the form being read, so two instances of a form class
                // each call their own methods. The assignment replaces a handler set earlier.
                static_cast<C&>(c).*member = std::any_cast<Function>(handler->bind(context.form()));
            }};
}

} // namespace forms
