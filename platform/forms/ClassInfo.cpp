/*
 * Describes a component class at run time, with creation through its factory and property lookup
 * along its chain of parents.
 */
#include <forms/ClassInfo.h>

#include <forms/LayoutError.h>

namespace forms {

ClassInfo::ClassInfo(const QString& name, const ClassInfo* parent, Factory factory,
                     std::vector<PropertyInfo> properties)
    : m_name(name), m_parent(parent), m_factory(factory), m_properties(std::move(properties))
{
}

Component* ClassInfo::create(Component* owner) const
{
    // A class without a factory can still serve as a parent in lookups.
    if (!m_factory)
        throw LayoutError(QStringLiteral("class %1 cannot be created").arg(m_name));
    return m_factory(owner);
}

const PropertyInfo* ClassInfo::findProperty(const QString& name) const
{
    // Own properties are searched before inherited ones, so a redeclared name hides the parent's.
    for (const ClassInfo* info = this; info; info = info->m_parent) {
        for (const PropertyInfo& property : info->m_properties) {
            if (property.name.compare(name, Qt::CaseInsensitive) == 0)
                return &property;
        }
    }
    return nullptr;
}

} // namespace forms
