/*
 * A file list that follows a path which may be slow or impossible to enter. A path asked for
 * starts a check; its answer leads through entered() to show(), which gives the model its filter
 * and folder, or to a delayed error report. Two timers work beside the check: one puts up a
 * waiting note, the other holds back the failure so that a new path can cancel it. m_check is the
 * one check pending, and m_shown says whether m_idList is what the list displays.
 */
#include <controls/TFileListBox.h>

#include <models/FolderListModel.h>
#include <views/ItemListView.h>
#include <views/NamespaceNotices.h>

#include <views/ViewColors.h>

#include <forms/ClassInfo.h>
#include <forms/Guard.h>
#include <forms/Properties.h>
#include <shell/DirectoryCheck.h>
#include <shell/Folder.h>
#include <shell/Namespace.h>
#include <shell/ShellError.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <algorithm>

TFileListBox::TFileListBox(forms::Component* owner)
    : forms::Control(owner, new controls::ItemListView),
      m_view(static_cast<controls::ItemListView*>(widget())),
      m_model(new controls::FolderListModel(m_view))
{
    m_model->setWatching(true);
    m_model->setSorted(true);
    m_view->setModel(m_model);
    m_view->setItemHeight(13);
    m_failureReport.setSingleShot(true);
    m_failureReport.setInterval(failureReportAfter);
    QObject::connect(&m_failureReport, &QTimer::timeout, m_view,
                     [this] { forms::reportMessage(std::exchange(m_failure, {})); });
    m_pendingNote.setSingleShot(true);
    QObject::connect(&m_pendingNote, &QTimer::timeout, m_view, [this] { showPending(); });
    // A file to select may arrive in any batch of rows, so each insertion and layout change looks
    // for it again.
    QObject::connect(m_model, &QAbstractItemModel::rowsInserted, m_view,
                     [this] { selectPending(); });
    QObject::connect(m_model, &QAbstractItemModel::layoutChanged, m_view,
                     [this] { selectPending(); });
    QObject::connect(m_model, &controls::FolderListModel::listingFailed, m_view,
                     [this](const QString& message) { m_view->setEmptyNote(message); });
    QObject::connect(m_model, &controls::FolderListModel::watchUnavailable, m_view,
                     &controls::NamespaceNotices::watchUnavailable);
    QObject::connect(m_model, &controls::FolderListModel::delayChanged, m_view,
                     [this](const QString& message) { m_view->setEmptyNote(message); });
    // A view's own colour, not the form's, unless the layout says otherwise.
    SetColor(clWindow);
}

const forms::ClassInfo& TFileListBox::classInfo()
{
    static const forms::ClassInfo info(
        QStringLiteral("TFileListBox"), &forms::Control::classInfo(),
        forms::ClassInfo::factory<TFileListBox>(),
        {
            forms::stringProperty(QStringLiteral("Directory"), &TFileListBox::SetDirectory),
            forms::stringProperty(QStringLiteral("Mask"), &TFileListBox::SetMask),
            forms::intProperty(QStringLiteral("ItemHeight"), &TFileListBox::SetItemHeight),
        });
    return info;
}

void TFileListBox::loaded()
{
    forms::Control::loaded();
    controls::NamespaceNotices::follow();
    // A directory set earlier has already started a check or shown a folder; the start directory
    // must not replace it.
    if (m_shown || m_check)
        return;
    showStartDirectory();
}

void TFileListBox::showStartDirectory()
{
    auto& space = shell::Namespace::instance();
    const auto current = space.parsingNameOfHostPath(QFile::encodeName(QDir::currentPath()));
    QStringList candidates;
    if (current)
        candidates << *current;
    for (char16_t letter = u'C'; letter <= u'Z'; ++letter)
        candidates << QString(QChar(letter)) + QStringLiteral(":\\");
    const QDeadlineTimer deadline(startBound);
    QString firstError;
    for (const QString& candidate : std::as_const(candidates)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline.remainingTimeAsDuration());
        if (left.count() <= 0) {
            if (firstError.isEmpty())
                firstError = QStringLiteral("No drive answered in time.");
            break;
        }
        // The current directory may take startBound less fallbackReserve, which leaves time for
        // the drives; a drive gets fallbackBound. Neither may exceed what is left overall.
        const bool fallback = !current || candidate != candidates.first();
        try {
            waitToEnter(candidate,
                        std::min(fallback ? fallbackBound : startBound - fallbackReserve, left));
            return;
        } catch (const shell::ShellError& error) {
            // Not enterable now: the next candidate is tried.
            if (firstError.isEmpty() && candidate == candidates.first())
                firstError = error.message();
        }
    }
    m_view->setEmptyNote(firstError.isEmpty() ? QStringLiteral("No drive can be entered.")
                                              : firstError);
}

void TFileListBox::SetDirectory(const QString& directory)
{
    ApplyFilePath(directory);
}

void TFileListBox::SetMask(const QString& mask)
{
    m_mask = mask;
    m_patterns.clear();
    for (const QString& part : mask.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString pattern = part.trimmed();
        // One catch-all part makes the others pointless: "*.txt;*" ends with no patterns, which
        // passes() takes as every name, while "*.txt; *.h" keeps two.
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

int TFileListBox::ItemHeight() const
{
    return m_view->itemHeight();
}

void TFileListBox::SetItemHeight(int height)
{
    m_view->setItemHeight(height);
}

bool TFileListBox::passes(QAnyStringView name) const
{
    if (m_patterns.isEmpty())
        return true;
    // Converted once, before the loop, and kept alive while match() uses its view.
    const shell::Utf16Name units(name);
    for (const auto& pattern : m_patterns) {
        if (pattern.match(units.view()).hasMatch())
            return true;
    }
    return false;
}

void TFileListBox::ApplyFilePath(const QString& path)
{
    // Asking again for the path under check must not restart it and its clock.
    if (path.isEmpty() || (m_check && path == m_check->pathName()))
        return;
    // The user has moved on: what went wrong with the path asked for before is not shown.
    m_failureReport.stop();
    // m_directory is the parsing name, so another spelling of the shown folder still goes through
    // a check and is recognised by its id list in entered().
    if (m_shown && path == m_directory) {
        dropCheck();
        return;
    }
    // Made before the old check is dropped: if this throws, that one stays in force.
    std::unique_ptr<shell::DirectoryCheck> check =
        shell::Namespace::instance().checkDirectory(path);
    dropCheck();
    m_check = check.release();
    m_check->setParent(m_view);
    QObject::connect(m_check, &shell::DirectoryCheck::entered, m_view,
                     [this](const shell::ItemIdList& directory, const QString& file) {
                         dropCheck();
                         entered(directory, file);
                     });
    QObject::connect(m_check, &shell::DirectoryCheck::failed, m_view, [this](const QString& why) {
        dropCheck();
        if (!m_shown)
            m_view->setEmptyNote(why); // what was shown made way for the pending folder
        m_failure = why;
        m_failureReport.start();
    });
    // A drive slow to answer is no error: the list says so and waits.
    QObject::connect(m_check, &shell::DirectoryCheck::notAnswering, m_view, [this] {
        m_checkSlow = true;
        showPending();
    });
    m_pendingClock.start();
    m_pendingNote.start(pendingAfter);
}

void TFileListBox::showPending()
{
    if (!m_check)
        return;
    if (m_shown) {
        // The folder left is not shown as if it were the one asked for.
        m_model->setFolder({});
        // m_idList and m_directory keep the folder left, so with this false entered() shows even
        // that same folder again.
        m_shown = false;
    }
    // Whole seconds are passed on, and only once the check has reported that it is not answering:
    // 3400 ms then gives 3, before that 0.
    const auto waited = m_checkSlow ? std::chrono::seconds(m_pendingClock.elapsed() / 1000)
                                    : std::chrono::seconds();
    m_view->setEmptyNote(shell::Folder::readingMessage(m_check->pathName(), waited));
    // Runs again in a second to bring the count up to date, until dropCheck() stops the timer.
    m_pendingNote.start(std::chrono::seconds(1));
}

void TFileListBox::dropCheck()
{
    m_pendingNote.stop();
    m_checkSlow = false;
    if (!m_check)
        return;
    // This also runs from within the check's own signals, so the check cannot be deleted on the
    // spot; disconnecting keeps a late signal from acting for a path given up.
    m_check->disconnect(m_view);
    m_check->deleteLater();
    m_check = nullptr;
}

void TFileListBox::waitToEnter(const QString& path, std::chrono::milliseconds bound)
{
    entered(shell::Namespace::instance().waitToEnterDirectory(path, bound), {});
}

void TFileListBox::entered(const shell::ItemIdList& directory, const QString& file)
{
    if (m_shown && directory == m_idList && file.isEmpty())
        return;
    m_directory =
        shell::Namespace::instance().displayName(directory, shell::DisplayNameFlag::ForParsing);
    // Set before show(), so that rows added from there on can be matched; an empty name also
    // clears an earlier one still waiting.
    m_pendingSelection = file;
    // A folder already listed may bring no further rows, so the file is looked for right away.
    if (!m_shown || directory != m_idList)
        show(directory);
    else
        selectPending();
}

void TFileListBox::show(const shell::ItemIdList& directory)
{
    m_idList = directory;
    m_shown = true;
    // Set before the folder, so that its first items are filtered too. Folders, hidden items,
    // dangling links and special files are left out; the mask is tested only on what remains.
    m_model->setFilter([this](const shell::ChildItem& item) {
        return !item.attributes().testFlag(shell::Attribute::Folder) &&
               !item.attributes().testFlag(shell::Attribute::Hidden) &&
               !item.attributes().testFlag(shell::Attribute::Dangling) &&
               (item.type() == shell::FileType::Regular ||
                item.type() == shell::FileType::Symlink) &&
               passes(item.name());
    });
    m_model->setFolder(shell::Namespace::instance().folder(directory));
    // An error goes before a delay; with neither, the empty text takes down a note left from
    // earlier.
    m_view->setEmptyNote(m_model->errorMessage().isEmpty() ? m_model->delayMessage()
                                                           : m_model->errorMessage());
}

void TFileListBox::selectPending()
{
    if (m_pendingSelection.isEmpty())
        return;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->item(row).name() == m_pendingSelection) {
            m_view->setCurrentIndex(m_model->index(row));
            // Cleared once found, so that later rows do not pull the selection back; a name not
            // found yet waits for the next batch.
            m_pendingSelection.clear();
            return;
        }
    }
}

void TFileListBox::applyColor(const QColor& color)
{
    controls::setViewBackground(widget(), color);
}
