#include <views/RenameDelegate.h>

#include <shell/ShellTypes.h>

#include <QAbstractItemView>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>

namespace controls {

namespace {
// Set on an editor once it has its text: the view hands it the item's data again when the
// item changes (an icon loading), which must not undo what the user typed.
constexpr char preparedProperty[] = "shellbenchRenamePrepared";
// The length to select, until the editor shows: the view selects the whole text after
// setEditorData, before it shows the editor.
constexpr char stemProperty[] = "shellbenchRenameStem";
} // namespace

RenameDelegate::RenameDelegate(QObject* parent, int attributesRole)
    : QStyledItemDelegate(parent), m_attributesRole(attributesRole)
{
}

qsizetype RenameDelegate::stemLength(const QString& name, bool folder)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return folder || dot <= 0 ? name.size() : dot;
}

void RenameDelegate::renameAgain(QAbstractItemView* view, const QModelIndex& index,
                                 const QString& text)
{
    // From the event loop: the refused editor is still being closed when the shell answers.
    QTimer::singleShot(0, view, [view, target = QPersistentModelIndex(index), text] {
        if (!target.isValid())
            return;
        auto* delegate = dynamic_cast<RenameDelegate*>(view->itemDelegateForIndex(target));
        if (delegate)
            delegate->setNextText(text);
        view->setCurrentIndex(target);
        view->edit(target);
        if (delegate)
            delegate->m_nextText.reset(); // not taken: no editor opened
    });
}

QWidget* RenameDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setFrame(true);
    return editor;
}

void RenameDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    if (line->property(preparedProperty).toBool())
        return;
    line->setProperty(preparedProperty, true);
    const QString text =
        m_nextText ? *std::exchange(m_nextText, std::nullopt) : index.data(Qt::EditRole).toString();
    const bool folder = shell::Attributes::fromInt(index.data(m_attributesRole).toUInt())
                            .testFlag(shell::Attribute::Folder);
    line->setText(text);
    line->setProperty(stemProperty, int(stemLength(text, folder)));
}

bool RenameDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::FocusIn) {
        auto* line = qobject_cast<QLineEdit*>(object);
        const QVariant stem = line ? line->property(stemProperty) : QVariant();
        if (stem.isValid()) {
            line->setProperty(stemProperty, QVariant());
            line->setSelection(0, stem.toInt());
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace controls
