#pragma once

#include <QString>
#include <vector>

namespace forms {

class ClassInfo;

// The base of everything a form holds: a Name, and an Owner that frees it. An owner frees
// what it owns in reverse order of creation, so a component may rely on everything created
// before it while it is destroyed. GUI thread only.
class Component {
public:
    explicit Component(Component* owner);
    virtual ~Component();

    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // The class of this object as the layout reader and the registry know it.
    static const ClassInfo& classInfo();

    QString Name() const { return m_name; }
    // Throws LayoutError when the name is not an identifier or another component of the
    // same owner already bears it.
    void SetName(const QString& name);

    Component* Owner() const { return m_owner; }
    const std::vector<Component*>& components() const { return m_components; }
    // Looks among the components this one owns; nullptr when none bears the name.
    Component* findComponent(const QString& name) const;

    // Set by the layout reader while the component's properties are being read.
    bool isLoading() const { return m_loading; }
    void setLoading(bool loading) { m_loading = loading; }

    // Runs once after the reader has set every property of the whole form and resolved its
    // references, before the form's OnCreate.
    virtual void loaded() {}

protected:
    // Frees the owned components, newest first. Safe to call more than once.
    void destroyComponents();
    virtual void nameChanged() {}

private:
    void insertComponent(Component* component);
    void removeComponent(Component* component);

    QString m_name;
    Component* m_owner = nullptr;
    std::vector<Component*> m_components; // in creation order
    bool m_loading = false;
};

} // namespace forms
