#pragma once

#include <drives/HostDrives.h>
#include <host/HostDirectory.h>
#include <shell/ChildItem.h>

#include <QList>
#include <QObject>
#include <optional>

namespace shell {

// What a worker tells the GUI thread about one job: plain values only.
struct JobReport {
    enum class Kind {
        Added,       // items: children listed, in order
        Updated,     // items with their indexes in the listing the job worked on
        Diff,        // a refresh: removed, updated (with indexes), then added
        Listed,      // a listing is complete; checking subfolders may follow
        Finished,    // the job is done
        Failed,      // message says what failed and why
        Watched,     // a watch was added: value is the watch descriptor
        WatchFailed, // value is the errno
        Presence,    // an optional directory was opened: value is 1 when it is there, else 0
    };
    quint64 job = 0;
    Kind kind = Kind::Finished;
    ChildItems items;
    QList<qsizetype> indexes;
    ChildItems updated;
    QList<QByteArray> removed;
    QString message;
    int value = 0;
    // Listed, and Finished of a refresh: the directory that was read, for the verbs to act on that
    // one only.
    std::optional<DirectoryIdentity> directory;
};

// What a worker tells the GUI thread about one reading of the host's drives.
struct DriveReport {
    quint64 reading = 0;
    quint64 basis = 0; // the reading whose drives were shown when it began, 0 for none
    HostDrives drives; // when message is empty
    QString message;   // the reading failed: what and why
};

// Carries reports from the workers to the namespace as a queued signal. The workers
// co-own it; emitting is safe while the receiver is being destroyed because Qt drops the
// connection with the receiver. It has no timers, events or children of its own.
class ReportRelay : public QObject {
    Q_OBJECT
signals:
    void report(const shell::JobReport& report);
    void drivesRead(const shell::DriveReport& report);
    // A DirectoryCheck's answer: 0 or the errno of the call that failed.
    void directoryChecked(int error, bool isFile);
    // A verb's work is done: why it failed, or an empty string (VerbRunner).
    void verbAnswered(quint64 verb, const QString& reason);
};

} // namespace shell

Q_DECLARE_METATYPE(shell::JobReport)
Q_DECLARE_METATYPE(shell::DriveReport)
