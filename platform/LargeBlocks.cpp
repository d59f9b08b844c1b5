#include "platform/LargeBlocks.h"

#include <cstdlib>  // names the C library (__GLIBC__)

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void keepLargeBlocksMapped() {
#if defined(__GLIBC__)
    // Setting the size also stops its rise; the free memory kept at the top goes back to glibc's
    // first bound, which blocks freed before now may have raised.
    constexpr int kMapFrom = 256 * 1024;
    constexpr int kKeepAtTop = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, kMapFrom);
    mallopt(M_TRIM_THRESHOLD, kKeepAtTop);
#endif
}
