#include "TFileListBox.h"

#include "FolderListModel.h"
#include "ItemListView.h"

#include "ViewColors.h"

#include <ClassInfo.h>
#include <Namespace.h>
#include <Properties.h>
#include <ShellError.h>

#include <QDir>
#include <QFile>

TFileListBox::TFileListBox(forms::Component* owner)
    : forms::Control(owner, new controls::ItemListView),
      m_view(static_cast<controls::ItemListView*>(widget())),
      m_model(new controls::FolderListModel(m_view))
{
    m_model->setWatching(true);
    m_model->setSorted(true);
    m_view->setModel(m_model);
    m_view->setItemHeight(13);
    QObject::connect(m_model, &QAbstractItemModel::rowsInserted, m_view,
                     [this] { selectPending(); });
    QObject::connect(m_model, &QAbstractItemModel::layoutChanged, m_view,
                     [this] { selectPending(); });
    QObject::connect(m_model, &controls::FolderListModel::listingFailed, m_view,
                     [this](const QString& message) { m_view->setEmptyNote(message); });
    // A view's own colour, not the form's, unless the layout says otherwise.
    setColor(clWindow);
}

const forms::ClassInfo& TFileListBox::classInfo()
{
    static const forms::ClassInfo info(
        QStringLiteral("TFileListBox"), &forms::Control::classInfo(),
        forms::ClassInfo::factory<TFileListBox>(),
        {
            forms::stringProperty(QStringLiteral("Directory"), &TFileListBox::setDirectory),
            forms::stringProperty(QStringLiteral("Mask"), &TFileListBox::setMask),
            forms::intProperty(QStringLiteral("ItemHeight"), &TFileListBox::setItemHeight),
        });
    return info;
}

void TFileListBox::loaded()
{
    forms::Control::loaded();
    if (m_shown)
        return;
    // The process's current directory; when it lies on no drive, the first drive root that
    // can be entered; when there is none, nothing.
    auto& space = shell::Namespace::instance();
    const auto current = space.parsingNameOfHostPath(QFile::encodeName(QDir::currentPath()));
    QStringList candidates;
    if (current)
        candidates << *current;
    for (char16_t letter = u'C'; letter <= u'Z'; ++letter)
        candidates << QString(QChar(letter)) + QStringLiteral(":\\");
    QString firstError;
    for (const QString& candidate : std::as_const(candidates)) {
        // A drive that does not answer soon is passed over: start-up must not wait on it.
        const bool fallback = !current || candidate != candidates.first();
        try {
            applyFilePath(candidate, fallback ? std::chrono::milliseconds(500)
                                              : shell::Namespace::defaultEnterBound);
            return;
        } catch (const shell::ShellError& error) {
            // Not enterable now: the next candidate is tried.
            if (firstError.isEmpty() && candidate == candidates.first())
                firstError = error.message();
        }
    }
    // Nothing to show: the list says why instead.
    m_view->setEmptyNote(firstError.isEmpty() ? QStringLiteral("No drive can be entered.")
                                              : firstError);
}

void TFileListBox::setDirectory(const QString& directory)
{
    ApplyFilePath(directory);
}

void TFileListBox::setMask(const QString& mask)
{
    m_mask = mask;
    m_patterns.clear();
    for (const QString& part : mask.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString pattern = part.trimmed();
        if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*")) {
            m_patterns.clear();
            break;
        }
        m_patterns << QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                         QRegularExpression::CaseInsensitiveOption);
    }
    if (m_shown)
        show(m_idList);
}

int TFileListBox::itemHeight() const
{
    return m_view->itemHeight();
}

void TFileListBox::setItemHeight(int height)
{
    m_view->setItemHeight(height);
}

bool TFileListBox::passes(QStringView name) const
{
    if (m_patterns.isEmpty())
        return true;
    for (const auto& pattern : m_patterns) {
        if (pattern.match(name).hasMatch())
            return true;
    }
    return false;
}

void TFileListBox::ApplyFilePath(const QString& path)
{
    applyFilePath(path, shell::Namespace::defaultEnterBound);
}

void TFileListBox::applyFilePath(const QString& path, std::chrono::milliseconds bound)
{
    if (path.isEmpty() || (m_shown && path == m_directory))
        return;
    auto& space = shell::Namespace::instance();
    shell::ItemIdList directory;
    QString select;
    try {
        directory = space.enterDirectory(path, bound);
    } catch (const shell::ShellError& error) {
        // A file's path: its directory is shown and the file selected. For anything else,
        // or when that does not work out either, the caller gets the directory's own error
        // (a drive that did not answer is not asked again).
        const std::exception_ptr original = std::current_exception();
        const qsizetype slash = path.lastIndexOf(QLatin1Char('\\'));
        if (error.reason() != shell::ShellError::Reason::NotFolder || slash <= 0 ||
            slash == path.size() - 1)
            throw;
        QString parent = path.left(slash);
        if (parent.endsWith(QLatin1Char(':')))
            parent += QLatin1Char('\\');
        try {
            const shell::ItemIdList parentList = space.enterDirectory(parent, bound);
            const shell::ItemIdList file = space.parseDisplayName(path);
            if (space.attributes(file).testFlag(shell::Attribute::Folder) ||
                file.parent() != parentList)
                std::rethrow_exception(original);
            directory = parentList;
            select = space.displayName(file, shell::DisplayNameFlag::InFolder);
        } catch (const shell::ShellError&) {
            std::rethrow_exception(original);
        }
    }
    if (m_shown && directory == m_idList && select.isEmpty())
        return;
    m_directory = space.displayName(directory, shell::DisplayNameFlag::ForParsing);
    m_pendingSelection = select;
    if (!m_shown || directory != m_idList)
        show(directory);
    else
        selectPending();
}

void TFileListBox::show(const shell::ItemIdList& directory)
{
    m_idList = directory;
    m_shown = true;
    m_model->setFilter([this](const shell::ChildItem& item) {
        return !item.attributes().testFlag(shell::Attribute::Folder) &&
               !item.attributes().testFlag(shell::Attribute::Hidden) &&
               (item.type() == shell::FileType::Regular ||
                item.type() == shell::FileType::Symlink) &&
               passes(item.name());
    });
    m_view->setEmptyNote({});
    m_model->setFolder(shell::Namespace::instance().folder(directory));
}

void TFileListBox::selectPending()
{
    if (m_pendingSelection.isEmpty())
        return;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->item(row).name() == m_pendingSelection) {
            m_view->setCurrentIndex(m_model->index(row));
            m_pendingSelection.clear();
            return;
        }
    }
}

void TFileListBox::applyColor(const QColor& color)
{
    controls::setViewBackground(widget(), color);
}
