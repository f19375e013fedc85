#include "ShellError.h"

#include <cstring>

namespace shell {

ShellError::ShellError(const QString& message, Reason reason)
    : std::runtime_error(message.toStdString()), m_message(message), m_reason(reason)
{
}

ShellError ShellError::fromErrno(const QString& what, const QString& pathName, int errnoValue)
{
    return ShellError(QStringLiteral("%1 \"%2\": %3")
                          .arg(what, pathName, QString::fromLocal8Bit(strerror(errnoValue))));
}

} // namespace shell
