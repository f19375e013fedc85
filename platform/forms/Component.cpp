/*
 * Implements ownership and naming: a component enters its owner's list when built and leaves it
 * when destroyed, and an owner deletes what it still owns. A name must be an identifier and
 * unique, ignoring case, among the components of one owner.
 */
#include <forms/Component.h>

#include <forms/ClassInfo.h>
#include <forms/LayoutError.h>
#include <forms/Properties.h>

#include <QRegularExpression>
#include <algorithm>

namespace forms {

Component::Component(Component* owner) : m_owner(owner)
{
    if (m_owner)
        m_owner->insertComponent(this);
}

Component::~Component()
{
    // Owned components go first, while the list they remove themselves from still exists.
    destroyComponents();
    if (m_owner)
        m_owner->removeComponent(this);
}

const ClassInfo& Component::classInfo()
{
    static const ClassInfo info(QStringLiteral("TComponent"), nullptr, nullptr,
                                {stringProperty(QStringLiteral("Name"), &Component::SetName)});
    return info;
}

void Component::SetName(const QString& name)
{
    if (name == m_name)
        return;
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!name.isEmpty() && !identifier.match(name).hasMatch())
        throw LayoutError(QStringLiteral("'%1' is not a valid component name").arg(name));
    if (!name.isEmpty() && m_owner) {
        const Component* other = m_owner->findComponent(name);
        // Excluding this component lets it change just the case of its own name, such as "panel1"
        // to "Panel1".
        if (other && other != this)
            throw LayoutError(QStringLiteral("a component named '%1' already exists").arg(name));
    }
    m_name = name;
    nameChanged();
}

Component* Component::findComponent(const QString& name) const
{
    // Any number of components may be unnamed, so the empty name identifies none of them.
    if (name.isEmpty())
        return nullptr;
    for (Component* component : m_components) {
        if (component->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return component;
    }
    return nullptr;
}

// Deletes the newest first, the reverse of the order of insertion.
void Component::destroyComponents()
{
    // Each component removes itself from m_components as it goes.
    while (!m_components.empty())
        delete m_components.back();
}

void Component::insertComponent(Component* component)
{
    m_components.push_back(component);
}

void Component::removeComponent(Component* component)
{
    m_components.erase(std::remove(m_components.begin(), m_components.end(), component),
                       m_components.end());
}

} // namespace forms
