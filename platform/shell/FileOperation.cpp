/*
 * Runs one file operation on a thread of its own and reports to the owner's thread by signals.
 * start() gives the worker a copy of the request and the shared state, whose relay is connected
 * here by queued connections. Cancelling and the user's answers travel the other way through the
 * same state, which both sides own and which therefore outlives whichever ends first.
 */
#include <shell/FileOperation.h>

#include <host/ThreadBudget.h>
#include <verbs/FileOperationState.h>
#include <verbs/FileOperationWorker.h>
#include <verbs/HostTrash.h>

namespace shell {

FileOperation::FileOperation(Request request, QObject* parent)
    : QObject(parent), m_request(std::move(request)),
      m_shared(std::make_shared<FileOperationState>())
{
    // Queued connections copy their arguments into an event, for which Qt must know these types.
    qRegisterMetaType<FileOperationProgress>();
    qRegisterMetaType<FileConflict>();
    qRegisterMetaType<FileItemError>();
    qRegisterMetaType<FileOperationSummary>();
    m_shared->relay = std::make_shared<FileOperationRelay>();
    FileOperationRelay* relay = m_shared->relay.get();
    connect(relay, &FileOperationRelay::progressed, this, &FileOperation::progressed,
            Qt::QueuedConnection);
    connect(relay, &FileOperationRelay::conflictAsked, this, &FileOperation::conflictAsked,
            Qt::QueuedConnection);
    connect(relay, &FileOperationRelay::errorAsked, this, &FileOperation::errorAsked,
            Qt::QueuedConnection);
    connect(
        relay, &FileOperationRelay::finished, this,
        [this](const FileOperationSummary& summary) {
            // Cleared before the signal, so that a slot already finds the operation ended.
            m_running = false;
            emit finished(summary); // last: a slot may destroy this object
        },
        Qt::QueuedConnection);
}

FileOperation::~FileOperation()
{
    m_shared->cancel();
    if (!m_thread.joinable())
        return;
    // Once ended is set, the thread has only to return, so join() does not block for long.
    // Otherwise waiting could freeze the caller.
    if (m_shared->ended)
        m_thread.join();
    else
        m_thread.detach(); // in a call on the host; it owns only the shared state
}

void FileOperation::start()
{
    // m_started is not reset when the operation finishes: one object runs one operation.
    if (m_started)
        return;
    m_started = true;
    m_running = true;
    Request request = m_request;
    if (request.homeTrash.isEmpty())
        request.homeTrash = HostTrash::homeTrashPath();
    m_thread = ThreadBudget::instance().start([request, shared = m_shared] {
        {
            // The inner scope destroys the worker before ended is set, so that the destructor's
            // join() does not wait for its cleanup.
            FileOperationWorker worker(request, shared);
            worker.run();
        }
        shared->ended = true;
    });
    // A thread that could not be started comes back not joinable.
    if (m_thread.joinable())
        return;
    // It cannot run here: it may wait for the user's answers. Nothing was touched.
    m_shared->ended = true;
    FileOperationSummary summary;
    summary.stopped = true;
    const QString reason = QStringLiteral("the system allows this program no more threads");
    // Every source is listed as failed, so the summary accounts for the whole request.
    for (const QByteArray& source : std::as_const(request.sources))
        summary.failed.append({source, reason});
    summary.message = QStringLiteral("Nothing was done: %1.").arg(reason);
    emit m_shared->relay->finished(summary); // queued: after start() has returned
}

void FileOperation::cancel()
{
    m_shared->cancel();
}

void FileOperation::answerConflict(ConflictAnswer answer, bool forAll)
{
    // Both kinds of answer go through give() as an int; the question passed along tells which enum
    // it came from.
    m_shared->give(FileOperationState::Question::Conflict, int(answer), forAll);
}

void FileOperation::answerError(ErrorAnswer answer, bool forAll)
{
    m_shared->give(FileOperationState::Question::Error, int(answer), forAll);
}

} // namespace shell
