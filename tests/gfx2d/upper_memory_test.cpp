// The upper-memory pool: pages, first fit, the reserved areas, messages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "gfx2d/UpperMemory.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

class UpperPool : public testing::Test {
 protected:
  void SetUp() override {
    // Closing first means blocks left by earlier tests can't shift the first-fit addresses these
    // tests expect; InitUpperMemory alone neither remaps nor clears.
    CloseUpperMemory();  // a fresh pool for every test
    CaptureStdout();
    InitUpperMemory();
    // The set-up message may still sit in the stdout buffer, and without the flush the prefix
    // check would see nothing.
    fflush(stdout);
    std::string out = GetCapturedStdout();
    // rfind at position 0 checks only that the output starts with the prefix, since the address
    // after it varies.
    ASSERT_EQ(out.rfind("Got /dev/mem at ", 0), 0u) << out;
    ASSERT_NE(upperBase, nullptr);
  }
  // Pages are 1024 bytes, so Page(3) is upperBase + 3072.
  static uint8_t* Page(uint32_t page) { return upperBase + page * 1024; }
  // Runs f and returns what it printed on standard output.
  template <typename F>
  static std::string Stdout(F f) {
    CaptureStdout();
    f();
    fflush(stdout);
    return GetCapturedStdout();
  }
  template <typename F>
  static std::string Stderr(F f) {
    CaptureStderr();
    f();
    return GetCapturedStderr();
  }
};

TEST_F(UpperPool, FirstBlockIsTheBaseAtPhysical0x2000000) {
  // 16777216 bytes is 16384 pages, exactly the first free run, so it lands on the base.
  void* p = UpperMalloc(16777216);
  EXPECT_EQ(p, upperBase);
  EXPECT_EQ(UpperToPhysical(p), 0x2000000u);
  EXPECT_EQ(GetUpperSize(p), 16777216);
}

TEST_F(UpperPool, SizesRoundUpToWholePages) {
  struct {
    uint32_t size;
    int32_t bytes;
  } cases[] = {{1, 1024}, {1024, 1024}, {1025, 2048}, {5000, 5120}};
  for (auto c : cases) {
    uint8_t* p = static_cast<uint8_t*>(UpperMalloc(c.size));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GetUpperSize(p), c.bytes) << c.size;
    if (c.bytes > 1024) {
      // Only a block's first page reports its size; later pages give 0.
      EXPECT_EQ(GetUpperSize(p + 1024), 0) << "second page of " << c.size;
    }
  }
}

TEST_F(UpperPool, FreedRunIsReusedFirstFitAndLargerRequestsSkipBlocks) {
  void* a = UpperMalloc(3 * 1024);
  void* b = UpperMalloc(1024);
  // a takes pages 0-2 and b takes page 3.
  EXPECT_EQ(a, Page(0));
  EXPECT_EQ(b, Page(3));
  UpperFree(a);
  EXPECT_EQ(UpperMalloc(2 * 1024), Page(0));
  // After the 2-page request refills pages 0-1, only page 2 stays free before b, so 4 pages go to
  // 4-7 and the next single page fills page 2.
  EXPECT_EQ(UpperMalloc(4 * 1024), Page(4));  // page 2 alone is too small, B is skipped
  EXPECT_EQ(UpperMalloc(1024), Page(2));
}

TEST_F(UpperPool, ReservedAreasAndFrameBuffersAreNeverHandedOut) {
  // The free runs after set-up, in pages: 0-16383, 16896-17411, 17562-19971,
  // 20122-22527, 22560-32767. Taking each run whole in address order shows
  // the reserved blocks between them.
  struct {
    uint32_t first, count;
  } runs[] = {{0, 16384}, {16896, 516}, {17562, 2410}, {20122, 2406}, {22560, 10208}};
  for (auto r : runs) {
    EXPECT_EQ(UpperMalloc(r.count * 1024), Page(r.first)) << r.first;
  }
  // 0x2000000 + 17412 * 1024 = 0x3101000, so page offsets map linearly from physical 0x2000000.
  EXPECT_EQ(UpperToPhysical(Page(17412)), 0x3101000u);
  EXPECT_EQ(UpperToPhysical(Page(19972)), 0x3381000u);
  // Each reserved area reads back as an allocated block: 512 pages at 16384, 150 at 17412 and
  // 19972, and 32 at 22528.
  EXPECT_EQ(GetUpperSize(Page(16384)), 512 * 1024);
  EXPECT_EQ(GetUpperSize(Page(17412)), 150 * 1024);
  EXPECT_EQ(GetUpperSize(Page(19972)), 150 * 1024);
  EXPECT_EQ(GetUpperSize(Page(22528)), 32 * 1024);
  // With every free run taken, even one byte fails, and the message ends without a newline.
  EXPECT_EQ(Stdout([] { EXPECT_EQ(UpperMalloc(1), nullptr); }), "UpperMalloc out of mem!");
}

TEST_F(UpperPool, OutOfMemoryLeavesTheTableUnchanged) {
  EXPECT_EQ(Stdout([] { EXPECT_EQ(UpperMalloc(0), nullptr); }), "UpperMalloc out of mem!");
  EXPECT_EQ(Stdout([] { EXPECT_EQ(UpperMalloc(16777217), nullptr); }), "UpperMalloc out of mem!");
  // 8 MB takes pages 0-8191, leaving 8192 pages there, fewer than the 9216 that 9 MB needs, so
  // that request passes to the last run of 10208 pages.
  EXPECT_EQ(UpperMalloc(8 * 1048576), Page(0));
  void* p = UpperMalloc(9 * 1048576);
  EXPECT_EQ(p, Page(22560));
  EXPECT_EQ(UpperToPhysical(p), 0x3608000u);
  // The last run (22560 on) is taken: 9 MB is never placed across the end.
  EXPECT_EQ(Stdout([] { EXPECT_EQ(UpperMalloc(9 * 1048576), nullptr); }), "UpperMalloc out of mem!");
  // The next page after the 8 MB block shows that the failed requests took nothing.
  EXPECT_EQ(UpperMalloc(1024), Page(8192));
}

TEST_F(UpperPool, ZeroingSetsOnlyTheRequestedBytes) {
  uint8_t* p = static_cast<uint8_t*>(UpperMalloc(1024));
  memset(p, 0x5A, 1024);
  UpperFree(p);
  // First fit hands back the freed page, but only the 100 requested bytes are zeroed; q[100] keeps
  // 0x5A.
  uint8_t* q = static_cast<uint8_t*>(UpperMallocZero(100));
  ASSERT_EQ(q, p);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(q[i], 0) << i;
  EXPECT_EQ(q[100], 0x5A);
}

TEST_F(UpperPool, FreeAndSizeOfForeignPointersComplainAndChangeNothing) {
  void* a = UpperMalloc(3 * 1024);
  char buf[4];
  // 4 GB past the block: the same low 32 bits of offset as a pool pointer.
  void* far = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(a) + (uintptr_t(1) << 32));
  void* foreign[] = {nullptr, upperBase - 1, buf, far};
  for (void* p : foreign) {
    char expectFree[80], expectSize[80];
    snprintf(expectFree, sizeof expectFree, "UpperFree of not UpperMalloced mem: %p\n", p);
    snprintf(expectSize, sizeof expectSize, "GetUpperSize of not UpperMalloced mem: %p\n", p);
    EXPECT_EQ(Stderr([&] { UpperFree(p); }), expectFree);
    EXPECT_EQ(Stderr([&] { EXPECT_EQ(GetUpperSize(p), -1); }), expectSize);
  }
  EXPECT_EQ(GetUpperSize(a), 3 * 1024);
}

TEST_F(UpperPool, FreeInsideTheFirstPageReleasesLaterPagesDoNot) {
  uint8_t* a = static_cast<uint8_t*>(UpperMalloc(3 * 1024));
  EXPECT_EQ(Stderr([&] { UpperFree(a + 2048); }), "");  // third page: nothing
  // A pointer into a later page changes nothing.
  EXPECT_EQ(GetUpperSize(a), 3 * 1024);
  char expect[64];
  snprintf(expect, sizeof expect, "delete error: %p\n", (void*)(a + 10));
  // A pointer inside the first page but past its start prints "delete error" yet still releases
  // the block.
  EXPECT_EQ(Stderr([&] { UpperFree(a + 10); }), expect);
  EXPECT_EQ(GetUpperSize(a), 0);
  EXPECT_EQ(Stderr([&] { UpperFree(a); }), "");  // a second release is silent
  EXPECT_EQ(UpperMalloc(1024), a);
}

TEST_F(UpperPool, SecondSetUpNeitherRemapsNorClears) {
  void* a = UpperMalloc(1024);
  uint8_t* base = upperBase;
  // A second set-up prints nothing and keeps the base and the live block.
  EXPECT_EQ(Stdout([] { InitUpperMemory(); }), "");
  EXPECT_EQ(upperBase, base);
  EXPECT_EQ(GetUpperSize(a), 1024);
}

TEST_F(UpperPool, BeforeSetUpNothingIsHandedOut) {
  CloseUpperMemory();
  ASSERT_EQ(upperBase, nullptr);
  EXPECT_EQ(Stdout([] { EXPECT_EQ(UpperMalloc(1), nullptr); }), "UpperMalloc out of mem!");
  EXPECT_EQ(Stdout([] { EXPECT_EQ(UpperMallocZero(64), nullptr); }), "UpperMalloc out of mem!");
}

TEST(UpperPoolSetUp, MissingMmuHackOrMemoryDeviceEndsWithStatus42) {
  struct {
    const char* device;
    const char* message;
  } cases[] = {{"/dev/mmuhack", "^MMU hack failed\n"}, {"/dev/mem", "^Cannot open /dev/mem\n"}};
  for (auto c : cases) {
    // The death test runs in a child whose stderr is matched; KORVEX_FAIL_DEVICE names the device
    // open that fails, and dup2 sends the stdout message to stderr.
    EXPECT_EXIT(
        {
          CloseUpperMemory();
          setenv("KORVEX_FAIL_DEVICE", c.device, 1);
          dup2(STDERR_FILENO, STDOUT_FILENO);  // so the message can be matched
          InitUpperMemory();
        },
        testing::ExitedWithCode(42), c.message)
        << c.device;
  }
}

}  // namespace
