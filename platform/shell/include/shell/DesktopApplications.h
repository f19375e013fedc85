#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace shell {

// The desktop's applications for files, as the freedesktop associations give them (the
// desktop files' MimeType, mimeapps.list), and their launch, through GIO. Every function asks
// the host and may wait as long as it hangs (a hung folder on PATH or among the data folders,
// a slow drive whose file is sniffed, the session bus): call them on a worker only, never on
// the GUI thread; Namespace::open, applicationsFor and openWith run them bounded for it.
// A file reaches an application as a file:// URI percent-encoded from its host bytes, or, for
// an application that takes paths, as one argument of its own: never through a shell, so no
// name is read as a URL of another scheme or as an option. Thread-safe; plain values only.
class DesktopApplications {
public:
    struct Application {
        QString id;       // the desktop file's id: "org.example.Editor.desktop"
        QString name;     // what the user reads
        QString iconName; // an icon-theme name, or empty
        QString iconPath; // or the absolute path of an icon file, or empty
        friend bool operator==(const Application&, const Application&) = default;
    };
    // The applications for one file.
    struct Choice {
        QString mimeType;    // "text/plain"
        QString description; // "plain text document"
        // Those that open files of this type, the default first (the user's choice in
        // mimeapps.list, else the desktop's); empty when none does.
        QList<Application> applications;
        bool hasDefault = false; // whether applications.first() is the default
    };

    // The file:// URI of an absolute host path: every byte but the unreserved characters and
    // "/" percent-encoded, so that any name, UTF-8 or not, maps back to the same bytes.
    static QByteArray fileUri(const QByteArray& hostPath);

    // The applications for the file at an absolute host path; why they cannot be told goes
    // to failure (left empty when they could), in the words that follow "Cannot open ...: ".
    static Choice applicationsFor(const QByteArray& hostPath, QString* failure);
    // Starts the default application for the file: why it could not, in the words that
    // follow "Cannot open ...: ", or an empty string once it has been started.
    static QString openWithDefault(const QByteArray& hostPath);
    // Starts the application of that id with the files: why it could not, or empty.
    static QString openWith(const QString& applicationId, const QList<QByteArray>& hostPaths);
};

} // namespace shell
