// The host's relay queue pass by pass: turns in bytes per machine then per
// connection, the heaviest losing its newest, the backlog and the host's
// total, which sources are left unread, and when freed memory goes back. No
// sockets and no clock: the time is made up by each test.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "net/RelayQueue.h"

namespace {

constexpr ConnectionSerial kReader = 1, kOther = 2;
constexpr MachineKey kA = 0x7f000002, kB = 0x7f000003;
const RelayTime kStart = RelayTime() + std::chrono::hours(1000);

RelayTime At(int ms) { return kStart + std::chrono::milliseconds(ms); }

// A relay of `size` bytes whose payload starts with its name.
Relay R(const std::string& name, size_t size = 1000) {
  std::vector<uint8_t> wire(size, 0);
  for (size_t i = 0; i < name.size() && 17 + i < size; ++i) wire[17 + i] = static_cast<uint8_t>(name[i]);
  return Relay{std::make_shared<const std::vector<uint8_t>>(std::move(wire)), 0};
}

std::string NameOf(const Relay& relay) {
  std::string name;
  for (size_t i = 17; i < relay.Size() && (*relay.wire)[i] != 0; ++i)
    name += static_cast<char>((*relay.wire)[i]);
  return name;
}

// Everything held for target, in the order it would go out.
std::vector<std::string> Drain(RelayQueue& q, ConnectionSerial target) {
  std::vector<std::string> out;
  Relay relay;
  while (q.Next(target, &relay, kStart)) out.push_back(NameOf(relay));
  return out;
}

// Names from 0 to count-1 with a prefix.
std::vector<std::string> Names(const std::string& prefix, int from, int to) {
  std::vector<std::string> names;
  for (int i = from; i < to; ++i) names.push_back(prefix + std::to_string(i));
  return names;
}

TEST(RelayQueue, MachinesThenTheirConnectionsTakeTurnsInBytes) {
  RelayQueue q;
  q.AddTarget(kReader);
  // Machine A has three connections of 1000-byte messages, machine B one
  // connection of 250-byte ones: per round of turns each machine sends the
  // same bytes, so B sends four for A's one, and A's lines share A's turns.
  for (int i = 0; i < 3; ++i) {
    for (ConnectionSerial c = 10; c < 13; ++c)
      q.Hold(kReader, R("a" + std::to_string(c) + "." + std::to_string(i)), kA, c, kStart);
  }
  for (int i = 0; i < 24; ++i) q.Hold(kReader, R("b" + std::to_string(i), 250), kB, 20, kStart);
  std::vector<std::string> out = Drain(q, kReader);
  ASSERT_EQ(out.size(), 9u + 24u);
  int a = 0, b = 0;
  std::vector<std::string> aOrder;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i][0] == 'a') {
      ++a;
      aOrder.push_back(out[i]);
    } else {
      ++b;
    }
    // Neither machine gets ahead of the other by more than a message.
    if (a > 0 && b < 24) {
      EXPECT_LE(b, 4 * a + 4) << "at " << i;
    }
    if (b > 0 && a < 9) {
      EXPECT_LE(4 * a, b + 8) << "at " << i;
    }
  }
  // A's connections take turns: each one's first before anyone's second.
  EXPECT_EQ(std::vector<std::string>(aOrder.begin(), aOrder.begin() + 3),
            (std::vector<std::string>{"a10.0", "a11.0", "a12.0"}));
  EXPECT_EQ(std::vector<std::string>(aOrder.begin() + 3, aOrder.begin() + 6),
            (std::vector<std::string>{"a10.1", "a11.1", "a12.1"}));
  EXPECT_EQ(q.Total(), 0u);
  EXPECT_TRUE(q.Empty(kReader));
}

TEST(RelayQueue, ALateSourceGetsATurnWithinARound) {
  RelayQueue q;
  q.AddTarget(kReader);
  for (ConnectionSerial c = 10; c < 16; ++c) {
    for (int i = 0; i < 30; ++i)
      q.Hold(kReader, R("f" + std::to_string(i)), kA + static_cast<MachineKey>(c), c, kStart);
  }
  // Some have gone out; then a seventh machine sends one small message.
  Relay relay;
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(q.Next(kReader, &relay, kStart));
  q.Hold(kReader, R("late", 30), kB + 100, 99, kStart);
  int position = 0;
  while (q.Next(kReader, &relay, kStart)) {
    ++position;
    if (NameOf(relay) == "late") break;
  }
  EXPECT_LE(position, 7) << "one round of seven machines at most";
}

struct DropCase {
  const char* what;
  MachineKey heavyMachine;  // machine of the heavy line
  MachineKey lightMachine;  // machine of the newcomer's line
};

// A full backlog: the line holding most loses its newest, never its oldest,
// whether it shares the newcomer's machine or not.
TEST(RelayQueue, AFullBacklogCostsTheHeaviestItsNewest) {
  const DropCase cases[] = {
      {"the heaviest on another machine", kA, kB},
      {"the heaviest on the newcomer's machine", kA, kA},
  };
  for (const DropCase& c : cases) {
    constexpr size_t kBacklog = 20 * 1024;
    RelayQueue q(kBacklog);
    q.AddTarget(kReader);
    int held = 0;
    while (q.Hold(kReader, R("h" + std::to_string(held)), c.heavyMachine, 10, kStart)) ++held;
    // The heavy line's own next one is dropped: it holds most.
    EXPECT_FALSE(q.Hold(kReader, R("h-over"), c.heavyMachine, 10, kStart)) << c.what;
    for (int i = 0; i < 5; ++i)
      EXPECT_TRUE(q.Hold(kReader, R("n" + std::to_string(i)), c.lightMachine, 20, kStart)) << c.what;
    std::vector<std::string> heavy, light;
    for (const std::string& name : Drain(q, kReader)) (name[0] == 'h' ? heavy : light).push_back(name);
    EXPECT_EQ(light, Names("n", 0, 5)) << c.what;
    // The heavy line kept its oldest, in order, with no gap: its newest went.
    ASSERT_FALSE(heavy.empty()) << c.what;
    EXPECT_EQ(heavy, Names("h", 0, static_cast<int>(heavy.size()))) << c.what;
    EXPECT_LT(heavy.size(), static_cast<size_t>(held)) << c.what;
  }
}

TEST(RelayQueue, AMachinesShareDoesNotGrowWithItsConnections) {
  RelayQueue q;
  q.AddTarget(kReader);
  // Twenty connections of machine A fill the backlog; machine B then sends
  // a little at a time and loses nothing while under half.
  for (int round = 0; round < 20; ++round) {
    for (ConnectionSerial c = 10; c < 30; ++c) q.Hold(kReader, R("a"), kA, c, kStart);
  }
  for (int i = 0; i < 25; ++i) EXPECT_TRUE(q.Hold(kReader, R("b" + std::to_string(i)), kB, 50, kStart)) << i;
  std::vector<std::string> b;
  for (const std::string& name : Drain(q, kReader)) {
    if (name[0] == 'b') b.push_back(name);
  }
  EXPECT_EQ(b, Names("b", 0, 25));
}

TEST(RelayQueue, TheHostsTotalCostsTheHeaviestTargetFirst) {
  constexpr size_t kBacklog = 64 * 1024, kTotal = 100 * 1024;
  RelayQueue q(kBacklog, kTotal);
  q.AddTarget(kReader);
  q.AddTarget(kOther);
  for (int i = 0; i < 60; ++i) q.Hold(kReader, R("r" + std::to_string(i)), kA, 10, kStart);
  size_t heavy = q.Held(kReader);
  EXPECT_LE(heavy, kBacklog);
  // The other target's relays fit only by taking from the heavy one's newest.
  for (int i = 0; i < 40; ++i) EXPECT_TRUE(q.Hold(kOther, R("o" + std::to_string(i)), kB, 20, kStart)) << i;
  EXPECT_LE(q.Total(), kTotal);
  EXPECT_LT(q.Held(kReader), heavy);
  EXPECT_EQ(Drain(q, kOther), Names("o", 0, 40));
  std::vector<std::string> reader = Drain(q, kReader);
  EXPECT_EQ(reader, Names("r", 0, static_cast<int>(reader.size())));
  // Answers count too: a target holding only answers past the total is cut.
  q.SetAnswers(kOther, kTotal + 1);
  EXPECT_TRUE(q.IsCut(kOther));
  EXPECT_EQ(q.TakeCut(), std::vector<ConnectionSerial>{kOther});
  EXPECT_FALSE(q.Hold(kOther, R("late"), kB, 20, kStart));
  EXPECT_EQ(q.Total(), 0u);
}

TEST(RelayQueue, ADepartedSourcesLineDrainsAndANewSerialStartsItsOwn) {
  RelayQueue q;
  q.AddTarget(kReader);
  for (int i = 0; i < 4; ++i) q.Hold(kReader, R("old" + std::to_string(i)), kA, 10, kStart);
  // Connection 10 has gone; 11 came on the same machine (perhaps with the
  // same socket number): a line of its own, taking turns with the old one.
  for (int i = 0; i < 4; ++i) q.Hold(kReader, R("new" + std::to_string(i)), kA, 11, kStart);
  EXPECT_EQ(Drain(q, kReader),
            (std::vector<std::string>{"old0", "new0", "old1", "new1", "old2", "new2", "old3", "new3"}));
  // A target that goes frees everything it held.
  q.Hold(kReader, R("x"), kA, 10, kStart);
  size_t held = q.Total();
  EXPECT_GT(held, 0u);
  EXPECT_EQ(q.RemoveTarget(kReader), held);
  EXPECT_EQ(q.Total(), 0u);
}

TEST(RelayQueue, ABroadcastIsHeldOnceWithEachTargetsTo) {
  RelayQueue q;
  q.AddTarget(kReader);
  q.AddTarget(kOther);
  Relay broadcast = R("all", 40);
  q.Hold(kReader, Relay{broadcast.wire, 102}, kA, 10, kStart);
  q.Hold(kOther, Relay{broadcast.wire, 103}, kA, 10, kStart);
  EXPECT_EQ(broadcast.wire.use_count(), 3);
  Relay out;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(q.Next(kOther, &out, kStart));
  out.WriteInto(bytes);
  EXPECT_EQ(bytes[9], 103);
  EXPECT_EQ((*broadcast.wire)[9], 0) << "the shared bytes stay as they were";
}

// A full backlog limits one reader, however much room the host's total has
// left: the rest of the total is for the other connections.
TEST(RelayQueue, OneReadersBacklogNotTheTotalLimitsIt) {
  constexpr size_t kBacklog = 20 * 1024, kTotal = 1024 * 1024;
  RelayQueue q(kBacklog, kTotal);
  q.AddTarget(kReader);
  int kept = 0;
  for (int i = 0; i < 100; ++i) kept += q.Hold(kReader, R("r" + std::to_string(i)), kA, 10, kStart);
  EXPECT_LE(q.Held(kReader), kBacklog);
  EXPECT_EQ(q.Total(), q.Held(kReader));
  EXPECT_EQ(kept, static_cast<int>((kBacklog - kLineBookkeeping) / CostOf(1000)));
  EXPECT_EQ(Drain(q, kReader), Names("r", 0, kept)) << "the oldest are kept";
}

// A target whose connection failed is cleared: what it held goes back to
// the host's total at once, not when the connection is dropped later.
TEST(RelayQueue, ClearingATargetFreesWhatItHeldFromTheTotal) {
  constexpr size_t kTotal = 100 * 1024;
  RelayQueue q(kNetMaxRelayBacklog, kTotal);
  q.AddTarget(kReader);
  q.AddTarget(kOther);
  for (int i = 0; i < 60; ++i) q.Hold(kReader, R("r"), kA, 10, kStart);
  for (int i = 0; i < 20; ++i) q.Hold(kOther, R("o"), kB, 20, kStart);
  const size_t other = q.Held(kOther);
  q.Clear(kReader);
  EXPECT_TRUE(q.Empty(kReader));
  EXPECT_EQ(q.Total(), other);
  // The freed room serves the others: nothing of kOther's is shed for it.
  for (int i = 0; i < 60; ++i) EXPECT_TRUE(q.Hold(kOther, R("o"), kB, 20, kStart)) << i;
  EXPECT_EQ(q.RemoveTarget(kReader), 0u);
  q.RemoveTarget(kOther);
  EXPECT_EQ(q.Total(), 0u);
}

struct Line {
  ConnectionSerial target;
  MachineKey machine;
  ConnectionSerial connection;
  const char* name;  // its relays are name0, name1, ...
  int count;
};

struct TieCase {
  const char* what;
  bool overTheTotal;  // the bound reached: the host's total, else the backlog
  std::vector<Line> before;
  Line newcomer;  // its count is 1
  bool newcomerKept;
  const char* loses;  // the line that loses its newest, or ""
};

// Room made for a newcomer when the holders tie: a newcomer whose own holds
// as much with it is dropped itself; of others holding equally most, the
// first (the lower address, the older connection) loses its newest.
TEST(RelayQueue, TiesGoAgainstTheNewcomerThenTheFirstInOrder) {
  constexpr ConnectionSerial kThird = 3;
  constexpr MachineKey kC = 0x7f000004;
  const TieCase cases[] = {
      {"the newcomer's machine holds as much as the heaviest",
       false,
       {{kReader, kA, 10, "a", 5}, {kReader, kB, 20, "b", 4}},
       {kReader, kB, 20, "b", 1},
       false,
       ""},
      {"the newcomer's connection holds as much as the heaviest of its machine",
       false,
       {{kReader, kA, 10, "a", 5}, {kReader, kA, 11, "b", 4}},
       {kReader, kA, 11, "b", 1},
       false,
       ""},
      {"two other machines hold equally most",
       false,
       {{kReader, kC, 30, "c", 5}, {kReader, kA, 10, "a", 5}},
       {kReader, kB, 20, "b", 1},
       true,
       "a"},
      {"two connections of the heaviest machine hold equally most",
       false,
       {{kReader, kA, 12, "c", 5}, {kReader, kA, 10, "a", 5}},
       {kReader, kB, 20, "b", 1},
       true,
       "a"},
      {"the newcomer's target holds as much as the heaviest",
       true,
       {{kReader, kA, 10, "a", 5}, {kOther, kB, 20, "b", 4}},
       {kOther, kB, 20, "b", 1},
       false,
       ""},
      {"two other targets hold equally most",
       true,
       {{kOther, kB, 20, "b", 5}, {kReader, kA, 10, "a", 5}},
       {kThird, kC, 30, "c", 1},
       true,
       "a"},
  };
  for (const TieCase& c : cases) {
    auto fill = [&](RelayQueue& q) {
      for (ConnectionSerial t : {kReader, kOther, kThird}) q.AddTarget(t);
      for (const Line& line : c.before) {
        for (int i = 0; i < line.count; ++i)
          ASSERT_TRUE(
              q.Hold(line.target, R(line.name + std::to_string(i)), line.machine, line.connection, kStart))
              << c.what;
      }
    };
    // The bound: all that is held before, and one byte less than the
    // newcomer needs besides.
    RelayQueue probe;
    fill(probe);
    const size_t bound = probe.Total() + CostOf(1000) - 1;
    RelayQueue q(c.overTheTotal ? kNetMaxRelayBacklog : bound, c.overTheTotal ? bound : kNetMaxHostHeld);
    fill(q);
    // The newcomer comes after its line's relays, if it has one.
    const Line& n = c.newcomer;
    std::vector<Line> want = c.before;
    auto own = std::find_if(want.begin(), want.end(), [&](const Line& line) {
      return line.target == n.target && line.connection == n.connection;
    });
    const int index = own == want.end() ? 0 : own->count;
    EXPECT_EQ(q.Hold(n.target, R(n.name + std::to_string(index)), n.machine, n.connection, kStart),
              c.newcomerKept)
        << c.what;
    if (c.newcomerKept && own != want.end()) ++own->count;
    if (c.newcomerKept && own == want.end()) want.push_back(n);
    for (Line& line : want) line.count -= std::string(line.name) == c.loses;
    for (ConnectionSerial t : {kReader, kOther, kThird}) {
      std::map<std::string, std::vector<std::string>> got;
      for (const std::string& name : Drain(q, t)) got[name.substr(0, 1)].push_back(name);
      for (const Line& line : want) {
        if (line.target == t) {
          EXPECT_EQ(got[line.name], Names(line.name, 0, line.count)) << c.what;
        }
      }
    }
  }
}

// A source sending 1000-byte messages to kReader as fast as the host reads
// it (eight a pass, a pass a millisecond: 8 MB/s), and a reader taking what
// its rate allows each pass; what the queue dropped and when the source was
// left unread.
struct Bulk {
  static constexpr ConnectionSerial kSource = 10;
  RelayQueue q;
  HoldBack holdBack;
  int sent = 0, dropped = 0, taken = 0, gaps = 0;
  size_t credit = 0;
  std::vector<bool> held;  // per pass

  Bulk() { q.AddTarget(kReader); }
  void Run(int fromMs, int toMs, size_t bytesPerSecond) {
    for (int ms = fromMs; ms < toMs; ++ms) {
      held.push_back(holdBack.Held(kSource, kA, q, At(ms)));
      for (int k = 0; k < 8 && !held.back(); ++k) {
        holdBack.Read(kSource);
        holdBack.SentTo(kSource, kReader);
        dropped += !q.Hold(kReader, R(std::to_string(sent++)), kA, kSource, At(ms));
      }
      credit += bytesPerSecond / 1000;
      Relay relay;
      while (credit >= 1000 && q.Next(kReader, &relay, At(ms))) {
        credit -= 1000;
        int number = std::stoi(NameOf(relay));
        gaps += number != taken;
        taken = number + 1;
      }
      if (q.Empty(kReader)) credit = std::min<size_t>(credit, 1000);
    }
  }
  bool HeldIn(int fromMs, int toMs) const {
    return std::find(held.begin() + fromMs, held.begin() + toMs, true) != held.begin() + toMs;
  }
};

struct PaceCase {
  size_t bytesPerSecond;
  bool heldBack;  // once a window has shown the reader's pace
};

// A reader that keeps up holds a faster source back and gets its bulk whole;
// a slow one holds it back only until a window has shown its pace, and then
// loses the newest relays past its backlog while the source is read on.
TEST(HoldBack, OnlyAReaderThatTakesAtPaceHoldsItsSourceBack) {
  const PaceCase cases[] = {{4000000, true}, {1000000, true}, {400000, true},
                            {150000, false}, {50000, false},  {20000, false}};
  for (const PaceCase& c : cases) {
    Bulk bulk;
    bulk.Run(0, 3000, c.bytesPerSecond);
    SCOPED_TRACE(std::to_string(c.bytesPerSecond) + " bytes a second");
    EXPECT_TRUE(bulk.HeldIn(0, 500)) << "a new line is judged on its bytes";
    EXPECT_EQ(bulk.HeldIn(600, 3000), c.heldBack);
    if (c.heldBack) {
      EXPECT_EQ(bulk.dropped, 0);
      EXPECT_EQ(bulk.gaps, 0);
      EXPECT_GE(bulk.taken, static_cast<int>(c.bytesPerSecond * 3 / 1000 * 9 / 10));
    } else {
      EXPECT_FALSE(bulk.held[2999]);
      EXPECT_GT(bulk.dropped, 0);
    }
  }
}

TEST(HoldBack, AReaderThatStopsHoldsItsSourceBackLessThanAWindow) {
  Bulk bulk;
  bulk.Run(0, 1000, 1000000);
  ASSERT_TRUE(bulk.HeldIn(900, 1000));
  bulk.Run(1000, 2000, 0);
  EXPECT_TRUE(bulk.held[1200]) << "a short pause of a reader that keeps up";
  EXPECT_FALSE(bulk.HeldIn(1500, 2000));
  EXPECT_EQ(bulk.gaps, 0);
}

// Every recent target's line must be full, and one of them at least taken
// at pace: one with room, or the host's own players, leave the source read,
// and so do readers that all take slowly or have stopped; a target no longer
// among its last sixteen messages' counts no more.
TEST(HoldBack, EveryRecentTargetIsFullAndOneTakesAtPace) {
  constexpr ConnectionSerial kSource = 10;
  RelayQueue q;
  HoldBack holdBack;
  q.AddTarget(kReader);
  q.AddTarget(kOther);
  auto send = [&](ConnectionSerial target, int count, RelayTime now) {
    for (int i = 0; i < count; ++i) {
      holdBack.Read(kSource);
      holdBack.SentTo(kSource, target);
      if (target != kOwnPlayers) q.Hold(target, R("s"), kA, kSource, now);
    }
  };
  EXPECT_FALSE(holdBack.Held(kSource, kA, q, At(0))) << "nothing sent yet";
  send(kReader, 60, At(0));
  EXPECT_FALSE(holdBack.Held(kSource, kA, q, At(0))) << "under the mark";
  send(kReader, 20, At(0));
  EXPECT_TRUE(holdBack.Held(kSource, kA, q, At(1))) << "a new line is judged on its bytes";
  struct Case {
    const char* what;
    ConnectionSerial other;
  };
  for (const Case& c : {Case{"a reader with room", kOther}, Case{"the host's own players", kOwnPlayers}}) {
    send(c.other, 1, At(2));
    EXPECT_FALSE(holdBack.Held(kSource, kA, q, At(2))) << c.what;
    send(kReader, static_cast<int>(kHoldBackRelays) - 1, At(2));
    EXPECT_FALSE(holdBack.Held(kSource, kA, q, At(2))) << c.what << " is still recent";
    send(kReader, 1, At(2));
    EXPECT_TRUE(holdBack.Held(kSource, kA, q, At(2))) << c.what << " no longer recent";
  }
  holdBack.Forget(kSource);
  EXPECT_FALSE(holdBack.Held(kSource, kA, q, At(2)));
  send(kReader, 1, At(2));
  EXPECT_TRUE(holdBack.Held(kSource, kA, q, At(2)));
  EXPECT_FALSE(holdBack.Held(kSource, kA, q, At(600))) << "took nothing for a window";
  // kReader takes 140 KB within the window; kOther, full, takes nothing.
  send(kReader, 200, At(600));
  Relay relay;
  for (int i = 0; i < 140; ++i) ASSERT_TRUE(q.Next(kReader, &relay, At(600)));
  send(kOther, 79, At(600));
  EXPECT_FALSE(holdBack.Held(kSource, kA, q, At(601))) << "only a reader that takes nothing is recent";
  send(kReader, 1, At(600));
  EXPECT_TRUE(holdBack.Held(kSource, kA, q, At(601))) << "a reader at pace beside one that takes nothing";
  EXPECT_FALSE(holdBack.Held(kSource, kA, q, At(1200))) << "and then neither takes for a window";
  q.RemoveTarget(kReader);
  EXPECT_FALSE(holdBack.Held(kSource, kA, q, At(601))) << "the reader at pace left";
}

TEST(DrainMeter, CountsTheLastWindowToATenth) {
  DrainMeter m;
  EXPECT_EQ(m.Within(At(0)), 0u);
  m.Add(At(0), 100);
  m.Add(At(120), 10);
  m.Add(At(499), 1);
  EXPECT_EQ(m.Within(At(499)), 111u);
  EXPECT_EQ(m.Within(At(500)), 11u) << "the first tenth has left the window";
  EXPECT_EQ(m.Within(At(650)), 1u);
  EXPECT_EQ(m.Within(At(1000)), 0u);
  // A long gap: what came before it counts no more.
  m.Add(At(980), 5);
  m.Add(At(5000), 7);
  EXPECT_EQ(m.Within(At(5000)), 7u);
  EXPECT_EQ(m.Within(At(5600)), 0u);
}

TEST(GiveBack, OncePerStepFallenNeverOnAnIdlePassOrSteadyTraffic) {
  constexpr size_t kMiB = 1024 * 1024;
  GiveBack giveBack(kMiB);
  int runs = 0;
  // Relays come and go at a steady 4 MiB, 100 MiB of them: nothing to give.
  for (int i = 0; i < 100 * 1024; ++i) runs += giveBack.Note(4 * kMiB + (i % 2) * 1024, 0);
  EXPECT_EQ(runs, 0);
  // The 4 MiB drain a kilobyte a pass: once for each MiB, never on the
  // idle passes between or after.
  for (size_t held = 4 * kMiB; held > 0; held -= 1024) {
    runs += giveBack.Note(held - 1024, 0);
    runs += giveBack.Note(held - 1024, 0);
  }
  EXPECT_EQ(runs, 4);
  for (int i = 0; i < 1000; ++i) runs += giveBack.Note(0, 0);
  EXPECT_EQ(runs, 4);
  // Connections that leave count, though they held no relays.
  for (int i = 0; i < 300; ++i) runs += giveBack.Note(0, 4096);
  EXPECT_EQ(runs, 5);
}

}  // namespace
