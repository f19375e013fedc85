#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <thread>

namespace shell {

struct FileOperationState;

// What one file operation does with each of its sources.
enum class FileOperationKind {
    Copy, // a copy of each source in the destination folder
    Move, // each source moved there: a rename on one file system, else a checked copy
          // after which the source is removed
    Link, // a symbolic link to each source (its absolute host path) in the destination
};

// Progress, as plain values, at most every progressIntervalMs and once at the end.
struct FileOperationProgress {
    bool counting = true;      // the sources are still being counted: the totals grow
    qint64 itemsDone = 0;      // files, folders and links done (or skipped)
    qint64 itemsTotal = 0;     // all of them, as counted before the work began
    qint64 bytesDone = 0;      // bytes of files written (or skipped)
    qint64 bytesTotal = 0;     // bytes of all files to write; 0 for a move by rename
    double bytesPerSecond = 0; // over the last few seconds, 0 until known
    qint64 secondsLeft = -1;   // -1 while not known
    QByteArray current;        // host path of the source item being worked on
};

// A name in the destination that is taken, asked of the user: the operation waits for
// answerConflict(). The sizes are -1 for a folder; the times invalid when not known.
struct FileConflict {
    QByteArray source;   // host path of the item being copied, moved or linked
    QByteArray existing; // host path of the item that has the name
    bool sourceIsFolder = false;
    bool existingIsFolder = false;
    qint64 sourceSize = -1;
    qint64 existingSize = -1;
    QDateTime sourceModified;
    QDateTime existingModified;
    QByteArray keptBothName; // the host name KeepBoth would give now, such as "a (2).txt"
};

enum class ConflictAnswer {
    Replace,  // the existing item goes to the trash once the new one is ready beside it
    Skip,     // this source is left as it is
    KeepBoth, // the new item gets the first free numbered name
    Merge,    // both are folders: the source's contents go into the existing folder, each
              // name taken there asked again (for anything but two folders, a Skip)
};

// One item failed (the disk is full, the source vanished, a file cannot be read...): the
// operation waits for answerError(). Nothing half-done is left of that item.
struct FileItemError {
    QByteArray source; // host path of the item that failed
    QString message;   // what failed and why, for the user: "Cannot copy \"/a/b\": ..."
    int error = 0;     // the errno value, 0 when there is none
};

enum class ErrorAnswer {
    Skip, // the item is left out and the operation goes on
    Stop, // the operation ends here; what is done stays done
};

// What one operation did, told once at its end.
struct FileOperationSummary {
    struct Failure {
        QByteArray source;
        QString message;
    };
    QList<QByteArray> made;    // host paths of the top-level items made in the destination
    QList<QByteArray> skipped; // sources left as they were by the user's answer
    QList<Failure> failed;     // sources that failed (wholly or in part), with why
    bool cancelled = false;    // ended by cancel()
    bool stopped = false;      // ended by a Stop answer, or by a failure that ends it all
    QString message;           // the whole in one sentence, for the user
};

// A copy, move or link of a list of host paths into one destination folder, run on a
// thread of its own so that the GUI thread never waits on the host, however slow or hung
// the drives are. Every system call acts relative to a descriptor of the folder involved
// (the destination is opened once, each source through its parent), and:
// - nothing is overwritten: a taken name is asked of the user (conflictAsked), and a
//   replaced item goes to the trash (freedesktop trash, HostTrash), never destroyed;
// - each file is written under a temporary name beside its target, ".copying-XXXXXX-name",
//   and renamed into place only when complete; a new folder is built under such a name and
//   renamed into place when its whole contents are there. Cancel, a full disk or a failed
//   read removes the temporary item; a killed program leaves at most the one temporary
//   item it was writing per destination, clearly named so, never a half-written item under
//   a real name;
// - symbolic links are copied as links, FIFOs are made anew, devices and sockets are never
//   opened (they fail with a message); a folder is never copied or moved into itself;
// - a copy keeps the mode bits (less the umask and the set-user/group-ID bits), as cp does
//   by default, not the owner or the times; a move across file systems keeps mode and
//   times, as mv does, and removes the source only once its copy is complete.
//
// GUI thread only: made, started, answered, cancelled and destroyed there. Its signals come
// queued from the operation's thread. Destroying a running operation cancels it; its thread
// finishes on its own (at its next check, or when a hung call returns), touching nothing of
// this object.
class FileOperation : public QObject {
    Q_OBJECT
public:
    struct Request {
        FileOperationKind kind = FileOperationKind::Copy;
        QList<QByteArray> sources; // absolute host paths; each item itself is never followed
        QByteArray destination;    // absolute host path of the destination folder
        // Where a replaced item goes when it lies on the home trash's drive:
        // $XDG_DATA_HOME/Trash; empty means HostTrash::homeTrashPath() at start().
        QByteArray homeTrash;
        // How messages name a host path (the namespace's path name, say); it runs on the
        // worker, so it must hold only copies. Empty: the host path itself.
        std::function<QString(const QByteArray&)> nameOfPath;
    };
    static constexpr int progressIntervalMs = 100;

    explicit FileOperation(Request request, QObject* parent = nullptr);
    ~FileOperation() override;

    const Request& request() const { return m_request; }
    // Starts the work; once only. Never waits on the host.
    void start();
    // Started and not finished yet.
    bool isRunning() const { return m_running; }

    // Ends the operation as soon as its thread sees it: the item being written is removed,
    // what is complete stays. A pending question counts as answered. finished follows
    // (cancelled set) once the thread is out of the call on the host it may be in.
    void cancel();
    // Answers the last conflictAsked / errorAsked; forAll answers every later one of the
    // same kind the same way (for conflicts: of the same pair of kinds, file or folder). An
    // answer with no question pending is ignored.
    void answerConflict(ConflictAnswer answer, bool forAll = false);
    void answerError(ErrorAnswer answer, bool forAll = false);

signals:
    void progressed(const shell::FileOperationProgress& progress);
    void conflictAsked(const shell::FileConflict& conflict);
    void errorAsked(const shell::FileItemError& error);
    // Once, last; a slot connected to it may destroy the operation.
    void finished(const shell::FileOperationSummary& summary);

private:
    Request m_request;
    std::shared_ptr<FileOperationState> m_shared; // with the operation's thread
    std::thread m_thread;
    bool m_started = false;
    bool m_running = false; // GUI thread only
};

} // namespace shell

Q_DECLARE_METATYPE(shell::FileOperationProgress)
Q_DECLARE_METATYPE(shell::FileConflict)
Q_DECLARE_METATYPE(shell::FileItemError)
Q_DECLARE_METATYPE(shell::FileOperationSummary)
