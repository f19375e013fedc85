#pragma once

#include <shell/FileOperation.h>

#include <QObject>

namespace shell {

// Carries a file operation's reports from its thread to the FileOperation as queued
// signals. The thread co-owns it (FileOperationState); emitting is safe while the
// operation is being destroyed because Qt drops the connection with the receiver. It has
// no timers, events or children of its own, so its last owner may free it on any thread.
class FileOperationRelay : public QObject {
    Q_OBJECT
signals:
    void progressed(const shell::FileOperationProgress& progress);
    void conflictAsked(const shell::FileConflict& conflict);
    void errorAsked(const shell::FileItemError& error);
    void finished(const shell::FileOperationSummary& summary);
};

} // namespace shell
