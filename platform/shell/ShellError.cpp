/*
 * Turns a failed file or drive operation into an exception whose text reads as a sentence for the
 * user. The errno path runs through fromErrno, which joins the action, the quoted path and the
 * phrase that reasonOf picks for the code, then hands the result to the constructor.
 * noMemoryToList skips errno and builds a fixed sentence around the path. Nothing here keeps state
 * between calls.
 */
#include <shell/ShellError.h>

#include <cerrno>
#include <cstring>

namespace shell {

// The text is held twice: as UTF-8 in the base class, for code that catches std::exception and
// calls what(), and as the original QString, which needs no conversion back.
ShellError::ShellError(const QString& message, Reason reason)
    : std::runtime_error(message.toStdString()), m_message(message), m_reason(reason)
{
}

// The error number comes in as an argument, so building the strings here cannot disturb it, as it
// could if errno were read at this point.
ShellError ShellError::fromErrno(const QString& what, const QString& pathName, int errnoValue)
{
    // The three-argument arg() fills all the places in one pass, so a path that itself contains
    // "%3" stays as it is. For example, "Cannot open", "/mnt/a" and ENOTDIR give: Cannot open
    // "/mnt/a": it is not a folder. That code alone yields Reason::NotFolder; ENOENT, for one,
    // yields Reason::Other.
    return ShellError(QStringLiteral("%1 \"%2\": %3").arg(what, pathName, reasonOf(errnoValue)),
                      errnoValue == ENOTDIR ? Reason::NotFolder : Reason::Other);
}

ShellError ShellError::noMemoryToList(const QString& pathName)
{
    return ShellError(
        QStringLiteral("Cannot read \"%1\": there is not enough memory to list it").arg(pathName));
}

// Each phrase continues the sentence after the colon in fromErrno, so it starts in lower case and
// has no full stop; "it" stands for the quoted path.
QString ShellError::reasonOf(int errnoValue)
{
    // Several of these codes, such as ENOMEDIUM, EUCLEAN and EREMOTEIO, are Linux's own and not in
    // POSIX.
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
    // POSIX lets a rename onto a non-empty directory fail with either code, so both share one
    // phrase.
    case EEXIST:
    case ENOTEMPTY:
        return QStringLiteral("an item with that name already exists");
    case EROFS:
        return QStringLiteral("the drive is read-only");
    case ENOSPC:
        return QStringLiteral("the drive is full");
    // Kept apart from ENOSPC because a user's quota can run out while the drive still has room.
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
    case ESHUTDOWN:
    case EPIPE:
    case ENOLINK:
    case ECOMM:
        return QStringLiteral("the drive's connection was lost");
    case ECONNREFUSED:
        return QStringLiteral("the drive's server refused the connection");
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case ENETUNREACH:
    case ENETDOWN:
    case ENETRESET:
        return QStringLiteral("the drive's server cannot be reached over the network");
    case EREMOTEIO:
        return QStringLiteral("the drive's server reported an error");
    case EPROTO:
        return QStringLiteral("the drive's server answered in a way that was not understood");
    case ETIME:
        return QStringLiteral("the drive did not answer in time");
    case ENOKEY:
        return QStringLiteral("it is encrypted, and its key is not available");
    case EMEDIUMTYPE:
        return QStringLiteral("the medium in the drive is of the wrong type");
    case ENOBUFS:
        return QStringLiteral("the system has not enough memory for it");
    case EKEYEXPIRED:
    case EKEYREVOKED:
    case EKEYREJECTED:
        return QStringLiteral("the drive's access key is no longer valid; log in to it again");
    case ENODEV:
    case ENXIO:
        return QStringLiteral("the device is not there");
    // EWOULDBLOCK has the same value on Linux, so a separate case for it would not compile.
    case EAGAIN:
        return QStringLiteral("the drive is busy; try again");
    case EINTR:
    case ECANCELED:
        return QStringLiteral("it was interrupted");
    case EINVAL:
        return QStringLiteral("the drive's file system refused the request as invalid");
    // ENOTSUP equals EOPNOTSUPP on Linux and is covered here too.
    case EOPNOTSUPP:
    case ENOSYS:
        return QStringLiteral("the drive's file system does not support it");
    case EFBIG:
        return QStringLiteral("it is too large for the drive's file system");
    case EOVERFLOW:
        return QStringLiteral("it is too large to be handled here");
    case EMLINK:
        return QStringLiteral("it has as many names (links) as the drive's file system allows");
    case EILSEQ:
        return QStringLiteral("its name is not valid on the drive's file system");
    case EUCLEAN:
    case EBADMSG:
        return QStringLiteral("the drive's file system is damaged and needs checking");
    case ENODATA:
        return QStringLiteral("the drive holds no data for it");
    case EDEADLK:
    case ENOLCK:
        return QStringLiteral("it is locked by another program");
    case E2BIG:
    case ERANGE:
    case EDOM:
        return QStringLiteral("it is beyond what the system can handle");
    case ETIMEDOUT:
        return QStringLiteral("the drive did not answer in time");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("too many files are open");
    case ENOMEM:
        return QStringLiteral("there is not enough memory");
    // Leaves the switch for the fallback below, which copies strerror's text into a QString at
    // once, since a later strerror call may overwrite its buffer.
    default:
        break;
    }
    // Anything rarer: said as unexpected, with the system's own words quoted.
    return QStringLiteral("the system failed with an unexpected error (\"%1\")")
        .arg(QString::fromLocal8Bit(strerror(errnoValue)));
}

} // namespace shell
