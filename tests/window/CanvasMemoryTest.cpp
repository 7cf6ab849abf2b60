// SPDX-License-Identifier: MIT
#include "CanvasMemory.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <ostream>
#include <string>

namespace {
struct TLimitCase {
    const char* Name;
    rlim_t FileSizeLimit;
    bool InMemoryFile;
};

void PrintTo(const TLimitCase& row, std::ostream* out) { *out << row.Name; }

class CanvasMemoryTest : public ::testing::TestWithParam<TLimitCase> { };

// Catches a canvas that cannot be made under a file-size limit: growing the memory file past
// the limit kills the process with SIGXFSZ before any fallback runs, so the limit must send
// the canvas to private memory at once. Without a limit the canvas is in a memory file of
// its own size, which the X server maps.
TEST_P(CanvasMemoryTest, LivesInAMemoryFileUnlessTheFileSizeLimitForbidsIt)
{
    rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limit = before;
    limit.rlim_cur = GetParam().FileSizeLimit == RLIM_INFINITY ? before.rlim_max : GetParam().FileSizeLimit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    {
        TCanvasMemory memory;
        EXPECT_EQ(memory.Descriptor() >= 0, GetParam().InMemoryFile);
        if (memory.Descriptor() >= 0) {
            struct stat file { };
            ASSERT_EQ(fstat(memory.Descriptor(), &file), 0);
            EXPECT_GE(static_cast<std::size_t>(file.st_size),
                memory.PixelOffset() + sizeof(std::uint32_t) * TDrawingSurface::Width * TDrawingSurface::Height);
        }
        TDrawingSurface& canvas = memory.Surface();
        EXPECT_EQ(canvas.Pixel(519, 519), TDrawingSurface::Black);
        canvas.Bits()[519 * TDrawingSurface::Width + 519] = 0xFFABCDEFu;
        EXPECT_EQ(canvas.Pixel(519, 519), 0xFFABCDEFu);
    }
    setrlimit(RLIMIT_FSIZE, &before);
}

INSTANTIATE_TEST_SUITE_P(Limits, CanvasMemoryTest,
    ::testing::Values(TLimitCase { "NoLimit", RLIM_INFINITY, true }, TLimitCase { "BelowTheCanvas", 500'000, false }),
    [](const ::testing::TestParamInfo<TLimitCase>& info) { return std::string(info.param.Name); });
} // namespace
