// A local player's queue of messages not yet taken, without sockets: what an
// honest game sends while it waits all stays, a flood costs its own sender,
// and what the queue holds never passes its bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/NetSession.h"

namespace {

void Keep(PlayerQueue& q, int32_t from, const std::string& text, size_t bound = kNetMaxQueuedBytes) {
  q.Keep(from, text.data(), text.size(), bound);
}

// The number, padded with dots to length characters (never cut).
std::string Numbered(int number, size_t length) {
  std::string text = std::to_string(number) + ":";
  if (text.size() < length) text.resize(length, '.');
  return text;
}

// What each sender's messages taken were, by number.
std::map<int32_t, std::vector<int>> TakeAll(PlayerQueue& q) {
  std::map<int32_t, std::vector<int>> taken;
  while (std::unique_ptr<QueuedMessage> m = q.TakeOldest()) taken[m->from].push_back(atoi(m->text.c_str()));
  return taken;
}

std::vector<int> FirstOf(int count) {
  std::vector<int> numbers;
  for (int i = 0; i < count; ++i) numbers.push_back(i);
  return numbers;
}

// Honest senders beside flooders, all interleaved: the honest keep every
// message, each flooder a run of its first with nothing after a gap, and
// the queue stays within its bound.
TEST(PlayerQueue, AnHonestGameKeepsAllAndAFloodCostsOnlyItself) {
  const struct {
    const char* what;
    int honest, honestEach;
    size_t honestLength;
    int flooders, floodEach;
    size_t floodLength;
  } cases[] = {
      {"seven players over a request's wait", 7, 4 * 60 * kNetWaitMs / 1000, 256, 0, 0, 0},
      {"six players beside a flood of large messages", 6, 600, 256, 1, 100000, 1024},
      {"six players beside a flood of the shortest messages", 6, 600, 256, 1, 200000, 0},
      {"two players beside three flooders", 2, 600, 100, 3, 30000, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerQueue q;
    size_t most = 0;
    for (int round = 0; round < std::max(c.honestEach, c.floodEach); ++round) {
      for (int h = 0; h < c.honest && round < c.honestEach; ++h)
        Keep(q, 101 + h, Numbered(round, c.honestLength));
      for (int f = 0; f < c.flooders && round < c.floodEach; ++f)
        Keep(q, 900 + f, Numbered(round, c.floodLength));
      most = std::max(most, q.Held());
    }
    EXPECT_LE(most, kNetMaxQueuedBytes);
    std::map<int32_t, std::vector<int>> taken = TakeAll(q);
    EXPECT_EQ(q.Held(), 0u);
    for (int h = 0; h < c.honest; ++h) EXPECT_EQ(taken[101 + h], FirstOf(c.honestEach)) << "honest " << h;
    for (int f = 0; f < c.flooders; ++f) {
      const std::vector<int>& kept = taken[900 + f];
      EXPECT_LT(kept.size(), static_cast<size_t>(c.floodEach)) << "flooder " << f;
      EXPECT_EQ(kept, FirstOf(static_cast<int>(kept.size()))) << "flooder " << f;
    }
  }
}

// Many senders of one message each are bounded too: each one's share costs
// its entry.
TEST(PlayerQueue, ManySendersOfOneMessageStayWithinTheBound) {
  PlayerQueue q;
  for (int32_t from = 1; from <= 100000; ++from) {
    Keep(q, from, "x");
    ASSERT_LE(q.Held(), kNetMaxQueuedBytes) << from;
  }
  EXPECT_GT(q.Count(), 0);
  EXPECT_EQ(static_cast<size_t>(q.Count()) * (QueuedCost(1) + kNetSenderBookkeeping), q.Held());
}

// Of senders holding equally most, the lowest id loses; a newcomer whose own
// share would hold as much is dropped itself; taking frees its sender's
// share.
TEST(PlayerQueue, TiesAndTheNewcomersOwnShare) {
  const size_t one = QueuedCost(10) + kNetSenderBookkeeping;  // a sender's first message
  const size_t more = QueuedCost(10);
  // Two senders of two each, and room for one more sender's first once one
  // message has gone.
  const size_t bound = 2 * (one + more) + one - more;
  PlayerQueue q;
  for (int32_t from : {7, 5}) {
    for (int i = 0; i < 2; ++i) Keep(q, from, Numbered(i, 10), bound);
  }
  ASSERT_EQ(q.Held(), 2 * (one + more));
  Keep(q, 6, Numbered(0, 10), bound);  // costs 5, the lower of the two, its newest
  EXPECT_EQ(q.HeldFrom(5), one);
  EXPECT_EQ(q.HeldFrom(7), one + more);
  EXPECT_EQ(q.HeldFrom(6), one);
  Keep(q, 7, Numbered(2, 10), bound);  // 7 holds most: its own newcomer goes
  EXPECT_EQ(q.HeldFrom(7), one + more);
  std::map<int32_t, std::vector<int>> taken = TakeAll(q);
  EXPECT_EQ(taken[7], FirstOf(2));
  EXPECT_EQ(taken[6], FirstOf(1));
  EXPECT_EQ(q.HeldFrom(7), 0u);
}

}  // namespace
