/*
 * Holds the tables that describe a form class, and finds its fields and handlers by name without
 * regard to case.
 */
#include <forms/FormTable.h>

namespace forms {

FormTable::FormTable(const QString& className, const QString& layoutResource,
                     std::vector<FieldInfo> fields, std::vector<HandlerInfo> handlers)
    : m_className(className), m_layoutResource(layoutResource), m_fields(std::move(fields)),
      m_handlers(std::move(handlers))
{
}

// The first match wins. The pointer leads into this table's own list, so it must not be used after
// the table is gone; null means no such field.
const FieldInfo* FormTable::findField(const QString& name) const
{
    for (const FieldInfo& field : m_fields) {
        if (field.name.compare(name, Qt::CaseInsensitive) == 0)
            return &field;
    }
    return nullptr;
}

const HandlerInfo* FormTable::findHandler(const QString& name) const
{
    for (const HandlerInfo& handler : m_handlers) {
        if (handler.name.compare(name, Qt::CaseInsensitive) == 0)
            return &handler;
    }
    return nullptr;
}

} // namespace forms
