#include "platform/base/ProcessMemory.h"

#include <cstdlib>
#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>

// A block of many megabytes, as a listing's rows take, comes from the heap and stays there once
// freed, ready for the next listing: it is neither mapped on its own nor handed back to the system.
TEST(ProcessMemory, LargeBlocksComeFromTheHeapAndStayThereWhenFreed)
{
    keepFreedMemoryForReuse();
    constexpr size_t kBlock = size_t(24) << 20;
    const size_t mappedBefore = mallinfo2().hblkhd;
    auto *block = static_cast<char *>(std::malloc(kBlock));
    ASSERT_NE(block, nullptr);
    for (size_t i = 0; i < kBlock; i += 4096)
        block[i] = 1;
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);
    const size_t heapWithBlock = mallinfo2().arena;
    std::free(block);
    EXPECT_EQ(mallinfo2().arena, heapWithBlock);
    EXPECT_GE(mallinfo2().keepcost, kBlock);
}
#endif
