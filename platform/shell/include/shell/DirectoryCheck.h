#pragma once

#include <shell/ItemIdList.h>
#include <shell/ShellError.h>

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

namespace shell {

class ReportRelay;
class WorkerPool;

// A check, on a worker, that a path name is a directory that can be entered now, or a file
// in one; made by Namespace::checkDirectory, which has already refused what it could tell
// at once. Exactly one of entered() and failed() comes. When one call on the host has not
// returned within the bound, notAnswering() comes first, once, and the check goes on waiting:
// a drive that is only slow answers each call and is never said not to answer. Deleting the
// check drops what it would still say. GUI thread only; the worker shares only plain state.
// Why a path name cannot be entered, from the errno of the call that failed.
ShellError enterError(const QString& pathName, int error);
// A path name whose drive did not answer.
ShellError enterNotAnswering(const QString& pathName);

class DirectoryCheck : public QObject {
    Q_OBJECT
public:
    struct Target {
        QString pathName;
        ItemIdList directory; // the list the path name parses to
        QByteArray root;      // the host directory of its drive or share
        QList<QByteArray> segments;
        QByteArray device; // a drive's device, asked whether a medium is in; may be empty
        QString fileName;  // the in-folder name of the last segment, should it be a file
    };

    DirectoryCheck(WorkerPool& pool, Target target, std::chrono::milliseconds bound,
                   QObject* parent = nullptr);
    ~DirectoryCheck() override;

    const QString& pathName() const { return m_target.pathName; }

signals:
    // The path names this directory; or a file in it, whose in-folder name is file.
    void entered(const shell::ItemIdList& directory, const QString& file);
    void failed(const QString& message);
    void notAnswering(const QString& message);

private:
    struct Progress;
    void answered(int error, bool isFile);
    void watchProgress();

    Target m_target; // GUI thread only, as every member
    std::chrono::milliseconds m_bound;
    std::shared_ptr<Progress> m_progress; // co-owned by the worker
    std::shared_ptr<ReportRelay> m_relay; // co-owned by the worker
    QTimer m_timer;
    bool m_notAnsweringSaid = false;
};

} // namespace shell
