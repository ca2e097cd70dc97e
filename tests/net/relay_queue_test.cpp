// The host's relay queue pass by pass: turns in bytes per machine then per
// connection, the heaviest losing its newest, the backlog and the host's
// total, and when freed memory goes back. No sockets and no clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/RelayQueue.h"

namespace {

constexpr ConnectionSerial kReader = 1, kOther = 2;
constexpr MachineKey kA = 0x7f000002, kB = 0x7f000003;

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
  while (q.Next(target, &relay)) out.push_back(NameOf(relay));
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
      q.Hold(kReader, R("a" + std::to_string(c) + "." + std::to_string(i)), kA, c);
  }
  for (int i = 0; i < 24; ++i) q.Hold(kReader, R("b" + std::to_string(i), 250), kB, 20);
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
      q.Hold(kReader, R("f" + std::to_string(i)), kA + static_cast<MachineKey>(c), c);
  }
  // Some have gone out; then a seventh machine sends one small message.
  Relay relay;
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(q.Next(kReader, &relay));
  q.Hold(kReader, R("late", 30), kB + 100, 99);
  int position = 0;
  while (q.Next(kReader, &relay)) {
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
    while (q.Hold(kReader, R("h" + std::to_string(held)), c.heavyMachine, 10)) ++held;
    // The heavy line's own next one is dropped: it holds most.
    EXPECT_FALSE(q.Hold(kReader, R("h-over"), c.heavyMachine, 10)) << c.what;
    for (int i = 0; i < 5; ++i)
      EXPECT_TRUE(q.Hold(kReader, R("n" + std::to_string(i)), c.lightMachine, 20)) << c.what;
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
    for (ConnectionSerial c = 10; c < 30; ++c) q.Hold(kReader, R("a"), kA, c);
  }
  for (int i = 0; i < 25; ++i) EXPECT_TRUE(q.Hold(kReader, R("b" + std::to_string(i)), kB, 50)) << i;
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
  for (int i = 0; i < 60; ++i) q.Hold(kReader, R("r" + std::to_string(i)), kA, 10);
  size_t heavy = q.Held(kReader);
  EXPECT_LE(heavy, kBacklog);
  // The other target's relays fit only by taking from the heavy one's newest.
  for (int i = 0; i < 40; ++i) EXPECT_TRUE(q.Hold(kOther, R("o" + std::to_string(i)), kB, 20)) << i;
  EXPECT_LE(q.Total(), kTotal);
  EXPECT_LT(q.Held(kReader), heavy);
  EXPECT_EQ(Drain(q, kOther), Names("o", 0, 40));
  std::vector<std::string> reader = Drain(q, kReader);
  EXPECT_EQ(reader, Names("r", 0, static_cast<int>(reader.size())));
  // Answers count too: a target holding only answers past the total is cut.
  q.SetAnswers(kOther, kTotal + 1);
  EXPECT_TRUE(q.IsCut(kOther));
  EXPECT_EQ(q.TakeCut(), std::vector<ConnectionSerial>{kOther});
  EXPECT_FALSE(q.Hold(kOther, R("late"), kB, 20));
  EXPECT_EQ(q.Total(), 0u);
}

TEST(RelayQueue, ADepartedSourcesLineDrainsAndANewSerialStartsItsOwn) {
  RelayQueue q;
  q.AddTarget(kReader);
  for (int i = 0; i < 4; ++i) q.Hold(kReader, R("old" + std::to_string(i)), kA, 10);
  // Connection 10 has gone; 11 came on the same machine (perhaps with the
  // same socket number): a line of its own, taking turns with the old one.
  for (int i = 0; i < 4; ++i) q.Hold(kReader, R("new" + std::to_string(i)), kA, 11);
  EXPECT_EQ(Drain(q, kReader),
            (std::vector<std::string>{"old0", "new0", "old1", "new1", "old2", "new2", "old3", "new3"}));
  // A target that goes frees everything it held.
  q.Hold(kReader, R("x"), kA, 10);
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
  q.Hold(kReader, Relay{broadcast.wire, 102}, kA, 10);
  q.Hold(kOther, Relay{broadcast.wire, 103}, kA, 10);
  EXPECT_EQ(broadcast.wire.use_count(), 3);
  Relay out;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(q.Next(kOther, &out));
  out.WriteInto(bytes);
  EXPECT_EQ(bytes[9], 103);
  EXPECT_EQ((*broadcast.wire)[9], 0) << "the shared bytes stay as they were";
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
