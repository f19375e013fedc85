#pragma once

#include <forms/ClassInfo.h>
#include <layout/LayoutNode.h>

#include <QString>
#include <vector>

class TForm;

namespace forms {

class FormTable;

// Builds a form from a layout description: creates each object's component by class name
// (owned by the form, parented to the enclosing control), sets its properties, stores it in
// the form's field of the same name, binds events to the table's handlers, then resolves
// references and runs every component's loaded(). Any fault throws LayoutError naming the
// file, the line and the name at fault. GUI thread only.
class LayoutReader : private PropertyContext {
public:
    LayoutReader(TForm& form, const FormTable& table);

    void read(const QString& fileName, const QString& text);
    void readResource(const QString& resourcePath);

private:
    Component& form() override;
    const HandlerInfo* findHandler(const QString& name) const override;
    Component* findComponent(const QString& name) const override;
    void defer(std::function<void()> action) override;

    void readObject(const LayoutNode& node, Component* component, const ClassInfo& info);
    void createChildren(const LayoutNode& node, Component* parent);
    void setProperties(const LayoutNode& node, Component* component, const ClassInfo& info);
    [[noreturn]] void fail(int line, const QString& message) const;

    struct Deferred {
        std::function<void()> action;
        int line;
        QString property;
    };

    TForm& m_form;
    const FormTable& m_table;
    QString m_fileName;
    int m_line = 0;     // of the property being set
    QString m_property; // the property being set
    std::vector<Deferred> m_deferred;
    std::vector<Component*> m_created; // creation order
};

} // namespace forms
