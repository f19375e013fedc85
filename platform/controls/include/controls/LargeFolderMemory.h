#pragma once

namespace controls {

// Tunes the process's allocator for the controls' big folders; a program that shows folders
// of many thousands of items calls it first thing in its entry, before anything allocates.
// Blocks of 128 KiB and more (a big folder's lists of items) are then mapped on their own,
// so that growing one moves no data and freeing one gives its memory back to the system at
// once. glibc's default raises this threshold each time such a block is freed, after which
// big lists come from the heap and what they leave behind stays with the process. The
// children's own blocks go back by themselves (shell::ChildArena). A process-wide choice:
// the program makes it, no library does it behind its back.
void keepLargeBlocksMapped();

} // namespace controls
