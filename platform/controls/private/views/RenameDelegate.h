#pragma once

#include <QStyledItemDelegate>
#include <optional>

class QAbstractItemView;

namespace controls {

// The in-place rename editor of the shell views: framed, so it stands out from the items, and
// holding the name with its stem selected (a file's name without its extension; the whole
// name of a folder and of a name that starts with a dot), so that typing keeps the
// extension. A name the shell refused comes back in the next editor. GUI thread only.
class RenameDelegate : public QStyledItemDelegate {
public:
    // attributesRole: the model's role that gives an item's shell::Attributes.
    RenameDelegate(QObject* parent, int attributesRole);

    // The next editor opened holds this text instead of the item's name.
    void setNextText(const QString& text) { m_nextText = text; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;

    // Opens the view's editor on the item again, from the event loop, holding `text` (what the
    // user typed for a name the shell refused).
    static void renameAgain(QAbstractItemView* view, const QModelIndex& index, const QString& text);

    bool eventFilter(QObject* object, QEvent* event) override;

    // The length of the part of a name that a rename selects.
    static qsizetype stemLength(const QString& name, bool folder);

private:
    int m_attributesRole;
    mutable std::optional<QString> m_nextText; // taken by the next editor
};

} // namespace controls
