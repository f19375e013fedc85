#pragma once

#include <shell/FileOperation.h>
#include <shell/ItemIdList.h>

#include <QElapsedTimer>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <functional>

class QDropEvent;
class QMimeData;
class QProgressDialog;
class QWidget;

namespace controls {

// One paste or drop into a folder, carried out by shell::FileOperation on its own thread,
// with its questions asked of the user: a taken name (Replace, Skip, Keep Both; for this
// one or all), a failed item (Skip, Stop; the box names the item and why), progress once it
// has run half a second, also while the drives say nothing (items, bytes, rate, time left,
// or how long the drive has been quiet; Cancel), and a summary when anything
// was skipped, failed or cancelled. The boxes are the framework's kind (object names:
// "MessageText", the buttons by their answers) and never nest an event loop. The operation
// lives as a child of the view it was started from and goes when it has finished. GUI
// thread only.
class PasteOperation : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const QList<shell::ItemIdList>& made)>;
    static constexpr int progressAfterMs = 500;
    // The progress says the drive has not answered once it has been quiet this long.
    static constexpr int quietAfterMs = 2000;

    // Whether data holds files in a format this can paste.
    static bool canPaste(const QMimeData* data);
    // Pastes what data holds into the folder: a cut is moved, anything else copied. Throws
    // shell::ShellError for what is known at once (no files, a folder not on a disk).
    static void paste(const QMimeData* data, const shell::ItemIdList& folder, QWidget* view,
                      Done done);
    // Copies, moves or links host paths into the folder (a drop), as paste does.
    static void start(shell::FileOperationKind kind, const QList<QByteArray>& sources,
                      const shell::ItemIdList& folder, QWidget* view, Done done);
    // A drop: asks Copy Here, Move Here, Link Here or Cancel in a menu at globalPos, then
    // starts the chosen operation into the folder.
    static void askForDrop(const QList<QByteArray>& sources, const shell::ItemIdList& folder,
                           QWidget* view, const QPoint& globalPos, Done done);
    // A view's answer to a drag of files over a place that takes them (where: whether it
    // does): accepted as a copy, so that the source never removes them itself; otherwise
    // refused.
    static void acceptFileDrag(QDropEvent* event, bool where = true);
    // The files of a drop, the drop accepted as above; empty (and ignored) when it holds
    // none or where is false.
    static QList<QByteArray> takeFileDrop(QDropEvent* event, bool where = true);
    // What the progress dialog says: items and bytes done of all, then the rate and the
    // time left once they are known, or (quietSeconds > 0) how long the drive has not
    // answered.
    static QString progressText(const shell::FileOperationProgress& progress,
                                qint64 quietSeconds = 0);
    // The host paths a drop's or the clipboard's data names, and whether they were cut.
    static QList<QByteArray> sourcesOf(const QMimeData* data, bool* cut = nullptr);
    // Whether the host folder is one of the sources or lies within one, by the paths alone
    // (a drag's every move asks, and the host is not asked on the GUI thread; the operation
    // itself also refuses what a link hides from the paths).
    static bool intoItself(const QList<QByteArray>& sources, const QByteArray& folder);

private:
    PasteOperation(shell::FileOperation::Request request, const shell::ItemIdList& folder,
                   QWidget* view, Done done);
    void askConflict(const shell::FileConflict& conflict);
    void askError(const shell::FileItemError& error);
    // Opens the dialog once the operation has run progressAfterMs, then says what m_last
    // says (or that the drive is quiet).
    void showProgress();
    void answered();
    void finish(const shell::FileOperationSummary& summary);
    QMessageBox* question(const QString& text, QMessageBox::Icon icon);
    // Gives the box a button per answer (named by its label without spaces) and opens it;
    // closed: the answer when it is closed without one.
    void askWith(QMessageBox* box, const QList<std::pair<QString, int>>& answers, int closed,
                 const std::function<void(int)>& answer);

    shell::FileOperation* m_operation;
    shell::ItemIdList m_folder;
    QPointer<QWidget> m_view;
    Done m_done;
    QPointer<QProgressDialog> m_progress;
    QElapsedTimer m_clock;
    QTimer m_tick;
    shell::FileOperationProgress m_last; // told last
    qint64 m_lastMs = 0;                 // when, on m_clock
    bool m_asking = false;               // a question waits for the user
    bool m_cutFromClipboard = false;
};

} // namespace controls
