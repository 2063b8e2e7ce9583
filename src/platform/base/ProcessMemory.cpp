#include "platform/base/ProcessMemory.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

bool keepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    // Setting either threshold also stops the library from moving the mmap threshold by itself.
    // glibc answers 1 for a setting it took; an allocator put in its place answers otherwise.
    const bool mapped = mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1;
    const bool trimmed = mallopt(M_TRIM_THRESHOLD, 128 << 20) == 1;
    return mapped && trimmed;
#else
    return false;
#endif
}
