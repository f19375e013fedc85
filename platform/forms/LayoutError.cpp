/*
 * Builds the exception for a layout fault: the what() text carries the place, while the file name,
 * line and bare message are kept apart in members.
 */
#include <forms/LayoutError.h>

namespace forms {

namespace {

// Without a file name the line number is dropped too.
QString placed(const QString& fileName, int line, const QString& message)
{
    if (fileName.isEmpty())
        return message;
    if (line <= 0)
        return QStringLiteral("%1: %2").arg(fileName, message);
    return QStringLiteral("%1:%2: %3").arg(fileName).arg(line).arg(message);
}

} // namespace

LayoutError::LayoutError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

LayoutError::LayoutError(const QString& fileName, int line, const QString& message)
    : std::runtime_error(placed(fileName, line, message).toStdString()), m_fileName(fileName),
      m_line(line), m_message(message)
{
}

} // namespace forms
