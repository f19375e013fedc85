#include "HostDrives.h"
#include "NamespaceDescription.h"

#include <QFile>

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace shell {

namespace {

// user-dirs.dirs holds a dozen lines; more than this is not that file.
constexpr qint64 maximumUserDirsSize = 64 * 1024;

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
            value = home + value.sliced(5);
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
    QByteArray home = qgetenv("HOME");
    if (!home.isEmpty())
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QByteArray(found->pw_dir);
    return QByteArray("/");
}

QByteArray hostDesktopDirectory()
{
    const QByteArray fromEnvironment = qgetenv("XDG_DESKTOP_DIR");
    if (fromEnvironment.startsWith('/'))
        return fromEnvironment;

    const QByteArray home = hostHomeDirectory();
    QByteArray config = qgetenv("XDG_CONFIG_HOME");
    if (!config.startsWith('/'))
        config = home + "/.config";
    // Not finding or not reading user-dirs.dirs is ordinary (many hosts have none): the
    // desktop is then where the desktop would put it.
    QFile userDirs(QFile::decodeName(config + "/user-dirs.dirs"));
    if (userDirs.open(QIODevice::ReadOnly)) {
        if (const auto desktop = desktopFromUserDirs(userDirs.read(maximumUserDirsSize), home))
            return *desktop;
    }
    return home + "/Desktop";
}

NamespaceDescription hostNamespaceDescription()
{
    NamespaceDescription description;
    description.desktop = hostDesktopDirectory();
    description.home = hostHomeDirectory();
    HostDrives host = assignDriveLetters(readHostStorage());
    description.drives = std::move(host.drives);
    description.shares = std::move(host.shares);
    return description;
}

} // namespace shell
