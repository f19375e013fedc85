#pragma once

#include <forms/Control.h>

#include <shell/ItemIdList.h>

#include <QPointer>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>
#include <chrono>

namespace shell {
class DirectoryCheck;
}

namespace controls {
class FolderListModel;
class ItemListView;
} // namespace controls

// A list box of the files of one directory: ordinary files that match the mask (hidden
// files, directories, devices and dangling links are not listed), in name order, without glyphs. It
// fills asynchronously and refreshes itself when the directory's files change. GUI thread only.
class TFileListBox : public forms::Control {
public:
    explicit TFileListBox(forms::Component* owner);
    static const forms::ClassInfo& classInfo();

    // The path name of the directory shown last ("C:\a"), or empty when none could be chosen;
    // while a directory asked for is pending, the one shown before it.
    QString Directory() const { return m_directory; }
    // Enters the directory as ApplyFilePath does, and throws shell::ShellError likewise.
    void SetDirectory(const QString& directory);
    QString Mask() const { return m_mask; }
    // Semicolon-separated wildcards; "*.*" (the default) matches every file, names without a
    // dot included.
    void SetMask(const QString& mask);
    int ItemHeight() const;
    void SetItemHeight(int height);

    // Makes the list show the directory the path names. An empty path does nothing; the
    // directory already shown leaves the list as it is; a file's path shows its directory and
    // selects the file. Never waits on the host: what the namespace can tell at once (the
    // path names nothing, no medium) throws shell::ShellError; the list stays as it is until
    // the drive has answered, and a failure known then (not found, access denied) goes to the
    // application's report failureReportAfter later, unless another path was asked for
    // meanwhile. A drive that has not answered after pendingAfter is no error: the list
    // lets the folder it showed go and says in its empty area that it is reading the one
    // asked for, and once a call has waited past the bound, that the drive is slow to
    // answer and for how long; the folder is shown when it answers, with no box, unless
    // another path was asked for since.
    void ApplyFilePath(const QString& path);

    controls::FolderListModel* model() const { return m_model; }
    controls::ItemListView* view() const { return m_view; }

    // Shows the start directory (showStartDirectory) once the layout is read.
    void loaded() override;

    // What start-up waits for the start directory in all, and at most for one drive root
    // when the current directory is not shown.
    static constexpr std::chrono::milliseconds startBound{3000};
    static constexpr std::chrono::milliseconds fallbackBound{500};
    // The part of startBound the current directory never takes: a drive that does not
    // answer there still leaves time for the drive roots.
    static constexpr std::chrono::milliseconds fallbackReserve{1000};
    // A directory that cannot be entered is reported once the user has rested this long on
    // it: a key that moves on meanwhile (down a tree, past a folder that is locked) goes
    // where it was pressed, not to a message box about a folder already left.
    static constexpr std::chrono::milliseconds failureReportAfter{400};
    // A directory asked for that has not been entered after this shows as being read.
    static constexpr std::chrono::milliseconds pendingAfter{500};

protected:
    void applyColor(const QColor& color) override;

private:
    // Where the list starts: the process's current directory; when it lies on no drive or
    // cannot be entered, the first drive root that can be; when there is none, nothing, and
    // the list says why. Waits at most startBound in all, the current directory at most
    // startBound - fallbackReserve of it, a drive root at most fallbackBound, so that drives
    // that do not answer are passed over.
    void showStartDirectory();
    // Start-up only, before the event loop runs: enters a directory, waiting up to bound;
    // throws shell::ShellError when it cannot.
    void waitToEnter(const QString& path, std::chrono::milliseconds bound);
    void entered(const shell::ItemIdList& directory, const QString& file);
    void dropCheck();
    // Says in the empty area that the directory asked for is being read.
    void showPending();
    void show(const shell::ItemIdList& directory);
    void selectPending();
    bool passes(QAnyStringView name) const;

    controls::ItemListView* m_view;
    controls::FolderListModel* m_model;
    QString m_directory;
    shell::ItemIdList m_idList;
    bool m_shown = false;
    QString m_mask = QStringLiteral("*.*");
    QList<QRegularExpression> m_patterns; // empty: every name
    QString m_pendingSelection;           // the file to select once the listing holds it
    // The check of the directory asked for last, while its drive has not answered.
    QPointer<shell::DirectoryCheck> m_check;
    QString m_failure; // why the directory asked for last cannot be entered, until reported
    QTimer m_failureReport;
    QTimer m_pendingNote;         // while the check runs: the empty area's next words
    QElapsedTimer m_pendingClock; // since the check began
    bool m_checkSlow = false;     // a call of the check has waited past its bound
};
