#include <shell/ShellError.h>

#include <cerrno>
#include <cstring>

namespace shell {

ShellError::ShellError(const QString& message, Reason reason)
    : std::runtime_error(message.toStdString()), m_message(message), m_reason(reason)
{
}

ShellError ShellError::fromErrno(const QString& what, const QString& pathName, int errnoValue)
{
    return ShellError(QStringLiteral("%1 \"%2\": %3").arg(what, pathName, reasonOf(errnoValue)),
                      errnoValue == ENOTDIR ? Reason::NotFolder : Reason::Other);
}

ShellError ShellError::noMemoryToList(const QString& pathName)
{
    return ShellError(
        QStringLiteral("Cannot read \"%1\": there is not enough memory to list it").arg(pathName));
}

QString ShellError::reasonOf(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
        return QStringLiteral("it does not exist");
    case EACCES:
    case EPERM:
        return QStringLiteral("access is denied");
    case ENOTDIR:
        return QStringLiteral("it is not a folder");
    case EISDIR:
        return QStringLiteral("it is a folder, not a file");
    case ENOMEDIUM:
        return QStringLiteral("there is no medium in the drive");
    case EEXIST:
    case ENOTEMPTY:
        return QStringLiteral("an item with that name already exists");
    case EROFS:
        return QStringLiteral("the drive is read-only");
    case ENOSPC:
        return QStringLiteral("the drive is full");
    case EDQUOT:
        return QStringLiteral("the disk quota is used up");
    case EXDEV:
        return QStringLiteral("it lies on another drive");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("it is in use");
    case EIO:
        return QStringLiteral("the drive could not be read or written (an input/output error)");
    case ELOOP:
        return QStringLiteral("a symbolic link on its path leads round in a circle");
    case ENAMETOOLONG:
        return QStringLiteral("its path name is too long");
    case ESTALE:
    case ENOTCONN:
        return QStringLiteral("the drive is no longer connected");
    case ECONNABORTED:
    case ECONNRESET:
    case EPIPE:
        return QStringLiteral("the drive's connection was lost");
    case ETIMEDOUT:
        return QStringLiteral("the drive did not answer in time");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("too many files are open");
    case ENOMEM:
        return QStringLiteral("there is not enough memory");
    default:
        break;
    }
    // Anything rarer: the system's own words, as a clause.
    QString text = QString::fromLocal8Bit(strerror(errnoValue));
    if (!text.isEmpty() && !(text.size() > 1 && text.at(1).isUpper()))
        text[0] = text.at(0).toLower();
    return text;
}

} // namespace shell
