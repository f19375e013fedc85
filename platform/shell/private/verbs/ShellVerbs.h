#pragma once

#include <host/HostDirectory.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace shell {

// The host side of the namespace's checks and verbs, as plain functions that run on a
// worker thread. The checks return errno values (0 for success); the verbs return why they
// failed, in the words of the message the user reads after "Cannot rename ...: ", or an
// empty string when they succeeded.
namespace ShellVerbs {

// The item a verb changes, as the user sees it: its place below a root directory and the
// directory its folder's listing was read from, when known.
struct Target {
    QByteArray root;
    QList<QByteArray> segments; // from the root to the item, never empty
    std::optional<DirectoryIdentity> listedParent;
    QByteArray homeTrash; // moveToTrash: $XDG_DATA_HOME/Trash, empty when none can be told
};

// Why a new name cannot be given to an item, or nothing when it can.
std::optional<QString> checkNewName(const QString& newName);

// The kind of the item at root/segments (the root itself when segments is empty).
int statItem(const QByteArray& root, const QList<QByteArray>& segments, EntryKind* kind);
// Whether root/segments can be entered as a directory now.
int enterDirectory(const QByteArray& root, const QList<QByteArray>& segments);

// Opens the folder that holds the target: the directory its listing was read from, or,
// when that is not known, one reached through no symbolic link at all. The reason it
// cannot, or an empty string.
QString openParent(const Target& target, HostDirectory* parent);
// Moves fromDir/name to toDir/newName, never replacing an item: 0, an errno,
// cannotMoveSafely when the file system offers no way that never replaces, or itemSwapped
// when, on the way by a second name, another item came to stand under the first.
constexpr int cannotMoveSafely = -1;
constexpr int itemSwapped = -2;
// What a failed move left: no second name made (Untouched), or, where it went by a second
// name (link, then unlink) and failed after the link, that name taken back, the item under
// both names, or maybe under both (the drive no longer tells). A move that the drive carried
// out before it failed to answer is a success. Written when given.
enum class MoveLeft { Untouched, TakenBack, BothNames, MaybeBothNames };
int moveWithoutReplacing(int fromDir, const char* name, int toDir, const char* newName,
                         MoveLeft* left = nullptr);
// Why moveWithoutReplacing failed, or an empty string for 0.
QString reasonOfMove(int error);

// The points between the host calls of a verb, where a kill of the program leaves a verb half
// done (the README's Verbs says what each leaves), and a hook that tests set to stop the
// verb there; it runs on the verb's worker. None by default.
enum class Step {
    TrashNoteMade,    // the trash's .trashinfo is made, still empty
    TrashNoteWritten, // ... and written; the item is not yet in the trash's files
    Linked,           // a move by a second name: linked, the old name not yet removed
};
void setStepHook(void (*hook)(Step step));
void reached(Step step);

// Renames the item in its folder, never replacing an item.
QString rename(const Target& target, const QByteArray& newName);
// Moves the item to the trash of its drive (HostTrash.h).
QString moveToTrash(const Target& target);
// Makes a folder in the folder that holds the target, under the target's name or, while
// that is taken, the name with " 2", " 3"... after it; never an item that exists. Writes
// the host name it made to *made.
QString makeFolder(const Target& target, QByteArray* made);
constexpr int maxNumberedNames = 9999;

} // namespace ShellVerbs

} // namespace shell
