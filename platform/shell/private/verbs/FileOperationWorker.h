#pragma once

#include <host/HostDirectory.h>
#include <shell/FileOperation.h>
#include <verbs/TransferRate.h>

#include <chrono>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace shell {

struct FileOperationState;

// The work of one FileOperation on the operation's own thread: counts the sources, then
// copies, moves or links each into the destination, asking through the state's relay and
// waiting there for the answers. Owned by that thread alone.
class FileOperationWorker {
public:
    FileOperationWorker(FileOperation::Request request, std::shared_ptr<FileOperationState> state);
    // The whole operation; finished is emitted last.
    void run();

private:
    enum class Result { Done, Skipped, Failed, Stop, NameTaken };
    // One source entry that was copied, to remove once its copy is in place (a move
    // across file systems): only what was copied, and only while it is the same entry.
    struct Copied {
        QByteArray name;
        dev_t device = 0;
        ino_t inode = 0;
        bool isFolder = false;
        std::vector<Copied> children;
    };
    struct Size {
        qint64 items = 0;
        qint64 bytes = 0;
    };
    struct Source {
        QByteArray path;
        QByteArray name;
        HostDirectory parent;
        struct stat st {};
        int error = 0;
    };

    Size measure(int dirFd, const char* name, const struct stat& st);
    Result place(int srcDir, const QByteArray& name, const QByteArray& srcPath,
                 const struct stat& st, const HostDirectory& dstDir, const QByteArray& dstDirPath,
                 bool topLevel);
    Result merge(int srcDir, const QByteArray& name, const QByteArray& srcPath,
                 const struct stat& st, const HostDirectory& dstDir, const QByteArray& dstDirPath,
                 const QByteArray& existingName, bool topLevel);
    // A move on one file system; otherDrive is set (and nothing done) when it cannot be.
    Result moveByRename(int srcDir, const QByteArray& name, const QByteArray& srcPath,
                        bool isFolder, const HostDirectory& dstDir, QByteArray* finalName,
                        bool replace, bool keepBoth, bool* otherDrive);
    Result makeEntry(int srcDir, const QByteArray& name, const QByteArray& srcPath,
                     const struct stat& st, int dstDir, const QByteArray& dstName, Copied* record);
    Result copyFile(int srcDir, const QByteArray& name, const QByteArray& srcPath,
                    const struct stat& st, int dstDir, const QByteArray& dstName, Copied* record);
    Result copyFolder(int srcDir, const QByteArray& name, const QByteArray& srcPath,
                      const struct stat& st, int dstDir, const QByteArray& dstName, Copied* record);
    // A file, link or FIFO made: counted, and recorded when moving.
    Result entryDone(const QByteArray& name, const struct stat& st, Copied* record);
    int removeCopied(int dirFd, const Copied& copied);
    // A name free now in dstDir: name's numbered forms from *number + 1 on.
    QByteArray freeName(int dstDir, const QByteArray& name, bool isFolder, int* number);
    // Puts temporary (made in dstDir) under *finalName, never replacing: another number
    // when keepBoth and the name was taken meanwhile. 0 or an errno.
    int putInPlace(int dstDir, const QByteArray& temporary, QByteArray* finalName,
                   const QByteArray& name, bool isFolder, bool keepBoth, int* number);

    // The item failed: recorded, then asked of the user unless told to skip all.
    Result fail(const QByteArray& path, int error, const QString& reason);
    Result fail(const QByteArray& path, int error);
    // How to treat a taken name; false when cancelled.
    bool decide(const QByteArray& srcPath, const struct stat& st, const QByteArray& existingPath,
                const struct stat& existing, const QByteArray& keptBothName,
                ConflictAnswer* answer);
    bool cancelled() const;
    QString shown(const QByteArray& path) const;
    void skip(const QByteArray& srcPath, Size size);
    void addBytes(qint64 bytes);
    void report(bool force);
    // The user has answered: the time the question waited is not transfer time.
    void answered();
    void finish();
    QString verb() const;

    FileOperation::Request m_request;
    std::shared_ptr<FileOperationState> m_state;
    HostDirectory m_destination;
    dev_t m_destinationDevice = 0;
    mode_t m_umask = 022;
    FileOperationSummary m_summary;
    FileOperationProgress m_progress;
    bool m_skipErrors = false;
    std::optional<ConflictAnswer> m_conflictForAll[4]; // by the kinds: folder onto folder...
    using Clock = TransferRate::Clock;
    Clock::time_point m_lastReport;
    TransferRate m_rate;
};

} // namespace shell
