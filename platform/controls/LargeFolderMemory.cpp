/*
 * Pins malloc's mmap threshold at 128 KiB, so large freed blocks go straight back.
 */
#include <controls/LargeFolderMemory.h>

#include <malloc.h>

namespace controls {

void keepLargeBlocksMapped()
{
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

} // namespace controls
