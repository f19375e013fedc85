/*
 * Keeps one process-wide table from lower-cased class name to class description, so lookups ignore
 * case.
 */
#include <forms/ClassRegistry.h>

#include <forms/ClassInfo.h>
#include <forms/TForm.h>
#include <forms/TPanel.h>
#include <forms/TSplitter.h>

namespace forms {

ClassRegistry::ClassRegistry()
{
    add(TPanel::classInfo());
    add(TSplitter::classInfo());
    add(TForm::classInfo());
}

ClassRegistry& ClassRegistry::instance()
{
    static ClassRegistry registry;
    return registry;
}

void ClassRegistry::add(const ClassInfo& info)
{
    // Only the address is stored, so info must outlive the registry.
    m_classes.insert(info.name().toLower(), &info);
}

const ClassInfo* ClassRegistry::find(const QString& className) const
{
    return m_classes.value(className.toLower(), nullptr);
}

} // namespace forms
