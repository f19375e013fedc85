#pragma once

// A namespace built over a temporary directory, for the shell tests:
//   c/          drive C: (fixed, no label)      d/        drive D: (CD writer, "Backup disc")
//   E:          CD reader without a medium      share/    \\server\share
//   photos/     \\nas\export\photos (a share name of three parts)
//   samples/    class folder "Samples" on the desktop; "Empty", a class folder under Computer
//   desktop/    the desktop directory (on no drive)   alice/    the home folder

#include <shell/Folder.h>
#include <names/HostNames.h>
#include <shell/Namespace.h>
#include <shell/NamespaceDescription.h>
#include "PermissionsEnforced.h"
#include <shell/ShellError.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <ftw.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace fixture {

inline const QString samplesClsid = QStringLiteral("{4F0B6C9A-0000-4000-8000-000000000001}");

// Creates a file (or, with a trailing "/", a directory) by raw host path bytes.
inline void make(const QByteArray& path)
{
    if (path.endsWith('/')) {
        QVERIFY2(::mkdir(path.constData(), 0755) == 0 || errno == EEXIST, path.constData());
        return;
    }
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    QVERIFY2(fd >= 0, path.constData());
    ::close(fd);
}

// Removes a tree by raw bytes (QTemporaryDir cannot remove names that are not UTF-8), also
// what a test made unreadable. Goes on past what it cannot remove; false when anything is
// left.
inline bool removeTree(const QByteArray& root)
{
    static thread_local bool allRemoved;
    allRemoved = true;
    const int walked = ::nftw(
        root.constData(),
        [](const char* path, const struct stat*, int, struct FTW*) {
            ::chmod(path, 0755);
            if (::remove(path) != 0)
                allRemoved = false;
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
    return walked == 0 && allRemoved;
}

// A temporary directory removed by raw bytes.
class TemporaryTree {
public:
    TemporaryTree() { m_dir.setAutoRemove(false); }
    ~TemporaryTree()
    {
        if (!removeTree(path()))
            qWarning("could not remove all of %s", path().constData());
    }
    bool isValid() const { return m_dir.isValid(); }
    QByteArray path() const { return QFile::encodeName(m_dir.path()); }

private:
    QTemporaryDir m_dir;
};

inline shell::NamespaceDescription description(const QByteArray& root)
{
    for (const char* folder :
         {"/c/", "/d/", "/share/", "/photos/", "/samples/", "/desktop/", "/alice/"})
        make(root + folder);
    shell::NamespaceDescription description;
    description.desktop = root + "/desktop";
    description.home = root + "/alice";
    description.drivesGiven = true;
    shell::DriveDescription c;
    c.letter = u'C';
    c.hostPath = root + "/c";
    shell::DriveDescription d;
    d.letter = u'D';
    d.kind = shell::DriveKind::CdWriter;
    d.hostPath = root + "/d";
    d.label = QStringLiteral("Backup disc");
    shell::DriveDescription e;
    e.letter = u'E';
    e.kind = shell::DriveKind::CdRom;
    e.medium = false;
    description.drives = {c, d, e};
    description.shares = {{QStringLiteral("\\\\server\\share"), root + "/share"},
                          {QStringLiteral("\\\\nas\\export\\photos"), root + "/photos"}};
    shell::ClassFolderDescription samples;
    samples.clsid = samplesClsid;
    samples.name = QStringLiteral("Samples");
    samples.hostPath = root + "/samples";
    shell::ClassFolderDescription empty; // under Computer, with no contents
    empty.clsid = QStringLiteral("{4F0B6C9A-0000-4000-8000-000000000002}");
    empty.name = QStringLiteral("Empty");
    empty.parent = shell::ClassFolderDescription::Parent::Computer;
    description.folders = {samples, empty};
    return description;
}

// The fixture's namespace with one more fixed drive, on hostPath.
inline std::unique_ptr<shell::Namespace> withDrive(const QByteArray& root, QChar letter,
                                                   const QByteArray& hostPath)
{
    shell::NamespaceDescription described = description(root);
    shell::DriveDescription drive;
    drive.letter = letter;
    drive.hostPath = hostPath;
    described.drives.append(drive);
    return std::make_unique<shell::Namespace>(described);
}

// Lists a folder and waits until it is listed or has failed.
inline bool list(shell::Folder& folder)
{
    if (folder.state() == shell::Folder::State::Listed)
        return true;
    QSignalSpy listed(&folder, &shell::Folder::listed);
    QSignalSpy failed(&folder, &shell::Folder::listingFailed);
    folder.populate();
    for (int i = 0; i < 100 && listed.isEmpty() && failed.isEmpty(); ++i)
        listed.wait(100);
    return !listed.isEmpty();
}

// A verb's outcome, waited for from the event loop (the verbs never wait themselves).
struct VerbOutcome {
    bool finished = false;
    std::optional<shell::ShellError> error; // when it failed
    shell::ItemIdList renamed;              // rename, when it succeeded
};

template <typename Start> VerbOutcome waitForVerb(Start start, int timeout = 15000)
{
    auto outcome = std::make_shared<VerbOutcome>();
    start([outcome] { outcome->finished = true; },
          [outcome](const shell::ShellError& error) {
              outcome->error = error;
              outcome->finished = true;
          },
          outcome);
    (void)QTest::qWaitFor([&] { return outcome->finished; }, timeout);
    return *outcome;
}

// Renames and waits for the outcome; throws ShellError when it fails (also at once).
inline shell::ItemIdList rename(shell::Namespace& space, const shell::ItemIdList& item,
                                const QString& newName)
{
    const VerbOutcome outcome = waitForVerb([&](auto finished, auto failed, auto result) {
        space.rename(
            item, newName, nullptr,
            [finished, result](const shell::ItemIdList& renamed) {
                result->renamed = renamed;
                finished();
            },
            failed);
    });
    if (!outcome.finished)
        throw shell::ShellError(QStringLiteral("the rename gave no outcome in time"));
    if (outcome.error)
        throw *outcome.error;
    return outcome.renamed;
}

// Moves to the trash and waits for the outcome; throws ShellError when it fails.
inline void moveToTrash(shell::Namespace& space, const shell::ItemIdList& item)
{
    const VerbOutcome outcome = waitForVerb([&](auto finished, auto failed, auto) {
        space.moveToTrash(item, nullptr, finished, failed);
    });
    if (!outcome.finished)
        throw shell::ShellError(QStringLiteral("moving to the trash gave no outcome in time"));
    if (outcome.error)
        throw *outcome.error;
}

inline QStringList names(const shell::ChildItems& items)
{
    QStringList result;
    for (const shell::ChildItem& item : items)
        result.append(item.name().toString());
    result.sort();
    return result;
}

} // namespace fixture
