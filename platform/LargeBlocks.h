#pragma once
// Where the C library's allocator puts large blocks.

// glibc's malloc maps a block of its own for a request from a size on (128 KiB at first), but raises
// that size to the largest mapped block freed so far, and keeps twice as much free at the top of its
// heap: once a window's picture or a long reply of a few megabytes has been freed, later ones come
// from the heap, and what they leave there when freed is kept. Over a day of logins and server
// deaths the free memory kept grew from 29 to 47 MB with the memory in use flat, and the resident
// size with it. With the size fixed, large blocks are mapped, and given back when freed. Once per
// process; nothing where the allocator is not glibc's.
void keepLargeBlocksMapped();
