#pragma once

#include <forms/ClassRegistry.h>

#include <QString>
#include <any>
#include <functional>
#include <typeindex>
#include <vector>

namespace forms {

class ClassInfo;
class Component;

// A component field of a form class: the reader stores the component of the same name in
// it. Declaring the field registers its class, so the linker keeps it and no program needs
// to register classes by hand.
struct FieldInfo {
    QString name;
    const ClassInfo* classInfo;
    // False when the component does not fit the field's class.
    std::function<bool(Component& form, Component* component)> assign;
    std::function<bool(const Component& form)> isSet;
};

// A handler of a form class, found by name and bound to one form instance.
struct HandlerInfo {
    QString name;
    std::type_index signature;                     // typeid(void(Args...))
    std::function<std::any(Component& form)> bind; // gives std::function<void(Args...)>
};

template <class F, class C> FieldInfo field(const QString& name, C* F::*member)
{
    registerClass<C>();
    return {
        name, &C::classInfo(),
        [member](Component& form, Component* component) {
            C* typed = dynamic_cast<C*>(component);
            if (!typed)
                return false;
            static_cast<F&>(form).*member = typed;
            return true;
        },
        [member](const Component& form) { return static_cast<const F&>(form).*member != nullptr; }};
}

template <class F, class... Args>
HandlerInfo handler(const QString& name, void (F::*method)(Args...))
{
    return {name, std::type_index(typeid(void(Args...))), [method](Component& form) {
                F* self = &static_cast<F&>(form);
                return std::any(std::function<void(Args...)>(
                    [self, method](Args... args) { (self->*method)(args...); }));
            }};
}

// The one static table a form class declares: its class name as the layout names it, the
// Qt resource that holds its layout, its component fields and its handlers, by name.
//
//   static const forms::FormTable& formTable();   // in TForm1, defined as
//   static const forms::FormTable table("TForm1", ":/forms/Unit1.fm",
//       {forms::field("Splitter1", &TForm1::Splitter1), ...},
//       {forms::handler("FormCreate", &TForm1::FormCreate), ...});
class FormTable {
public:
    FormTable(const QString& className, const QString& layoutResource,
              std::vector<FieldInfo> fields, std::vector<HandlerInfo> handlers);

    QString className() const { return m_className; }
    QString layoutResource() const { return m_layoutResource; }
    const std::vector<FieldInfo>& fields() const { return m_fields; }
    const std::vector<HandlerInfo>& handlers() const { return m_handlers; }
    const FieldInfo* findField(const QString& name) const;
    const HandlerInfo* findHandler(const QString& name) const;

private:
    QString m_className;
    QString m_layoutResource;
    std::vector<FieldInfo> m_fields;
    std::vector<HandlerInfo> m_handlers;
};

} // namespace forms
