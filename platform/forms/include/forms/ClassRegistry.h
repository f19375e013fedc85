#pragma once

#include <QHash>
#include <QString>

namespace forms {

class ClassInfo;

// Creates components by class name for the layout reader. The framework's own classes are
// always known; a form's field declarations register the classes of its fields, and
// registerClass<C>() adds any other. GUI thread only.
class ClassRegistry {
public:
    static ClassRegistry& instance();

    void add(const ClassInfo& info);
    const ClassInfo* find(const QString& className) const;

private:
    ClassRegistry();
    QHash<QString, const ClassInfo*> m_classes;
};

template <class C> void registerClass()
{
    ClassRegistry::instance().add(C::classInfo());
}

} // namespace forms
