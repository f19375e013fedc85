#pragma once

#include <shell/NamespaceDescription.h>

#include <QByteArray>
#include <QString>
#include <QVector>

// Reading a namespace description: the file's format heads NamespaceDescription.h.

namespace shell {

// Reads a namespace description file and completes it from the host as
// parseNamespaceDescription does. Throws ShellError naming the file, the key and what was
// expected, for bad JSON, an unknown key, a duplicate letter, a missing directory...
// Touches the host without a bound: the process's namespace reads its description through
// NamespaceStartup instead.
NamespaceDescription readNamespaceDescription(const QString& fileName);
// Parses the description's text; fileName is used in messages only. Without "drives" it
// reads the host's drives and shares; without "desktop" or "home", the host's directories.
NamespaceDescription parseNamespaceDescription(const QByteArray& json, const QString& fileName);

// The parts of those two, for a caller that bounds the time the host takes.

// A described path, to be looked up before it is used.
struct DescribedPath {
    QString key;         // "drives[2].path"
    QString written;     // the path as the description writes it
    QByteArray hostPath; // the host directory it names
    QString what;        // what stands on it, for the user: "the drive D:", "the desktop"
};
// How a described path answered its lookup.
struct PathAnswer {
    int error = 0; // errno of stat, or 0
    bool directory = false;
};

// The text of a description file, refused when over a size no hand-written setting has.
// Throws ShellError. May hang on a hung mount.
QByteArray readDescriptionFile(const QString& fileName);
// Parses and checks a description's text, all but its paths: those are returned in the
// order it writes them, to be looked up, and this touches no file system. Without
// "desktop" or "home" the field stays empty, and without "drives" no drive and no host
// share is filled in. Throws ShellError.
NamespaceDescription parseDescribedNamespace(const QByteArray& json, const QString& fileName,
                                             QVector<DescribedPath>* paths);
// stat of a described path, following links. May hang on a hung mount.
PathAnswer lookUpDescribedPath(const QByteArray& hostPath);
// Throws the ShellError that a described path's answer makes it a fault, if it does.
void checkDescribedPath(const QString& fileName, const DescribedPath& path,
                        const PathAnswer& answer);

} // namespace shell
