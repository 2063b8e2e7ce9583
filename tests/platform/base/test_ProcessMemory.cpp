#include "platform/base/ProcessMemory.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {
// The page faults the process has taken so far that the system filled without reading a disk.
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Takes a block of bytes and writes to each of its pages, as a listing filling its rows does;
// answers the page faults that took.
long faultsToFill(char *&block, size_t bytes)
{
    const long before = minorFaults();
    block = static_cast<char *>(std::malloc(bytes));
    if (!block)
        return -1;
    for (size_t i = 0; i < bytes; i += 4096)
        block[i] = 1;
    return minorFaults() - before;
}
} // namespace

// A block of many megabytes, as a listing's rows take, stays with the process once freed: the
// next listing of that size finds its pages ready instead of faulting every one of them in again.
// Only the C library's allocator takes the settings; a sanitizer's allocator puts freed blocks in
// quarantine on purpose (so a use after free is caught), and the settings are not its to take.
TEST(ProcessMemory, AFreedLargeBlockIsReadyForTheNextUseWithoutNewPageFaults)
{
    if (!keepFreedMemoryForReuse())
        GTEST_SKIP() << "the allocator in use is not the C library's and keeps freed memory its own way";
    constexpr size_t kBlock = size_t(24) << 20;
    constexpr long kPages = long(kBlock / 4096);
    char *block = nullptr;
    ASSERT_GE(faultsToFill(block, kBlock), 0);
    std::free(block);
    const long again = faultsToFill(block, kBlock);
    ASSERT_GE(again, 0);
    std::free(block);
    EXPECT_LT(again, kPages / 10) << "the freed block went back to the system: its " << kPages
                                  << " pages were faulted in again";
}
