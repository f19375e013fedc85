#pragma once

#include <QString>
#include <stdexcept>

namespace shell {

// The platform's one error: a message fit for the user, saying what failed, on which
// path name, and why (from errno where the system gave one).
class ShellError : public std::runtime_error {
public:
    // What callers may act on; the message says the rest.
    enum class Reason { Other, NotFolder, NotResponding };

    explicit ShellError(const QString& message, Reason reason = Reason::Other);
    QString message() const { return m_message; }
    Reason reason() const { return m_reason; }

    // "<what> \"<pathName>\": <reasonOf(errnoValue)>"
    static ShellError fromErrno(const QString& what, const QString& pathName, int errnoValue);
    // Why a call on an item failed, in the words the user reads ("it does not exist"): the
    // one mapping from errno to text, so that one failure reads the same by every path to it.
    static QString reasonOf(int errnoValue);
    // A listing of pathName that could not get the memory it needed: it fails with this.
    static ShellError noMemoryToList(const QString& pathName);

private:
    QString m_message;
    Reason m_reason;
};

} // namespace shell
