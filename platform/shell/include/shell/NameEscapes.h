#pragma once

#include <QChar>

namespace shell {

// A display name keeps every host byte that is no character of its own (a byte of invalid
// UTF-8, a control character) and the backslash, which parses as a separator, as a character
// of the Unicode private-use area, so that the name maps back to the same host name. The host
// byte that `c` of a file-system item's display name stands for, or -1 where c is a
// character of its own. Pure; any thread.
int escapedHostByte(QChar c);

} // namespace shell
