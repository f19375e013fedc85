#include <layout/LayoutReader.h>

#include <forms/ClassRegistry.h>
#include <forms/FormTable.h>
#include <forms/LayoutError.h>
#include <forms/TForm.h>
#include <layout/LayoutParser.h>

#include <QFile>

namespace forms {

LayoutReader::LayoutReader(TForm& form, const FormTable& table) : m_form(form), m_table(table)
{
}

void LayoutReader::readResource(const QString& resourcePath)
{
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly))
        throw LayoutError(resourcePath, 0,
                          QStringLiteral("cannot read the layout: %1").arg(file.errorString()));
    read(resourcePath, QString::fromUtf8(file.readAll()));
}

void LayoutReader::read(const QString& fileName, const QString& text)
{
    m_fileName = fileName;
    m_deferred.clear();
    m_created.clear();
    const LayoutNode root = LayoutParser::parse(fileName, text);
    if (root.className.compare(m_table.className(), Qt::CaseInsensitive) != 0)
        fail(root.line, QStringLiteral("the layout is of class %1, but the form is a %2")
                            .arg(root.className, m_table.className()));

    m_form.setLoading(true);
    // Another instance of the same form may already bear the name: this one gets the first
    // free name_1, name_2...
    LayoutNode named = root;
    if (Component* owner = m_form.Owner()) {
        for (int n = 1;
             owner->findComponent(named.name) && owner->findComponent(named.name) != &m_form; ++n)
            named.name = QStringLiteral("%1_%2").arg(root.name).arg(n);
    }
    readObject(named, &m_form, TForm::classInfo());

    for (const Deferred& deferred : m_deferred) {
        try {
            deferred.action();
        } catch (const LayoutError& error) {
            fail(deferred.line, QStringLiteral("%1: %2").arg(deferred.property, error.message()));
        }
    }
    for (const FieldInfo& field : m_table.fields()) {
        if (!field.isSet(m_form))
            fail(root.line, QStringLiteral("no component for the field '%1'").arg(field.name));
    }

    m_form.setLoading(false);
    for (Component* component : m_created)
        component->setLoading(false);
    for (Component* component : m_created)
        component->loaded();
    m_form.loaded();
}

void LayoutReader::readObject(const LayoutNode& node, Component* component, const ClassInfo& info)
{
    try {
        component->SetName(node.name);
    } catch (const LayoutError& error) {
        fail(node.line, error.message());
    }
    setProperties(node, component, info);
    createChildren(node, component);
}

void LayoutReader::createChildren(const LayoutNode& node, Component* parent)
{
    for (const LayoutNode& child : node.children) {
        const ClassInfo* info = ClassRegistry::instance().find(child.className);
        if (!info || !info->canCreate())
            fail(child.line,
                 QStringLiteral("unknown class '%1' of '%2'").arg(child.className, child.name));
        Component* component = info->create(&m_form);
        component->setLoading(true);
        m_created.push_back(component);
        if (const FieldInfo* field = m_table.findField(child.name)) {
            if (!field->assign(m_form, component))
                fail(child.line, QStringLiteral("'%1' is a %2, which does not fit its field "
                                                "of class %3")
                                     .arg(child.name, info->name(), field->classInfo->name()));
        }
        auto* control = dynamic_cast<Control*>(component);
        auto* container = dynamic_cast<Control*>(parent);
        if (control && container)
            control->setParent(container);
        readObject(child, component, *info);
    }
}

void LayoutReader::setProperties(const LayoutNode& node, Component* component,
                                 const ClassInfo& info)
{
    for (const LayoutProperty& property : node.properties) {
        const PropertyInfo* declared = info.findProperty(property.name);
        if (!declared)
            fail(property.line, QStringLiteral("unknown property '%1' of class %2")
                                    .arg(property.name, info.name()));
        m_line = property.line;
        m_property = property.name;
        try {
            declared->apply(*component, property.value, *this);
        } catch (const LayoutError& error) {
            fail(property.line, QStringLiteral("%1: %2").arg(property.name, error.message()));
        }
    }
}

Component& LayoutReader::form()
{
    return m_form;
}

const HandlerInfo* LayoutReader::findHandler(const QString& name) const
{
    return m_table.findHandler(name);
}

Component* LayoutReader::findComponent(const QString& name) const
{
    if (name.compare(m_form.Name(), Qt::CaseInsensitive) == 0)
        return &m_form;
    return m_form.findComponent(name);
}

void LayoutReader::defer(std::function<void()> action)
{
    m_deferred.push_back({std::move(action), m_line, m_property});
}

void LayoutReader::fail(int line, const QString& message) const
{
    throw LayoutError(m_fileName, line, message);
}

} // namespace forms
