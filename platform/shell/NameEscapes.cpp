/*
 * Passes the character's UTF-16 unit on and returns the answer unchanged.
 */
#include <shell/NameEscapes.h>

#include <names/HostNames.h>

namespace shell {

int escapedHostByte(QChar c)
{
    return hostByteOfEscape(c.unicode());
}

} // namespace shell
