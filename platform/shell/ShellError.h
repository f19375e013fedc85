#pragma once

#include <QString>
#include <stdexcept>

namespace shell {

// The platform's one error: a message fit for the user, saying what failed, on which
// path name, and why (from errno where the system gave one).
class ShellError : public std::runtime_error {
public:
    explicit ShellError(const QString& message);
    QString message() const { return m_message; }

    // "<what> \"<pathName>\": <strerror(errnoValue)>"
    static ShellError fromErrno(const QString& what, const QString& pathName, int errnoValue);

private:
    QString m_message;
};

} // namespace shell
