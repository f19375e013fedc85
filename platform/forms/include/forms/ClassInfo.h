#pragma once

#include <forms/LayoutValue.h>

#include <QString>
#include <functional>
#include <vector>

namespace forms {

class Component;
struct HandlerInfo;

// What a property needs of the reader while it is set: the form's handlers, and a second
// pass for references to components that may not exist yet.
class PropertyContext {
public:
    virtual ~PropertyContext() = default;
    virtual Component& form() = 0;
    virtual const HandlerInfo* findHandler(const QString& name) const = 0;
    // A component of the form by name (the form itself included); nullptr when none.
    virtual Component* findComponent(const QString& name) const = 0;
    // Runs the action after every component of the form has been created; a LayoutError it
    // throws is placed on the property's line.
    virtual void defer(std::function<void()> action) = 0;
};

// One property a class declares for the layout reader. apply throws LayoutError (without a
// place; the reader adds file and line) when the value does not fit.
struct PropertyInfo {
    QString name; // may be dotted: Font.Height
    std::function<void(Component&, const LayoutValue&, PropertyContext&)> apply;
};

// A component class as the registry and the reader know it: its name, its base, how to
// create one, and the properties it declares (its base's are inherited). Immutable.
class ClassInfo {
public:
    using Factory = Component* (*)(Component* owner);

    ClassInfo(const QString& name, const ClassInfo* parent, Factory factory,
              std::vector<PropertyInfo> properties);

    template <class C> static Factory factory()
    {
        return [](Component* owner) -> Component* { return new C(owner); };
    }

    QString name() const { return m_name; }
    const ClassInfo* parent() const { return m_parent; }
    bool canCreate() const { return m_factory != nullptr; }
    Component* create(Component* owner) const; // throws LayoutError for an abstract class
    const PropertyInfo* findProperty(const QString& name) const;

private:
    QString m_name;
    const ClassInfo* m_parent;
    Factory m_factory;
    std::vector<PropertyInfo> m_properties;
};

} // namespace forms
