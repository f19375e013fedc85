/*
 * Pastes or drops files into a folder and keeps the user informed while shell::FileOperation does
 * the work. Data from the clipboard or a drag is read by sourcesOf; paste and the drop menu both
 * end in start, which resolves the folder to a host path and creates the object as a child of the
 * view. From then on signals drive it: questions open boxes whose answers go back to the
 * operation, and progress reports and a timer both feed showProgress. finish closes the dialog,
 * hands the new items to the caller's callback, reports what was left out and deletes the object.
 */
#include <views/PasteOperation.h>

#include <forms/Guard.h>
#include <forms/TApplication.h>
#include <shell/FileTransfer.h>
#include <shell/Namespace.h>
#include <shell/ShellError.h>

#include <QCheckBox>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>

namespace controls {

namespace {

QString shown(const QByteArray& hostPath)
{
    return QFile::decodeName(hostPath);
}

QString title()
{
    // The display name stands in while there is no Application object.
    return Application ? Application->Title() : QGuiApplication::applicationDisplayName();
}

// The path without the slashes it may end in; the root stays "/".
QByteArray withoutEndSlash(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

} // namespace

QList<QByteArray> PasteOperation::sourcesOf(const QMimeData* data, bool* cut)
{
    if (!data)
        return {};
    QHash<QString, QByteArray> formats;
    for (const QString& format :
         {shell::FileTransfer::uriListFormat, shell::FileTransfer::gnomeFormat,
          shell::FileTransfer::kdeCutFormat}) {
        // Only formats the data really offers go in, so that read can tell a missing format from
        // an empty one.
        if (data->hasFormat(format))
            formats.insert(format, data->data(format));
    }
    const auto transfer = shell::FileTransfer::read(formats);
    if (!transfer)
        return {};
    // Written only once the data has been read as a transfer, so a caller must set its flag
    // beforehand, as paste does with false.
    if (cut)
        *cut = transfer->operation == shell::FileTransfer::Operation::Cut;
    return transfer->paths;
}

bool PasteOperation::intoItself(const QList<QByteArray>& sources, const QByteArray& folder)
{
    const QByteArray place = withoutEndSlash(folder);
    for (const QByteArray& source : sources) {
        const QByteArray path = withoutEndSlash(source);
        // The slash added to the source keeps siblings apart: for the source "/a/b", the folder
        // "/a/b/c" is inside it, but "/a/bc" is not. The root already ends in a slash and gets no
        // second one.
        if (place == path || place.startsWith(path.endsWith('/') ? path : path + '/'))
            return true;
    }
    return false;
}

void PasteOperation::acceptFileDrag(QDropEvent* event, bool where)
{
    if (where && canPaste(event->mimeData())) {
        // Copy is set whatever the drag proposed, since the real choice is made later in the drop
        // menu. A source told Move might remove its originals itself.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

QList<QByteArray> PasteOperation::takeFileDrop(QDropEvent* event, bool where)
{
    // An empty list stands for both a place that takes no files and data that holds none; either
    // way the event is ignored and the caller has nothing to do.
    const QList<QByteArray> sources = where ? sourcesOf(event->mimeData()) : QList<QByteArray>();
    if (sources.isEmpty())
        event->ignore();
    else
        acceptFileDrag(event);
    return sources;
}

bool PasteOperation::canPaste(const QMimeData* data)
{
    return !sourcesOf(data).isEmpty();
}

void PasteOperation::paste(const QMimeData* data, const shell::ItemIdList& folder, QWidget* view,
                           Done done)
{
    bool cut = false;
    const QList<QByteArray> sources = sourcesOf(data, &cut);
    if (sources.isEmpty())
        throw shell::ShellError(QStringLiteral("Cannot paste: the clipboard holds no files"));
    start(cut ? shell::FileOperationKind::Move : shell::FileOperationKind::Copy, sources, folder,
          view, std::move(done));
    // A cut is pasted once: the items are no longer where the clipboard says.
    if (cut) {
        for (auto* operation : view->findChildren<PasteOperation*>(Qt::FindDirectChildrenOnly))
            operation->m_cutFromClipboard = true;
    }
}

void PasteOperation::start(shell::FileOperationKind kind, const QList<QByteArray>& sources,
                           const shell::ItemIdList& folder, QWidget* view, Done done)
{
    auto& space = shell::Namespace::instance();
    // A folder without a host path, such as a purely virtual one, cannot receive files. The throw
    // comes before anything is created, so a failed start leaves no object behind.
    const std::optional<QByteArray> destination = space.hostPath(folder);
    if (!destination)
        throw shell::ShellError(
            QStringLiteral("Cannot paste into \"%1\": it is not a folder on a disk")
                .arg(space.displayName(folder, shell::DisplayNameFlag::Normal)));
    shell::FileOperation::Request request{kind, sources, *destination, {}, space.hostPathNamer()};
    auto* operation = new PasteOperation(std::move(request), folder, view, std::move(done));
    // Started only after the constructor has connected the signals, so no question or progress
    // report is missed.
    operation->m_operation->start();
}

void PasteOperation::askForDrop(const QList<QByteArray>& sources, const shell::ItemIdList& folder,
                                QWidget* view, const QPoint& globalPos, Done done)
{
    auto* menu = new QMenu(view);
    menu->setObjectName(QStringLiteral("dropMenu"));
    menu->setAccessibleName(QStringLiteral("Drop menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<QWidget> target(view);
    for (const auto& [name, text, kind] :
         {std::tuple{"actionCopyHere", "&Copy Here", shell::FileOperationKind::Copy},
          std::tuple{"actionMoveHere", "&Move Here", shell::FileOperationKind::Move},
          std::tuple{"actionLinkHere", "&Link Here", shell::FileOperationKind::Link}}) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        action->setObjectName(QLatin1String(name));
        // popup returns at once and the choice comes later, so the sources, folder and callback
        // are captured by value. start can throw, and an exception must not pass through Qt's
        // signal delivery, hence guarded.
        QObject::connect(
            action, &QAction::triggered, menu, [sources, folder, target, done, kind = kind] {
                if (target)
                    forms::guarded([&] { start(kind, sources, folder, target, done); });
            });
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Cancel"))->setObjectName(QStringLiteral("actionCancel"));
    menu->popup(globalPos);
}

PasteOperation::PasteOperation(shell::FileOperation::Request request,
                               const shell::ItemIdList& folder, QWidget* view, Done done)
    : QObject(view), m_operation(new shell::FileOperation(std::move(request), this)),
      m_folder(folder), m_view(view), m_done(std::move(done))
{
    m_clock.start();
    connect(m_operation, &shell::FileOperation::conflictAsked, this,
            [this](const shell::FileConflict& conflict) {
                m_asking = true;
                askConflict(conflict);
            });
    connect(m_operation, &shell::FileOperation::errorAsked, this,
            [this](const shell::FileItemError& error) {
                m_asking = true;
                askError(error);
            });
    connect(m_operation, &shell::FileOperation::progressed, this,
            [this](const shell::FileOperationProgress& progress) {
                // The time of the last report is kept with it, as showProgress measures from it
                // how long the drive has been quiet.
                m_last = progress;
                m_lastMs = m_clock.elapsed();
                showProgress();
            });
    connect(m_operation, &shell::FileOperation::finished, this, &PasteOperation::finish);
    // The dialog comes after half a second whether or not the drives have said anything
    // (a hung one says nothing), and then tells how long they have been quiet.
    m_tick.setInterval(progressAfterMs);
    // The same interval serves for the first showing and for later refreshes, which keep the quiet
    // time counting up when no report comes.
    connect(&m_tick, &QTimer::timeout, this, &PasteOperation::showProgress);
    m_tick.start();
}

void PasteOperation::answered()
{
    // The time the question was open was the user's, not the drive's.
    m_asking = false;
    m_lastMs = m_clock.elapsed();
}

QMessageBox* PasteOperation::question(const QString& text, QMessageBox::Icon icon)
{
    auto* box = new QMessageBox(icon, title(), text, QMessageBox::NoButton, m_view);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // File names may contain markup characters; as plain text, a name like "<b>x" appears just as
    // it is.
    box->setTextFormat(Qt::PlainText);
    box->setAccessibleName(title());
    // This is the name Qt itself gives the label that holds the text. If it is not found, the box
    // still works, only without the two names set here.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setObjectName(QStringLiteral("MessageText"));
        label->setAccessibleName(text);
    }
    return box;
}

void PasteOperation::askConflict(const shell::FileConflict& conflict)
{
    const shell::FileOperation::Request& request = m_operation->request();
    const QString kind =
        conflict.existingIsFolder ? QStringLiteral("a folder") : QStringLiteral("a file");
    // All four values go into one arg call, which replaces them in a single pass: a folder whose
    // name contains "%3" is not filled in a second time. The item's name is what follows the last
    // slash, "/d/a.txt" giving "a.txt".
    const QString text =
        QStringLiteral("\"%1\" already holds %2 named \"%3\".\nReplace it (the old one goes to "
                       "the trash), skip this item, or keep both (the new one as \"%4\")?")
            .arg(request.nameOfPath ? request.nameOfPath(request.destination)
                                    : shown(request.destination),
                 kind, shown(conflict.existing.mid(conflict.existing.lastIndexOf('/') + 1)),
                 shown(conflict.keptBothName));
    QMessageBox* box = question(text, QMessageBox::Question);
    auto* forAll = new QCheckBox(QStringLiteral("Do this for &all conflicts"), box);
    forAll->setObjectName(QStringLiteral("ForAll"));
    box->setCheckBox(forAll);
    askWith(box,
            {{QStringLiteral("Replace"), int(shell::ConflictAnswer::Replace)},
             {QStringLiteral("Skip"), int(shell::ConflictAnswer::Skip)},
             {QStringLiteral("Keep Both"), int(shell::ConflictAnswer::KeepBoth)}},
            int(shell::ConflictAnswer::Skip), [this, forAll](int answer) {
                // The clock restarts before the operation gets its answer, so the time spent on
                // the question never counts as the drive's silence.
                answered();
                m_operation->answerConflict(shell::ConflictAnswer(answer), forAll->isChecked());
            });
}

void PasteOperation::askError(const shell::FileItemError& error)
{
    QMessageBox* box = question(error.message + QStringLiteral("\nSkip it and go on, or stop?"),
                                QMessageBox::Warning);
    askWith(box,
            {{QStringLiteral("Skip"), int(shell::ErrorAnswer::Skip)},
             {QStringLiteral("Stop"), int(shell::ErrorAnswer::Stop)}},
            int(shell::ErrorAnswer::Stop), [this](int answer) {
                answered();
                m_operation->answerError(shell::ErrorAnswer(answer));
            });
}

void PasteOperation::askWith(QMessageBox* box, const QList<std::pair<QString, int>>& answers,
                             int closed, const std::function<void(int)>& answer)
{
    // One answer per box: a button, or the box closed any other way (Escape).
    const auto once = [box, answer](int value) {
        // The mark lives on the box because each connection holds its own copy of this lambda. A
        // click that also leads to rejected thus gives one answer, the first.
        if (box->property("answered").toBool())
            return;
        box->setProperty("answered", true);
        answer(value);
    };
    for (const auto& [label, value] : answers) {
        QPushButton* button = box->addButton(label, QMessageBox::AcceptRole);
        button->setObjectName(QString(label).remove(u' '));
        connect(button, &QPushButton::clicked, this, [once, value = value] { once(value); });
    }
    connect(box, &QMessageBox::rejected, this, [once, closed] { once(closed); });
    box->setEscapeButton(box->buttons().at(1));
    box->open();
}

QString PasteOperation::progressText(const shell::FileOperationProgress& progress,
                                     qint64 quietSeconds)
{
    const QLocale locale;
    QString text = QStringLiteral("%1 of %2 items, %3 of %4")
                       .arg(progress.itemsDone)
                       .arg(progress.itemsTotal)
                       .arg(locale.formattedDataSize(progress.bytesDone),
                            locale.formattedDataSize(progress.bytesTotal));
    if (progress.counting)
        text += QStringLiteral(" (still counting)");
    // A rate measured before the drive went quiet is no longer the rate.
    if (quietSeconds > 0)
        return text +
               QStringLiteral("\nWaiting for the drive: no answer for %1 s").arg(quietSeconds);
    // Without a rate there is no estimate of the time left either, so the counts stand alone.
    if (progress.bytesPerSecond <= 0)
        return text;
    text += QStringLiteral("\n%1/s").arg(locale.formattedDataSize(qint64(progress.bytesPerSecond)));
    if (progress.secondsLeft < 0)
        return text;
    // Whole minutes past a minute, rounded up: "about 0 min" never shows while work is left.
    const qint64 seconds = progress.secondsLeft;
    // 61 s gives (61 + 59) / 60 = 2 min, and 60 s gives 1 min. 3541 s rounds up to 60 minutes and
    // so reads "1 h", not "60 min"; 3700 s gives 62 minutes, "1 h 2 min".
    const qint64 minutes = (seconds + 59) / 60;
    QString left;
    if (seconds < 60)
        left = QStringLiteral("%1 s").arg(seconds);
    else if (minutes < 60)
        left = QStringLiteral("%1 min").arg(minutes);
    else if (minutes % 60 == 0)
        left = QStringLiteral("%1 h").arg(minutes / 60);
    else
        left = QStringLiteral("%1 h %2 min").arg(minutes / 60).arg(minutes % 60);
    return text + QStringLiteral(", about %1 left").arg(left);
}

void PasteOperation::showProgress()
{
    const qint64 now = m_clock.elapsed();
    if (!m_progress) {
        // A progress report can call this before the timer does; a paste that ends within this
        // time shows no dialog at all.
        if (now < progressAfterMs)
            return;
        m_progress = new QProgressDialog(m_view);
        m_progress->setObjectName(QStringLiteral("PasteProgress"));
        m_progress->setWindowTitle(title());
        m_progress->setAttribute(Qt::WA_DeleteOnClose);
        // Left on, these would reset and hide the dialog as soon as the value reached its maximum,
        // though the operation may still be counting or working. finish closes it instead.
        m_progress->setAutoReset(false);
        m_progress->setAutoClose(false);
        // The wait has already been made above, so Qt's own delay would only add to it.
        m_progress->setMinimumDuration(0);
        m_progress->setRange(0, 1000);
        connect(m_progress, &QProgressDialog::canceled, m_operation, &shell::FileOperation::cancel);
        m_progress->show();
    }
    // While a question is open the drive is not being waited for. Otherwise a silence of 7400 ms,
    // once it reaches quietAfterMs, is passed on as 7 whole seconds; a shorter one is passed as 0,
    // which keeps the rate on show.
    const qint64 quiet = m_asking ? 0 : now - m_lastMs;
    m_progress->setLabelText(progressText(m_last, quiet >= quietAfterMs ? quiet / 1000 : 0));
    // Items measure the progress when there are no bytes to count, as with empty files: 3 of 4
    // items give 750 of 1000. With both totals at zero the bar stays at 0 and nothing is divided
    // by zero.
    const qint64 total = m_last.bytesTotal > 0 ? m_last.bytesTotal : m_last.itemsTotal;
    const qint64 done = m_last.bytesTotal > 0 ? m_last.bytesDone : m_last.itemsDone;
    m_progress->setValue(total > 0 ? int(done * 1000 / total) : 0);
}

void PasteOperation::finish(const shell::FileOperationSummary& summary)
{
    // Stopped first, as a later tick would build the progress dialog anew.
    m_tick.stop();
    if (m_progress)
        m_progress->close();
    // The clipboard is emptied only when every item went through. After a failure, a skip or a
    // stop it keeps its list, so that what stayed behind can be pasted again.
    if (m_cutFromClipboard && summary.failed.isEmpty() && summary.skipped.isEmpty() &&
        !summary.cancelled && !summary.stopped)
        QGuiApplication::clipboard()->clear();
    QList<shell::ItemIdList> made;
    // The operation reports host paths, while the views know items by id list, so each id is made
    // from the target folder and the last part of the path.
    for (const QByteArray& path : summary.made)
        made << m_folder.child(path.mid(path.lastIndexOf('/') + 1));
    // The callback may touch the view, so it is left out when the view is gone.
    if (m_view && m_done)
        m_done(made);
    if (!summary.failed.isEmpty() || !summary.skipped.isEmpty() || summary.cancelled ||
        summary.stopped) {
        // The box has the view as its parent, not this object, and so stays open after the
        // deletion below.
        QMessageBox* box =
            question(summary.message,
                     summary.failed.isEmpty() ? QMessageBox::Information : QMessageBox::Warning);
        box->addButton(QMessageBox::Ok)->setObjectName(QStringLiteral("OK"));
        box->open();
    }
    // This runs inside a signal of m_operation, a child of this object; deleting at once would
    // destroy the sender while it is still emitting.
    deleteLater();
}

} // namespace controls
