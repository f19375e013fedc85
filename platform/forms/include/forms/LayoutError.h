#pragma once

#include <QString>
#include <stdexcept>

namespace forms {

// A fault in a layout description or in what it asks of the components: what is wrong and,
// once the reader knows it, in which file and on which line.
class LayoutError : public std::runtime_error {
public:
    explicit LayoutError(const QString& message);
    LayoutError(const QString& fileName, int line, const QString& message);

    QString fileName() const { return m_fileName; }
    int line() const { return m_line; } // 0 while unknown
    QString message() const { return m_message; }

private:
    QString m_fileName;
    int m_line = 0;
    QString m_message;
};

} // namespace forms
