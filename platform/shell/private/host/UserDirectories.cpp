#include <host/UserDirectories.h>

#include <QFile>

#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace shell {

namespace {

// user-dirs.dirs holds a dozen lines; more than this is not that file.
constexpr qint64 maximumUserDirsSize = 64 * 1024;

// A path below home, which may be "/" (a password entry's home, or none).
QByteArray belowHome(const QByteArray& home, const QByteArray& relative)
{
    if (relative.isEmpty())
        return home;
    return (home.endsWith('/') ? home.chopped(1) : home) + relative;
}

// The value of the last well-formed XDG_DESKTOP_DIR line of user-dirs.dirs, which the
// desktop writes as shell assignments: XDG_DESKTOP_DIR="$HOME/Desktop" or an absolute
// path in double quotes, a backslash quoting the next character.
std::optional<QByteArray> desktopFromUserDirs(const QByteArray& text, const QByteArray& home)
{
    static const QByteArray assignment = "XDG_DESKTOP_DIR=";
    std::optional<QByteArray> desktop;
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (!line.startsWith(assignment))
            continue;
        line = line.sliced(assignment.size());
        if (line.size() < 2 || line.front() != '"')
            continue;
        QByteArray value;
        bool closed = false;
        for (qsizetype i = 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (line[i] == '"') {
                closed = i + 1 == line.size();
                break;
            } else {
                value += line[i];
            }
        }
        if (!closed)
            continue;
        if (value == "$HOME" || value.startsWith("$HOME/"))
            value = belowHome(home, value.sliced(5));
        else if (!value.startsWith('/'))
            continue;
        while (value.size() > 1 && value.endsWith('/'))
            value.chop(1);
        desktop = value;
    }
    return desktop;
}

} // namespace

QByteArray hostHomeDirectory()
{
    const QByteArray home = qgetenv("HOME");
    return home.isEmpty() ? userDatabaseHomeDirectory() : home;
}

QByteArray userDatabaseHomeDirectory()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QByteArray(found->pw_dir);
    return QByteArray("/");
}

QByteArray userDirsFileName(const QByteArray& home)
{
    QByteArray config = qgetenv("XDG_CONFIG_HOME");
    if (!config.startsWith('/'))
        config = home + "/.config";
    return config + "/user-dirs.dirs";
}

QByteArray defaultDesktopDirectory(const QByteArray& home)
{
    const QByteArray fromEnvironment = qgetenv("XDG_DESKTOP_DIR");
    return fromEnvironment.startsWith('/') ? fromEnvironment : belowHome(home, "/Desktop");
}

QByteArray hostDesktopDirectory(const QByteArray& home)
{
    if (qgetenv("XDG_DESKTOP_DIR").startsWith('/'))
        return defaultDesktopDirectory(home);
    // Not finding or not reading user-dirs.dirs is ordinary (many hosts have none): the
    // desktop is then where the desktop would put it.
    QFile userDirs(QFile::decodeName(userDirsFileName(home)));
    if (userDirs.open(QIODevice::ReadOnly)) {
        if (const auto desktop = desktopFromUserDirs(userDirs.read(maximumUserDirsSize), home))
            return *desktop;
    }
    return defaultDesktopDirectory(home);
}

QByteArray hostDesktopDirectory()
{
    return hostDesktopDirectory(hostHomeDirectory());
}

bool desktopDirectoryExists(const QByteArray& desktop)
{
    struct stat status {};
    return ::stat(desktop.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace shell
