// Hostile peers against a host: every case leaves the host serving the other
// players with nothing lost. Ordering makes the checks exact without timing:
// a connection's messages are handled in the order sent, so once a later
// "sentinel" has been relayed, everything sent before it has been handled.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "NetTestSupport.h"
#include "ResidentMemory.h"
#include "net/NetCommands.h"
#include "runtime/RuntimeGlobals.h"

using nettest::Flood;
using nettest::Int;
using nettest::Message;
using nettest::Peer;
using nettest::Registration;
using nettest::Text;
using nettest::Wire;
using nettest::S;
using nettest::Str;

namespace {

// How many messages of `length` characters from one sender a player's
// queue holds.
int Fits(size_t length) {
  return static_cast<int>((kNetMaxQueuedBytes - kNetSenderBookkeeping) / QueuedCost(length));
}
// A length whose messages fill a queue to its last byte: a newcomer's
// share's entry then costs a message more.
constexpr size_t kExact = 256;
static_assert((kNetMaxQueuedBytes - kNetSenderBookkeeping) % QueuedCost(kExact) == 0 &&
                  QueuedCost(kExact) > kNetSenderBookkeeping,
              "messages of kExact characters fill a queue exactly");

// text, padded with dots to length characters.
std::string Sized(std::string text, size_t length) {
  text.resize(length, '.');
  return text;
}

class HostilePeer : public nettest::HostedGame {
 protected:
  void SetUp() override {
    HostedGame::SetUp();
    if (HasFatalFailure()) return;
    victim = std::make_unique<Peer>(port);
    attacker = std::make_unique<Peer>(port);
    ASSERT_EQ(victim->Register("vic"), 102);
    ASSERT_EQ(attacker->Register("att"), 103);
  }
  void TearDown() override {
    victim.reset();
    attacker.reset();
    HostedGame::TearDown();
    nlSetStallTimeout(NL_DEFAULT_STALL_MS);
    nlSetDeafTimeout(NL_DEFAULT_DEAF_MS);
  }

  // Everything from `from` before this call has been handled once the
  // victim gets the sentinel; nothing else may reach the victim before it.
  void ExpectOnlySentinel(Peer& from, const std::string& what) {
    from.Send(Wire(3, victim->id, from.id, Text("sentinel")));
    Message m = victim->Read();
    EXPECT_EQ(m.Type(), 3) << what;
    EXPECT_EQ(m.From(), from.id) << what;
    EXPECT_EQ(m.Text(), "sentinel") << what;
  }

  // A new machine connects and registers, tried again 10 ms later while
  // the host turns it away; false when it never got in.
  bool ANewMachineGetsIn(int tries) {
    for (int i = 0; i < tries; ++i) {
      Peer late(port);
      late.Send(Wire(1, 0, -1, Registration("late", 0)));
      if (late.Read().Type() == 2) return true;
      usleep(10000);
    }
    return false;
  }

  std::unique_ptr<Peer> victim;
  std::unique_ptr<Peer> attacker;
};

TEST_F(HostilePeer, MalformedAndForgedMessagesAreDropped) {
  const int32_t vid = victim->id, aid = attacker->id;
  // Something private first, so stale buffer bytes would show.
  std::string secret(600, 's');
  attacker->Post(vid, secret);
  EXPECT_EQ(victim->Read().Text(), secret);

  std::vector<uint8_t> badMagic = Wire(3, vid, aid, Text("m"));
  badMagic[3] = 'M';
  std::vector<uint8_t> shortRegistration = Registration("short", 0);
  shortRegistration.resize(100);
  struct Case {
    const char* what;
    std::vector<uint8_t> wire;
  };
  const Case cases[] = {
      {"payload length above 1024", Wire(3, vid, aid, Text("x"), 2000, 40)},
      {"payload length 1025 in a full record", Wire(3, vid, aid, {}, 1025, 1044)},
      {"negative payload length", Wire(3, vid, aid, Text("x"), -5, 20)},
      {"packet shorter than its payload", Wire(3, vid, aid, {}, 1000, 20)},
      {"packet longer than its payload", Wire(3, vid, aid, Text("ab"), 2, 40)},
      {"19 bytes", Wire(3, vid, aid, {}, 0, 19)},
      {"magic off by one byte", badMagic},
      {"data with the victim as sender", Wire(3, vid, vid, Text("forged"))},
      {"data with the host's player as sender", Wire(3, vid, 101, Text("forged"))},
      {"data with the host as sender", Wire(3, vid, 0, Text("forged"))},
      {"request made as the victim", Wire(101, 0, vid)},
      {"name request made as the victim", Wire(103, 0, vid, Int(101))},
      {"id handed out as the host", Wire(2, 999, 0)},
      {"answer made as the host", Wire(101, 0, 0, Int(77))},
      {"unknown type as the host", Wire(150, 0, 0, Int(1))},
      {"request addressed to a player", Wire(101, vid, aid)},
      {"registration of the wrong length", Wire(1, 0, -1, shortRegistration)},
      {"leave for the victim", Wire(4, 0, vid)},
      {"leave for the host's player", Wire(4, 0, 101)},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(attacker->Send(c.wire)) << c.what;
    ExpectOnlySentinel(*attacker, c.what);
  }
  // Nothing was answered to the attacker either: its next frame is this answer.
  Message count = attacker->Ask(101);
  EXPECT_EQ(count.To(), aid);
  EXPECT_EQ(count.Value(), 3);  // ann, vic, att: nobody was made to leave
  EXPECT_EQ(COUNTPLAYERS(), 3);
  EXPECT_EQ(Str(LOOKUPPLAYERNAME(S("102"))), "vic");
  EXPECT_EQ(Str(ADDPLAYER(S("bo"))), "105");  // 104 is the host's machine entry
  EXPECT_EQ(Str(TAKEMESSAGE(S(ann))), "");
}

TEST_F(HostilePeer, ANameWithoutTerminatorIsCutAndNegativeIndexesAnswerZero) {
  std::vector<uint8_t> reg = Registration("", 0);
  std::fill(reg.begin() + 10, reg.begin() + 138, 'N');
  std::fill(reg.begin() + 138, reg.end(), 0xAB);
  attacker->Send(Wire(1, 0, -1, reg));
  Message answer = attacker->Read();
  ASSERT_EQ(answer.Type(), 2);
  Message name = victim->Ask(103, Int(answer.To()));
  EXPECT_EQ(name.Length(), 127);
  EXPECT_EQ(name.Text(), std::string(127, 'N'));
  EXPECT_EQ(Str(LOOKUPPLAYERNAME(S(std::to_string(answer.To())))), std::string(127, 'N'));
  for (int32_t n : {-1, -1000, INT32_MIN}) {
    Message id = victim->Ask(102, Int(n));
    EXPECT_EQ(id.Type(), 102);
    EXPECT_EQ(id.Value(), 0) << n;
  }
}

TEST_F(HostilePeer, RegistrationsPerConnectionAreCapped) {
  Peer flood(port);
  int32_t first = -1;
  for (int i = 0; i < kNetMaxPlayersPerConnection + 4; ++i) {
    flood.Send(Wire(1, 0, -1, Registration("f" + std::to_string(i), 0)));
  }
  for (int i = 0; i < kNetMaxPlayersPerConnection + 4; ++i) {
    Message m = flood.Read();
    ASSERT_EQ(m.Type(), 2) << i;
    if (i < kNetMaxPlayersPerConnection) {
      EXPECT_GE(m.To(), kNetFirstPlayerId) << i;
      if (first < 0) first = m.To();
    } else {
      // Over the cap: answered all the same, with a refusal.
      EXPECT_EQ(m.raw, Wire(2, 0, 0, Int(kNetRefusedId))) << i;
    }
  }
  flood.id = first;
  flood.Post(first, "mine");  // to itself: comes back after any answer left
  Message m = flood.Read();
  EXPECT_EQ(m.Type(), 3);
  EXPECT_EQ(m.Text(), "mine");
  EXPECT_EQ(victim->Ask(101).Value(), 3 + kNetMaxPlayersPerConnection);
}

TEST_F(HostilePeer, ADroppedConnectionTakesAllItsPlayersAndBadFramingDropsIt) {
  for (int round = 0; round < 2; ++round) {
    auto peer = std::make_unique<Peer>(port);
    for (int i = 0; i < 3; ++i) peer->Register("p" + std::to_string(i));
    EXPECT_EQ(victim->Ask(101).Value(), 6);
    if (round == 0) {
      peer.reset();  // a peer that disconnects
    } else {
      uint8_t bad[] = {0xFF, 0xFF, 'K', 'V'};  // a framing length no packet has
      rawpeer::SendBytes(peer->fd, bad, sizeof bad);
      EXPECT_TRUE(rawpeer::SeesEnd(peer->fd));
    }
    int32_t count = -1;
    for (int i = 0; i < 3000 && count != 3; ++i) {
      count = victim->Ask(101).Value();
      if (count != 3) usleep(10000);
    }
    EXPECT_EQ(count, 3) << round;
  }
}

TEST_F(HostilePeer, QueuesOfPlayersThatNeverTakeAreCapped) {
  const int fits = Fits(1000);
  for (int i = 0; i < fits + 50; ++i) attacker->Post(101, Sized("m" + std::to_string(i), 1000));
  ExpectOnlySentinel(*attacker, "flood");
  int taken = 0;
  std::string first = Str(TAKEMESSAGE(S(ann)));
  EXPECT_EQ(first, Sized("m0", 1000));  // the oldest are kept, the overflow dropped
  for (taken = 1; Str(TAKEMESSAGE(S(ann))).size() > 0; ++taken) {
  }
  EXPECT_EQ(taken, fits);
}

TEST_F(HostilePeer, MoreThanAHundredConnectionsAreClosedAtOnce) {
  // Three connections are live (the host's own, victim, attacker).
  std::vector<std::unique_ptr<Peer>> crowd;
  for (int i = 0; i < 100; ++i) crowd.push_back(std::make_unique<Peer>(port));
  int served = 0, closed = 0;
  for (auto& p : crowd) {
    p->Send(Wire(1, 0, -1, Registration("c", 0)));
    Message m = p->Read();
    if (m.Type() == 2) ++served;
    if (m.raw.empty()) ++closed;
  }
  EXPECT_EQ(served, kNetMaxClients - 3);
  EXPECT_EQ(closed, 3);
  // Leaving makes room again.
  crowd.clear();
  EXPECT_TRUE(ANewMachineGetsIn(3000));  // generous: a loaded machine frees the slots late
  EXPECT_EQ(victim->Ask(104).Value(), 1);
}

TEST_F(HostilePeer, HalfPacketsAndAPeerThatStopsReadingHoldNobody) {
  Peer slow(port);
  uint8_t half[] = {0, 40, 'K', 'V', 'X', 'N', 3};
  rawpeer::SendBytes(slow.fd, half, sizeof half);
  EXPECT_EQ(victim->Ask(101).Value(), 3);

  nlSetDeafTimeout(300);
  Peer deaf(port);
  int32_t deafId = deaf.Register("deaf");
  std::string big(1000, 'b');
  // Far more than the socket buffers hold: relays to it are dropped, and
  // once it has taken nothing for the deaf time it is cut.
  for (int i = 0; i < 20000; ++i) attacker->Post(deafId, big);
  Message answer = attacker->Ask(101);
  EXPECT_EQ(answer.Type(), 101);
  int32_t count = -1;
  for (int i = 0; i < 3000 && count != 3; ++i) {
    count = victim->Ask(101).Value();
    if (count != 3) usleep(10000);
  }
  EXPECT_EQ(count, 3);  // the deaf peer was dropped
  EXPECT_EQ(COUNTPLAYERS(), 3);
  EXPECT_TRUE(rawpeer::SeesEnd(deaf.fd));
  EXPECT_TRUE(StopSession(*netSession));
}

// What a client that keeps reading saw, frame by frame, until the answer of
// type `last` came, its stream ended or a wait ran out.
struct Reading {
  int data = 0;                 // relayed messages for its player
  std::vector<int32_t> counts;  // answers to its count requests
  int malformed = 0;            // frames no host would send it
  bool ended = false;
};

Reading ReadUntilAnswer(Peer& peer, uint8_t last, int pauseUs) {
  Reading seen;
  for (;;) {
    Message m = peer.Read();
    if (m.raw.empty()) {
      seen.ended = true;
      return seen;
    }
    bool whole =
        m.raw.size() >= 20 && m.Length() >= 0 && m.raw.size() == static_cast<size_t>(m.Length()) + 20;
    if (!whole || m.To() != peer.id) {
      ++seen.malformed;
    } else if (m.Type() == 3) {
      ++seen.data;
    } else if (m.Type() == 101) {
      seen.counts.push_back(m.Value());
    } else if (m.Type() != last) {
      ++seen.malformed;
    }
    if (m.Type() == last) return seen;
    if (pauseUs > 0) usleep(static_cast<useconds_t>(pauseUs));
  }
}

TEST_F(HostilePeer, AFloodNeverCutsAClientThatKeepsReading) {
  const int32_t vid = victim->id;
  // The victim takes a frame a millisecond: steadily, and far slower than
  // the flood, so its backlog at the host stays full throughout.
  Reading seen;
  std::thread reader([&] { seen = ReadUntilAnswer(*victim, NetMsgJoin, 1000); });
  Flood flood(port, 8, vid);
  int asked = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  for (; std::chrono::steady_clock::now() < end; ++asked) {
    victim->Send(Wire(101, 0, vid));
    usleep(250000);
  }
  flood.Stop();
  victim->Send(Wire(104, 0, vid));
  reader.join();
  EXPECT_FALSE(seen.ended);
  EXPECT_EQ(seen.malformed, 0);
  EXPECT_GT(seen.data, 0);
  // Every request answered, and its records all kept.
  EXPECT_EQ(seen.counts, std::vector<int32_t>(static_cast<size_t>(asked), 3));
  EXPECT_EQ(COUNTPLAYERS(), 3);
  EXPECT_EQ(Str(LOOKUPPLAYERNAME(S(std::to_string(vid)))), "vic");
}

TEST_F(HostilePeer, APeerThatPausesDuringBroadcastsKeepsItsConnection) {
  const int32_t vid = victim->id;
  {
    Flood flood(port, 8, -1);
    usleep(400000);  // the victim reads nothing meanwhile
  }
  victim->Send(Wire(101, 0, vid));
  victim->Send(Wire(104, 0, vid));
  Reading seen = ReadUntilAnswer(*victim, NetMsgJoin, 0);
  EXPECT_FALSE(seen.ended);
  EXPECT_EQ(seen.malformed, 0);
  EXPECT_GT(seen.data, 0);
  EXPECT_EQ(seen.counts, std::vector<int32_t>{3});
  EXPECT_EQ(COUNTPLAYERS(), 3);
}

// Asks the victim's count until it is want, a bounded number of times.
int32_t CountSettlesAt(Peer& asker, int32_t want) {
  int32_t count = -1;
  for (int i = 0; i < 500 && count != want; ++i) {
    count = asker.Ask(101).Value();
    if (count != want) usleep(10000);
  }
  return count;
}

TEST_F(HostilePeer, ARefusedRegistrationTakesNoLaterAnswer) {
  // ann, the machine entry and 14 more fill the host's own connection.
  EXPECT_EQ(COUNTPLAYERS(), 3);
  std::vector<std::string> ids{ann};
  for (int i = 2; i < kNetMaxPlayersPerConnection; ++i)
    ids.push_back(Str(ADDPLAYER(S("p" + std::to_string(i)))));
  EXPECT_EQ(ids.back(), std::to_string(104 + 14));
  EXPECT_EQ(Str(ADDPLAYER(S("over"))), "-1");
  EXPECT_EQ(DROPPLAYER(S(ids[1])), 1);
  std::string again = Str(ADDPLAYER(S("again")));
  EXPECT_GE(atoi(again.c_str()), kNetFirstPlayerId) << again;
  EXPECT_EQ(Str(ADDPLAYER(S("over"))), "-1");
  EXPECT_EQ(DROPPLAYER(S(ids[2])), 1);
  EXPECT_GE(atoi(Str(ADDPLAYER(S("third"))).c_str()), kNetFirstPlayerId);
  EXPECT_EQ(Str(LOOKUPPLAYERNAME(S(again))), "again");
}

TEST_F(HostilePeer, TheSessionCapIsExactAndFreedWhenTheFloodLeaves) {
  // More registrations than the session holds, all sent before any answer
  // is read, so many are read in one pass of the host.
  std::vector<std::unique_ptr<Peer>> flood;
  for (int i = 0; i < 70; ++i) flood.push_back(std::make_unique<Peer>(port));
  for (auto& p : flood) {
    std::vector<uint8_t> many;
    for (int r = 0; r < kNetMaxPlayersPerConnection; ++r) {
      std::vector<uint8_t> m = Wire(1, 0, -1, Registration("f", 0));
      many.push_back(static_cast<uint8_t>(m.size() >> 8));
      many.push_back(static_cast<uint8_t>(m.size()));
      many.insert(many.end(), m.begin(), m.end());
    }
    ASSERT_TRUE(rawpeer::SendBytes(p->fd, many.data(), many.size()));
  }
  int granted = 0, refused = 0;
  for (auto& p : flood) {
    for (int r = 0; r < kNetMaxPlayersPerConnection; ++r) {
      Message m = p->Read();
      ASSERT_EQ(m.Type(), 2);
      if (m.To() >= kNetFirstPlayerId) ++granted;
      if (m.To() == 0) ++refused;
    }
  }
  EXPECT_EQ(3 + granted, kNetMaxPlayers);  // ann, vic, att and the flood
  EXPECT_EQ(granted + refused, 70 * kNetMaxPlayersPerConnection);
  EXPECT_EQ(victim->Ask(101).Value(), kNetMaxPlayers);
  EXPECT_EQ(Str(ADDPLAYER(S("full"))), "-1");
  EXPECT_EQ(COUNTPLAYERS(), 0);  // the host's own machine entry is refused too
  flood.clear();
  EXPECT_EQ(CountSettlesAt(*victim, 3), 3);
  std::string id = Str(ADDPLAYER(S("after")));
  EXPECT_GE(atoi(id.c_str()), kNetFirstPlayerId) << id;
  EXPECT_EQ(COUNTPLAYERS(), 4);
  EXPECT_EQ(Str(LOOKUPPLAYERNAME(S(id))), "after");
}

TEST_F(HostilePeer, ABroadcastFloodLeavesTheHostsOwnLinkAlone) {
  victim.reset();
  attacker.reset();
  // Fourteen players on the host, and its machine entry.
  EXPECT_EQ(COUNTPLAYERS(), 1);
  for (int i = 0; i < 13; ++i) EXPECT_NE(Str(ADDPLAYER(S("h"))), "-1");
  // Machines that broadcast get no broadcasts themselves: every relay goes
  // to the host's players, on its own connection, far faster than one pass
  // of the host reads that connection.
  std::vector<std::unique_ptr<Peer>> senders;
  for (int i = 0; i < 40; ++i) {
    senders.push_back(std::make_unique<Peer>(port));
    senders.back()->Register("m", 1);
    timeval limit{0, 200000};
    setsockopt(senders.back()->fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  }
  std::string text(1000, 'b');
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (int round = 0; round < 120 && std::chrono::steady_clock::now() < end; ++round) {
    for (auto& p : senders) p->Post(-1, text);
  }
  senders.clear();
  // Everything sent has been relayed once ann's queue stays empty a while.
  int took = 0;
  for (int quiet = 0, i = 0; quiet < 500 && i < 20000; ++i) {
    if (Str(TAKEMESSAGE(S(ann))).empty()) {
      ++quiet;
      usleep(1000);
    } else {
      quiet = 0;
      ++took;
    }
  }
  EXPECT_GT(took, 0);
  EXPECT_EQ(COUNTPLAYERS(), 14);
  std::string id = Str(ADDPLAYER(S("bo")));
  EXPECT_GE(atoi(id.c_str()), kNetFirstPlayerId) << id;
  EXPECT_EQ(POSTMESSAGE(S(ann), S(id), S("still here")), 1);
  std::string got;
  for (int i = 0; i < 3000 && got.empty(); ++i) {
    got = Str(TAKEMESSAGE(S(id)));
    if (got.empty()) usleep(1000);
  }
  EXPECT_EQ(got, "still here");
}

TEST_F(HostilePeer, DeafPeersDelayNobody) {
  nlSetDeafTimeout(300);
  std::vector<std::unique_ptr<Peer>> deaf;
  for (int i = 0; i < 4; ++i) {
    // A small window, so little fills it.
    deaf.push_back(std::make_unique<Peer>(0));
    deaf.back()->fd = rawpeer::ConnectSmallWindow(port);
    ASSERT_GE(deaf.back()->fd, 0);
    deaf.back()->Register("deaf");
  }
  // More for each than the system holds for a connection.
  std::vector<std::unique_ptr<Peer>> flooders;
  for (int i = 0; i < 7; ++i) {
    flooders.push_back(std::make_unique<Peer>(port));
    flooders.back()->Register("f", 1);
  }
  std::atomic<bool> done{false};
  std::vector<std::thread> flood;
  for (auto& f : flooders) {
    flood.emplace_back([&, peer = f.get()] {
      std::string big(1000, 'd');
      for (int i = 0; i < 2000 && !done; ++i) peer->Post(deaf[static_cast<size_t>(i) % deaf.size()]->id, big);
    });
  }
  // The host answers its own requests all the while, until every deaf
  // peer has been cut.
  int asked = 0, answered = 0, count = -1;
  for (; asked < 100 && count != 3; ++asked) {
    count = COUNTPLAYERS();
    answered += count >= 3;
    usleep(20000);
  }
  done = true;
  for (std::thread& t : flood) t.join();
  EXPECT_EQ(answered, asked);
  EXPECT_EQ(count, 3);
}

TEST_F(HostilePeer, ConnectionsThatNeverFinishAMessageAreClosed) {
  nlSetStallTimeout(300);
  auto framed = [](const std::vector<uint8_t>& packet) {
    std::vector<uint8_t> frame{static_cast<uint8_t>(packet.size() >> 8), static_cast<uint8_t>(packet.size())};
    frame.insert(frame.end(), packet.begin(), packet.end());
    return frame;
  };
  std::vector<uint8_t> noMagic = Wire(3, 0, 0, Text("x"));
  noMagic[0] = 'X';
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Packets that are whole but no session message do not count as speaking.
  const Case cases[] = {
      {"half a packet", {0, 40, 'K', 'V', 'X', 'N', 3}},
      {"nothing", {}},
      {"a packet of one byte", {0, 1, 'x'}},
      {"a packet without the magic", framed(noMagic)},
      {"a message shorter than its length", framed(Wire(3, 0, 0, {}, 1000, 20))},
      // Whole session messages the host never acts on do not either.
      {"a message of a type the host never serves", framed(Wire(0, 0, 0))},
      {"a request for a player of another connection", framed(Wire(101, 0, 102))},
  };
  for (const Case& c : cases) {
    // Three connections are live: the host's own, victim, attacker.
    std::vector<std::unique_ptr<Peer>> idle;
    for (int i = 0; i < kNetMaxClients - 3; ++i) {
      idle.push_back(std::make_unique<Peer>(port));
      if (!c.bytes.empty()) rawpeer::SendBytes(idle.back()->fd, c.bytes.data(), c.bytes.size());
    }
    EXPECT_TRUE(ANewMachineGetsIn(300)) << c.what;
    int ended = 0;
    for (auto& p : idle) {
      if (!rawpeer::SeesEnd(p->fd)) break;
      ++ended;
    }
    EXPECT_EQ(ended, kNetMaxClients - 3) << c.what;
    EXPECT_EQ(victim->Ask(104).Value(), 1);  // the ones that spoke stay
  }
}

TEST_F(HostilePeer, AClientLaggingALittleLosesNoMessages) {
  // Its small window is soon full: the rest waits at the host meanwhile.
  Peer lagging(0);
  lagging.fd = rawpeer::ConnectSmallWindow(port);
  ASSERT_GE(lagging.fd, 0);
  int32_t id = lagging.Register("lag");
  constexpr int kPosts = 200;  // some 200 KB: about twice what the systems hold
  for (int i = 0; i < kPosts; ++i) attacker->Post(id, std::to_string(i) + std::string(1000, 'l'));
  EXPECT_EQ(attacker->Ask(101).Type(), 101);  // every post has been served
  usleep(200000);
  int got = 0;
  for (; got < kPosts; ++got) {
    Message m = lagging.Read();
    if (m.Type() != 3 || m.Text() != std::to_string(got) + std::string(1000, 'l')) break;
  }
  EXPECT_EQ(got, kPosts);
}

TEST_F(HostilePeer, HandleNumbersComeRoundAgainWithoutTakingALiveOne) {
  // Many connections come and go: the numbers run past the largest.
  nlSetNextHandle(INT32_MAX - 2);
  for (int i = 0; i < 5; ++i) {
    Peer p(port);
    ASSERT_GE(p.Register("w"), kNetFirstPlayerId) << i;
  }
  // The next number is one in use: it is passed over.
  nlSetNextHandle(netSession->listenSocket);
  for (int i = 0; i < 3; ++i) {
    Peer p(port);
    ASSERT_GE(p.Register("x"), kNetFirstPlayerId) << i;
  }
  EXPECT_EQ(CountSettlesAt(*victim, 3), 3);
  EXPECT_EQ(COUNTPLAYERS(), 3);
  EXPECT_EQ(POSTMESSAGE(S(ann), S("102"), S("through")), 1);
  EXPECT_EQ(victim->Read().Text(), "through");
}

TEST_F(HostilePeer, PlayerIdsComeRoundPastTheLargestSkippingLiveOnes) {
  // As if two thousand million registrations had come and gone.
  nlMutexLock(&netSession->mutex);
  netSession->nextPlayerId = INT32_MAX - 1;
  nlMutexUnlock(&netSession->mutex);
  Peer late(port);
  EXPECT_EQ(late.Register("a"), INT32_MAX - 1);
  EXPECT_EQ(late.Register("b"), INT32_MAX);
  EXPECT_EQ(late.Register("c"), 104);  // 101 to 103 are still registered
  // The host's own commands still work: its machine entry takes 105.
  EXPECT_EQ(COUNTPLAYERS(), 6);
  std::string id = Str(ADDPLAYER(S("bo")));
  EXPECT_EQ(id, "106");
  late.id = INT32_MAX;
  late.Post(victim->id, "from the top");
  Message m = victim->Read();
  EXPECT_EQ(m.From(), INT32_MAX);
  EXPECT_EQ(m.Text(), "from the top");
  EXPECT_EQ(POSTMESSAGE(S(id), S(std::to_string(INT32_MAX - 1)), S("down")), 1);
  m = late.Read();
  EXPECT_EQ(m.To(), INT32_MAX - 1);
  EXPECT_EQ(m.Text(), "down");

  // Round once more: the largest is still live, the victim's id is free.
  victim.reset();
  EXPECT_EQ(CountSettlesAt(*attacker, 6), 6);
  nlMutexLock(&netSession->mutex);
  netSession->nextPlayerId = INT32_MAX;
  nlMutexUnlock(&netSession->mutex);
  EXPECT_EQ(late.Register("d"), 102);
  EXPECT_EQ(Str(LOOKUPPLAYERNAME(S("102"))), "d");
}

}  // namespace

// --- what a slow reader gets, and what the host holds meanwhile -------------

namespace {

// Every message `from` sent before this has been handled once `to` gets the
// sentinel: a connection's messages are handled in the order sent. Frames
// before it are counted, not checked.
void Handled(Peer& from, Peer& to) {
  from.Send(Wire(3, to.id, from.id, Text("handled")));
  for (int i = 0; i < 100000; ++i) {
    Message m = to.Read();
    ASSERT_FALSE(m.raw.empty());
    if (m.From() == from.id && m.Text() == "handled") return;
  }
  FAIL() << "no sentinel";
}

// Fills the host's backlog for `to`, which reads nothing meanwhile: each
// sender posts `count` messages of 1000 bytes, numbered, and is then known
// to be served (its count request answered, so everything before it was).
void Fill(std::vector<Peer*> senders, int32_t to, int count) {
  for (Peer* p : senders) {
    for (int i = 0; i < count; ++i) p->Post(to, std::to_string(i) + "." + std::string(990, 'f'));
    EXPECT_EQ(p->Ask(101).Type(), 101);
  }
}

// What a reader saw: the position (from 1) of every frame from one sender.
struct Positions {
  std::map<int32_t, std::vector<int>> of;  // sender -> positions
  int frames = 0;
};

// Reads frames until `last` says so or `most` frames were read; a relay is
// filed under its sender, anything else under minus its type.
template <typename Last>
Positions ReadFrames(Peer& reader, int most, Last last) {
  Positions seen;
  while (seen.frames < most) {
    Message m = reader.Read();
    if (m.raw.empty()) break;
    seen.of[m.Type() == 3 ? m.From() : -m.Type()].push_back(++seen.frames);
    if (last(m)) break;
  }
  return seen;
}

}  // namespace

namespace {

// Waits until the host's worker has begun `passes` more passes (at most
// kWaitMs): one whole pass has then run after this call.
void PassesRun(NetSession& session, uint32_t passes) {
  auto count = [&] {
    nlMutexLock(&session.mutex);
    uint32_t n = session.workerPasses;
    nlMutexUnlock(&session.mutex);
    return n;
  };
  uint32_t from = count();
  for (int i = 0; i < rawpeer::kWaitMs && count() - from < passes; ++i) usleep(1000);
}

}  // namespace

TEST_F(HostilePeer, AnAnswerWaitsBehindAFewKilobytesOfRelaysAtMost) {
  // A small window: what the reader's own system holds is a few frames.
  Peer slow(port, 4096);
  slow.Register("slow");
  Fill({attacker.get()}, slow.id, 400);  // far more than every buffer on the way
  slow.Send(Wire(101, 0, slow.id));
  // A whole pass after the request came has answered it; only then does the
  // reader take anything, so what it takes cannot let more relays in first.
  // The passes are counted from when the host's side holds the request.
  ASSERT_TRUE(rawpeer::Delivered(slow.fd));
  PassesRun(*netSession, 2);
  Positions seen = ReadFrames(slow, 2000, [](const Message& m) { return m.Type() == 101; });
  ASSERT_EQ(seen.of[-101].size(), 1u);
  // The reader's window and what waits unsent at the host (kNetRelayFeedBytes
  // and one message): about a dozen relays of 1000 bytes, never the backlog.
  EXPECT_LE(seen.of[-101][0], 20) << "relays ahead of the answer";
}

// A reader with a small window that reads nothing yet, and six machines that
// have filled the host's backlog for it.
struct FloodedReader {
  explicit FloodedReader(uint16_t port) : slow(port, 4096) {
    slow.Register("slow");
    std::vector<Peer*> senders;
    for (int i = 0; i < 6; ++i) {
      flooders.push_back(std::make_unique<Peer>(port));
      flooders.back()->Register("f", 1);
      senders.push_back(flooders.back().get());
    }
    Fill(senders, slow.id, 60);  // more than the backlog holds
  }
  Peer slow;
  std::vector<std::unique_ptr<Peer>> flooders;
};

TEST_F(HostilePeer, TurnsAreMeasuredInBytesAndALaterSourceGetsOneAtOnce) {
  FloodedReader flooded(port);
  Peer& slow = flooded.slow;
  // A source that connects after the flooders, with small messages.
  Peer honest(port);
  honest.Register("honest");
  constexpr int kSmall = 30;
  for (int i = 0; i < kSmall; ++i) honest.Post(slow.id, "s" + std::to_string(i));
  EXPECT_EQ(honest.Ask(101).Type(), 101);
  Positions seen = ReadFrames(slow, 3000, [&](const Message& m) {
    return m.From() == honest.id && m.Text() == "s" + std::to_string(kSmall - 1);
  });
  const std::vector<int>& small = seen.of[honest.id];
  ASSERT_EQ(small.size(), static_cast<size_t>(kSmall)) << "after " << seen.frames << " frames";
  // What was on its way already (the reader's window, a few kilobytes at the
  // host), then a turn for each of the seven lines: the late source's first
  // comes within a round, and all its 30 small ones (some three turns'
  // bytes) within three, behind a few of the flooders' messages, not one a
  // round.
  EXPECT_LE(small.front(), 12 + 7) << "frames before the late source's first";
  EXPECT_LE(small.back() - kSmall, 12 + 2 * 7) << "other frames before its last";
}

TEST_F(HostilePeer, ASenderOfSmallMessagesIsWeighedByTheirBytes) {
  // A full backlog, and a source of many small messages: in bytes it holds
  // far less than each flooder, though its messages' bookkeeping is more.
  FloodedReader flooded(port);
  Peer& slow = flooded.slow;
  constexpr int kSmall = 500;
  for (int i = 0; i < kSmall; ++i) victim->Post(slow.id, "s" + std::to_string(i));
  EXPECT_EQ(victim->Ask(101).Type(), 101);
  std::string last = "s" + std::to_string(kSmall - 1);
  Positions seen =
      ReadFrames(slow, 3000, [&](const Message& m) { return m.From() == victim->id && m.Text() == last; });
  EXPECT_EQ(seen.of[victim->id].size(), static_cast<size_t>(kSmall));
}

TEST_F(HostilePeer, AMachineGetsItsShareHoweverManyConnectionsAnotherOpens) {
  // A reader of 100 KB/s with a small window; 20 connections from one
  // machine flood it, and another machine sends it a sixth of that rate:
  // more than a 21st, less than half.
  Peer slow(port, 4096);
  slow.Register("slow");
  Flood flood(port, 20, slow.id, "127.0.0.2");
  Peer honest(port, 0, "127.0.0.3");
  honest.Register("honest");
  constexpr int kHonest = 45, kMostFrames = 600, kFirstAt = 20, kEvery = 6;
  constexpr long kReaderBytesPerSecond = 100000;
  // The reader posts the honest machine's messages itself, at a frame it
  // knows, so a busy machine's scheduling cannot put frames between the
  // count and the sending.
  int frames = 0, posted = 0;
  std::vector<int> sentAt(kHonest), arrivedAt(kHonest, 0);  // in frames the reader had read
  auto start = std::chrono::steady_clock::now();
  long bytes = 0;
  while (frames < kMostFrames && arrivedAt[kHonest - 1] == 0) {
    if (posted < kHonest && frames >= kFirstAt + posted * kEvery) {
      sentAt[static_cast<size_t>(posted)] = frames;
      honest.Post(slow.id, std::to_string(posted) + "." + std::string(990, 'h'));
      ++posted;
    }
    Message m = slow.Read();
    if (m.raw.empty()) break;
    ++frames;
    bytes += static_cast<long>(m.raw.size()) + 2;
    int i = atoi(m.Text().c_str());
    if (m.From() == honest.id && i >= 0 && i < kHonest) arrivedAt[static_cast<size_t>(i)] = frames;
    for (;;) {
      auto took = std::chrono::steady_clock::now() - start;
      if (bytes * 1000000 <=
          std::chrono::duration_cast<std::chrono::microseconds>(took).count() * kReaderBytesPerSecond)
        break;
      usleep(1000);
    }
  }
  int arrived = 0, longestWait = 0;
  for (int i = 0; i < kHonest; ++i) {
    if (arrivedAt[static_cast<size_t>(i)] == 0) continue;
    ++arrived;
    longestWait = std::max(longestWait, arrivedAt[static_cast<size_t>(i)] - sentAt[static_cast<size_t>(i)]);
  }
  printf("honest machine: %d of %d messages, the longest wait %d frames, %d frames read\n", arrived, kHonest,
         longestWait, frames);
  // Each machine's share is half: the honest one loses nothing, and waits
  // behind what is on its way (the reader's window and a few kilobytes at
  // the host, about 12 frames), what the host's pass under way adds before
  // the next one reads the message (as much again), as much again ahead of
  // it once read, and a round of two machines: some 40 frames on a busy
  // machine, about 10 on an idle one, where turns per connection make it
  // hundreds.
  EXPECT_EQ(arrived, kHonest);
  EXPECT_LE(longestWait, 60) << "frames read between sending and arrival";
}

TEST_F(HostilePeer, AnOverflowCostsTheHeaviestSenderItsNewestOnly) {
  // A full backlog at the host, and a message from another sender: the
  // flooder's first messages arrive in order with no gap, and the other
  // sender's too.
  Peer slow(port, 4096);
  slow.Register("slow");
  Fill({attacker.get()}, slow.id, 400);
  victim->Post(slow.id, "0.other");
  Handled(*victim, *attacker);
  std::vector<int> got;
  bool other = false;
  for (int i = 0; i < 1000 && (got.size() < 100 || !other); ++i) {
    Message m = slow.Read();
    ASSERT_FALSE(m.raw.empty());
    if (m.From() == attacker->id) got.push_back(atoi(m.Text().c_str()));
    other = other || (m.From() == victim->id && m.Text() == "0.other");
  }
  EXPECT_TRUE(other);
  ASSERT_GE(got.size(), 100u);
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], static_cast<int>(i)) << "a gap in the stream";

  // A full player queue: the sender holding most loses its newest, as many
  // as the newcomer needs (the victim's first message also pays for its
  // share's entry: two of the attacker's).
  const int fits = Fits(kExact);
  for (int i = 0; i < fits; ++i) attacker->Post(101, Sized(std::to_string(i) + ".m", kExact));
  EXPECT_EQ(attacker->Ask(101).Type(), 101);
  victim->Post(101, Sized("v", kExact));
  Handled(*victim, *attacker);
  std::vector<std::string> queue;
  for (std::string text; !(text = Str(TAKEMESSAGE(S(ann)))).empty();) queue.push_back(text);
  ASSERT_EQ(queue.size(), static_cast<size_t>(fits - 1));
  for (int i = 0; i + 2 < fits; ++i) ASSERT_EQ(queue[i], Sized(std::to_string(i) + ".m", kExact));
  EXPECT_EQ(queue.back(), Sized("v", kExact));
}

namespace {

// Ends the test program when a scenario is still running long after it
// should have ended: a worker that spins under the session lock would hang
// every command for ever.
class Watchdog {
 public:
  explicit Watchdog(const char* what)
      : thread_([this, what] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!ended_.wait_for(lock, std::chrono::seconds(rawpeer::kWaitMs / 1000 * 4),
                               [this] { return done_; })) {
            fprintf(stderr, "%s: still running; the session is stuck\n", what);
            abort();
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    ended_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace

TEST_F(HostilePeer, TakenMessagesCountAgainstNobody) {
  Watchdog watchdog("TakenMessagesCountAgainstNobody");
  Peer third(port);
  third.Register("third");
  auto post = [&](Peer& from, int count, const std::string& text) {
    for (int i = 0; i < count; ++i) from.Post(101, text);
    EXPECT_EQ(from.Ask(101).Type(), 101);  // all of them handled
  };
  auto takeAll = [&] {
    std::map<std::string, int> from;
    for (std::string text; !(text = Str(TAKEMESSAGE(S(ann)))).empty();) ++from[Str(QUERYMESSAGESENDER())];
    return from;
  };
  // The attacker fills the host player's queue twice, and every message is
  // taken; then the victim fills it.
  const int fits = Fits(kExact);
  for (int round = 0; round < 2; ++round) {
    post(*attacker, fits, Sized("a", kExact));
    EXPECT_EQ(takeAll()[std::to_string(attacker->id)], fits);
  }
  post(*victim, fits, Sized("v", kExact));
  // The attacker holds nothing in it now, nor does a third sender: each new
  // message costs the victim, who holds the most, its newest (the first,
  // which pays for the attacker's entry too, two of them).
  post(*attacker, 1, Sized("a", kExact));
  post(third, 1, Sized("t", kExact));
  std::map<std::string, int> from = takeAll();
  EXPECT_EQ(from[std::to_string(victim->id)], fits - 3);
  EXPECT_EQ(from[std::to_string(attacker->id)], 1);
  EXPECT_EQ(from[std::to_string(third.id)], 1);
}

// A connection that registers and ends at once: the host may read both in
// one pass, and must still answer it and leave no player behind the closed
// connection.
TEST_F(HostilePeer, APeerThatRegistersAndEndsAtOnceLeavesNoPlayer) {
  for (int round = 0; round < 20; ++round) {
    Peer brief(port);
    ASSERT_TRUE(brief.Send(Wire(1, 0, -1, Registration("brief", 0))));
    shutdown(brief.fd, SHUT_WR);
    Message answer = brief.Read();
    EXPECT_EQ(answer.Type(), 2) << "round " << round;
    while (!brief.Read().raw.empty()) {
    }
  }
  EXPECT_EQ(CountSettlesAt(*victim, 3), 3);
}

// A connection that sends and ends: what it sent before its end reaches a
// reader that keeps up, however many of its messages the host reads in the
// pass that reads its end.
TEST_F(HostilePeer, WhatAConnectionSentBeforeItsEndArrives) {
  for (int count : {1, 3, 13}) {
    for (int round = 0; round < 10; ++round) {
      std::vector<uint8_t> burst;  // one write, then the end: read together
      {
        Peer brief(port);
        ASSERT_GE(brief.Register("brief"), kNetFirstPlayerId);
        for (int i = 0; i < count; ++i) {
          std::vector<uint8_t> m = Wire(3, victim->id, brief.id, Text(std::to_string(i) + ".last"));
          burst.push_back(static_cast<uint8_t>(m.size() >> 8));
          burst.push_back(static_cast<uint8_t>(m.size()));
          burst.insert(burst.end(), m.begin(), m.end());
        }
        ASSERT_TRUE(rawpeer::SendBytes(brief.fd, burst.data(), burst.size()));
      }
      for (int i = 0; i < count; ++i) {
        Message m = victim->Read();
        ASSERT_EQ(m.Text(), std::to_string(i) + ".last") << count << " messages, round " << round;
      }
    }
  }
  EXPECT_EQ(CountSettlesAt(*victim, 3), 3);
}

// The game's own client: three messages, the player's leave and the end of
// its session, all at once.
TEST_F(HostilePeer, AClientSessionsLastMessagesArriveAfterItLeaves) {
  struct Restore {
    NetSession* host = netSession;
    ~Restore() { netSession = host; }
  } restore;
  for (int round = 0; round < 10; ++round) {
    // Joined as JoinSession joins, without its reset, which would end the
    // host's sockets in this process too.
    NetSession* client = new NetSession;
    netSession = client;
    client->mainSocket = nlOpen(0, NL_RELIABLE_PACKETS);
    NLaddress address;
    nlGetLocalAddr(client->mainSocket, &address);
    nlSetAddrPort(&address, port);
    ASSERT_TRUE(nlConnect(client->mainSocket, &address));
    StartWorker(*client);
    std::string id = Str(ADDPLAYER(S("gone")));
    ASSERT_GE(atoi(id.c_str()), kNetFirstPlayerId);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(POSTMESSAGE(S(id), S(std::to_string(victim->id)), S("bye" + std::to_string(i))), 1);
    EXPECT_EQ(DROPPLAYER(S(id)), 1);
    EXPECT_TRUE(StopSession(*client));
    client->localPlayers.FreeAll();
    client->inbound.FreeAll();
    client->replies.FreeAll();
    nlMutexDestroy(&client->mutex);
    delete client;
    netSession = restore.host;
    for (int i = 0; i < 3; ++i) {
      Message m = victim->Read();
      ASSERT_EQ(m.Text(), "bye" + std::to_string(i)) << "round " << round;
      EXPECT_EQ(m.From(), atoi(id.c_str()));
    }
  }
  EXPECT_EQ(CountSettlesAt(*victim, 3), 3);
}

// A departed connection's held relays go out like any other, and a later
// connection given its number starts a line of its own: it takes turns
// beside the departed one's instead of waiting behind it, and is not taken
// for the departed one when the host drops connections that ended.
TEST_F(HostilePeer, ADepartedConnectionsRelaysArriveAndItsNumberStartsAfresh) {
  Peer slow(port, 4096);
  slow.Register("slow");
  constexpr NLsocket kNumber = 1000000;  // far from any number in use
  constexpr int kHeld = 200, kLater = 5;
  int32_t goneId;
  nlSetNextHandle(kNumber);
  {
    Peer gone(port);
    goneId = gone.Register("gone", 1);
    Fill({&gone}, slow.id, kHeld);  // more than the windows on the way hold
  }
  EXPECT_EQ(CountSettlesAt(*victim, 4), 4);  // ann, vic, att and slow
  nlSetNextHandle(kNumber);
  Peer later(port);
  ASSERT_GE(later.Register("later", 1), kNetFirstPlayerId);
  for (int i = 0; i < kLater; ++i) later.Post(slow.id, std::to_string(i) + ".later");
  EXPECT_EQ(later.Ask(101).Type(), 101);
  std::vector<int> gone, fromLater;
  int frames = 0, firstLater = 0;
  while (gone.size() < kHeld || fromLater.size() < kLater) {
    Message m = slow.Read();
    ASSERT_FALSE(m.raw.empty()) << gone.size() << " and " << fromLater.size() << " arrived";
    ++frames;
    if (m.From() == goneId) gone.push_back(atoi(m.Text().c_str()));
    if (m.From() == later.id) {
      if (fromLater.empty()) firstLater = frames;
      fromLater.push_back(atoi(m.Text().c_str()));
    }
  }
  for (int i = 0; i < kHeld; ++i) ASSERT_EQ(gone[static_cast<size_t>(i)], i) << "in order, none lost";
  for (int i = 0; i < kLater; ++i) ASSERT_EQ(fromLater[static_cast<size_t>(i)], i);
  // Behind what was on its way (a dozen frames), not behind the whole line.
  EXPECT_LT(firstLater, kHeld / 2) << "frames before the later connection's first";
}

// A sender faster than its reader is slowed, not cut short: a reader that
// keeps taking what the host passes on gets every message, in order; also
// when the sender once wrote to another player, who drops out of its recent
// targets as it sends on.
TEST_F(HostilePeer, ASenderFasterThanItsReaderLosesNothing) {
  constexpr int kMessages = 10000;  // some 10 MB: forty backlogs
  for (bool wroteToAnother : {false, true}) {
    SCOPED_TRACE(wroteToAnother ? "after a message to another player" : "to its reader alone");
    Peer reader(port);
    reader.Register("reader");
    if (wroteToAnother) {
      attacker->Post(victim->id, "hello");
      EXPECT_EQ(victim->Read().Text(), "hello");
    }
    std::thread sender([&] {
      for (int i = 0; i < kMessages; ++i) {
        std::string text = std::to_string(i) + ".";
        text.resize(1000, 'q');
        attacker->Post(reader.id, text);
      }
      attacker->Post(reader.id, "end");
    });
    int got = 0, gaps = 0;
    for (int frames = 0;; ++frames) {
      Message m = reader.Read();
      if (m.raw.empty() || m.Text() == "end") break;
      gaps += atoi(m.Text().c_str()) != got;
      got = atoi(m.Text().c_str()) + 1;
      // Slower than the sender, but never stopping for long.
      if (frames % 8 == 7) usleep(1000);
    }
    sender.join();
    EXPECT_EQ(got, kMessages);
    EXPECT_EQ(gaps, 0);
  }
}

// Ended connections are forgotten once dropped: a later connection given the
// same number stays.
TEST_F(HostilePeer, ANumberThatEndedOnceIsServedAgain) {
  constexpr NLsocket kNumber = 1000000;
  for (int round = 0; round < 3; ++round) {
    nlSetNextHandle(kNumber);
    Peer brief(port);
    ASSERT_GE(brief.Register("brief"), kNetFirstPlayerId) << round;
    shutdown(brief.fd, SHUT_WR);
    EXPECT_TRUE(rawpeer::SeesEnd(brief.fd));
  }
  nlSetNextHandle(kNumber);
  Peer again(port);
  ASSERT_GE(again.Register("again"), kNetFirstPlayerId);
  again.Post(victim->id, "still here");
  EXPECT_EQ(victim->Read().Text(), "still here");
  EXPECT_EQ(again.Ask(101).Value(), 4);
}

namespace {

// Holds the host's worker at the start of a pass while `write` runs and
// until the host has every byte the writers wrote: the pass that follows
// finds all of it to read.
template <typename Write>
void BeforeTheNextPass(NetSession& session, const std::vector<Peer*>& writers, Write write) {
  auto held = [&session] {
    nlMutexLock(&session.mutex);
    bool waiting = session.workerHeld != 0;
    nlMutexUnlock(&session.mutex);
    return waiting;
  };
  nlMutexLock(&session.mutex);
  session.holdWorker = 1;
  nlMutexUnlock(&session.mutex);
  for (int i = 0; i < rawpeer::kWaitMs && !held(); ++i) usleep(1000);
  EXPECT_TRUE(held()) << "the worker never came to the hold";
  write();
  for (Peer* p : writers) EXPECT_TRUE(rawpeer::Delivered(p->fd)) << "bytes still on their way";
  nlMutexLock(&session.mutex);
  session.holdWorker = 0;
  nlMutexUnlock(&session.mutex);
}

// Messages framed back to back, for one write.
std::vector<uint8_t> Burst(const std::vector<std::vector<uint8_t>>& messages) {
  std::vector<uint8_t> bytes;
  for (const std::vector<uint8_t>& m : messages) {
    bytes.push_back(static_cast<uint8_t>(m.size() >> 8));
    bytes.push_back(static_cast<uint8_t>(m.size()));
    bytes.insert(bytes.end(), m.begin(), m.end());
  }
  return bytes;
}

// The host's player's messages, as many as `count`, taken as they come.
std::vector<std::string> TakeAll(const std::string& player, size_t count) {
  std::vector<std::string> taken;
  for (int tries = 0; taken.size() < count && tries < 30000; ++tries) {
    std::string text = Str(TAKEMESSAGE(S(player)));
    if (text.empty()) {
      usleep(1000);
    } else {
      taken.push_back(text);
    }
  }
  return taken;
}

}  // namespace

// A sender that talks to a slow reader and a fast one in turn is not held to
// the slow one's pace: the fast one gets everything while the slow one, which
// keeps taking a message every few milliseconds, has taken a small part of
// its own. Held to the slow one, the fast one would finish only once the slow
// one had taken nearly all of its messages.
TEST_F(HostilePeer, ASlowReaderDoesNotSlowAnotherThatTakesTurnsWithIt) {
  constexpr int kPairs = 3000;  // 3 MB to each: many backlogs
  Peer slow(port, 4096);
  ASSERT_GE(slow.Register("slow"), kNetFirstPlayerId);
  std::atomic<bool> done{false};
  std::atomic<int> slowTaken{0};
  std::thread slowReader([&] {
    while (!done) {
      pollfd p{slow.fd, POLLIN, 0};
      if (poll(&p, 1, 5) > 0 && !slow.Read().raw.empty()) ++slowTaken;
      usleep(5000);
    }
  });
  // Each pair in one write, the slow one's last: a pass that reads whole
  // pairs ends on a message for the slow one.
  std::thread sender([&] {
    std::string text(1000, 'q');
    for (int i = 0; i < kPairs; ++i) {
      text.replace(0, 8, std::to_string(100000000 + i).substr(1));
      const std::vector<uint8_t> pair = Burst({Wire(3, victim->id, attacker->id, Text(text)),
                                               Wire(3, slow.id, attacker->id, Text(text))});
      rawpeer::SendBytes(attacker->fd, pair.data(), pair.size());
    }
    attacker->Post(victim->id, "end");
  });
  int got = 0, gaps = 0;
  for (;;) {
    Message m = victim->Read();
    if (m.raw.empty() || m.Text() == "end") break;
    gaps += atoi(m.Text().substr(0, 8).c_str()) != got;
    got = atoi(m.Text().substr(0, 8).c_str()) + 1;
  }
  const int slowAtTheEnd = slowTaken;
  sender.join();
  done = true;
  slowReader.join();
  EXPECT_EQ(got, kPairs);
  EXPECT_EQ(gaps, 0);
  EXPECT_LT(slowAtTheEnd, kPairs - 1000);
}

TEST_F(HostilePeer, OnePassReadsUpToEightMessagesFromEachConnectionInTheirOrder) {
  // Nine from the victim, whose connection came first, and one from the
  // attacker, all at the host before one pass reads: that pass takes eight
  // of the victim's, then the attacker's, and the victim's ninth is left to
  // the next. One read a pass would put the attacker's second; more than
  // eight, last.
  constexpr int kEight = 8;  // the rule's own number, not the constant's
  std::vector<std::vector<uint8_t>> nine;
  for (int i = 0; i <= kEight; ++i) nine.push_back(Wire(3, 101, victim->id, Text("v" + std::to_string(i))));
  BeforeTheNextPass(*netSession, {victim.get(), attacker.get()}, [&] {
    std::vector<uint8_t> burst = Burst(nine);
    ASSERT_TRUE(rawpeer::SendBytes(victim->fd, burst.data(), burst.size()));
    attacker->Post(101, "a");
  });
  std::vector<std::string> want;
  for (int i = 0; i < kEight; ++i) want.push_back("v" + std::to_string(i));
  want.push_back("a");
  want.push_back("v8");
  EXPECT_EQ(TakeAll(ann, want.size()), want);
}

TEST_F(HostilePeer, WhatAPassReadsIsServedThirtyTwoToAHoldOfTheLock) {
  // Eight connections of eight messages, read in one pass: 64, served in
  // two holds of 32. Each ends on two requests, so every batch ends on an
  // answer, written once the hold is over, in the order asked.
  constexpr uint32_t kBatch = 32;  // the rule's own number
  std::vector<std::unique_ptr<Peer>> senders;
  std::vector<Peer*> writers;
  for (int i = 0; i < 8; ++i) {
    senders.push_back(std::make_unique<Peer>(port));
    senders.back()->Register("s", 1);
    writers.push_back(senders.back().get());
  }
  nlMutexLock(&netSession->mutex);
  netSession->mostServedInOneHold = 0;
  nlMutexUnlock(&netSession->mutex);
  BeforeTheNextPass(*netSession, writers, [&] {
    for (Peer* p : writers) {
      std::vector<std::vector<uint8_t>> eight;
      for (int i = 0; i < 6; ++i) eight.push_back(Wire(3, 101, p->id, Text("b")));
      eight.push_back(Wire(102, 0, p->id, Int(0)));
      eight.push_back(Wire(101, 0, p->id));
      std::vector<uint8_t> burst = Burst(eight);
      ASSERT_TRUE(rawpeer::SendBytes(p->fd, burst.data(), burst.size()));
    }
  });
  for (Peer* p : writers) {
    Message id = p->Read(), count = p->Read();
    EXPECT_EQ(id.Type(), 102);
    EXPECT_EQ(id.Value(), 101);
    EXPECT_EQ(count.Type(), 101);
    EXPECT_EQ(count.Value(), 3);
  }
  EXPECT_EQ(TakeAll(ann, 48).size(), 48u);
  nlMutexLock(&netSession->mutex);
  uint32_t most = netSession->mostServedInOneHold;
  nlMutexUnlock(&netSession->mutex);
  EXPECT_EQ(most, kBatch) << "client messages served in one hold of the lock";
}

namespace {

using residentmemory::ResidentBytes;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif
#else
constexpr bool kOwnAllocator = false;
#endif

}  // namespace

TEST_F(HostilePeer, WhatTheHostHoldsHasOneBoundAndGoesBackWhenTheFloodLeaves) {
  nlSetDeafTimeout(600000);  // nobody is cut for not reading meanwhile
  size_t before = ResidentBytes();
  // Every connection the host takes: with its own, the victim and the
  // attacker, 99 that read nothing. Each posts to the next eight more than
  // a connection's backlog and the systems' buffers hold; all of them
  // together, far more than the host's total.
  std::vector<std::unique_ptr<Peer>> peers;
  for (int i = 0; i < kNetMaxClients - 4; ++i) {
    peers.push_back(std::make_unique<Peer>(port));
    ASSERT_GE(peers.back()->Register("p"), kNetFirstPlayerId);
  }
  const std::string text(1000, 'p');
  for (size_t i = 0; i < peers.size(); ++i) {
    for (int n = 0; n < 80; ++n) {
      for (size_t k = 1; k <= 8; ++k) peers[i]->Post(peers[(i + k) % peers.size()]->id, text);
    }
  }
  for (auto& p : peers) Handled(*p, *victim);
  size_t flooded = ResidentBytes();
  peers.clear();
  EXPECT_EQ(CountSettlesAt(*victim, 3), 3);
  // The pass that dropped the last one has ended once a later one answers.
  EXPECT_EQ(victim->Ask(101).Value(), 3);
  size_t after = ResidentBytes();
  printf("resident: %zu KiB before, %zu KiB flooded, %zu KiB after the flood left\n", before / 1024,
         flooded / 1024, after / 1024);
  if (kOwnAllocator) return;  // a sanitizer's allocator keeps what it likes
  EXPECT_LT(flooded, before + 20 * 1000 * 1000);
  // The total alone keeps what stays under 10 MB: what was freed must also
  // have gone back, all but a little (kept, about 8 MB; given back, about
  // 1-2 MB, more while other tests run beside it).
  EXPECT_LT(after, before + kNetMaxHostHeld / 2);
}

TEST_F(HostilePeer, AnswersLeftUnreadCountTowardsTheTotal) {
  nlSetDeafTimeout(600000);  // cut for what they hold, not for not reading
  size_t before = ResidentBytes(), peak = before;
  // Sixty peers ask for their long names and read nothing: each would hold
  // up to the layer's hard bound of answers, all together more than twice
  // the host's total.
  std::vector<std::unique_ptr<Peer>> deaf;
  for (int i = 0; i < 60; ++i) {
    deaf.push_back(std::make_unique<Peer>(port, 4096));
    ASSERT_GE(deaf.back()->Register(std::string(127, 'n')), kNetFirstPlayerId);
  }
  for (int round = 0; round < 3000; ++round) {
    for (auto& p : deaf) p->Send(Wire(103, 0, p->id, Int(p->id)));
    if (round % 20 == 0) peak = std::max(peak, ResidentBytes());
  }
  // Every one of them is cut in the end, and the others are still served.
  int32_t count = -1;
  for (int i = 0; i < 3000 && count != 3; ++i) {
    peak = std::max(peak, ResidentBytes());
    count = victim->Ask(101).Value();
    if (count != 3) usleep(1000);
  }
  EXPECT_EQ(count, 3);
  printf("resident: %zu KiB before, at most %zu KiB while answers piled up\n", before / 1024, peak / 1024);
  if (kOwnAllocator) return;
  EXPECT_LT(peak, before + 12 * 1000 * 1000);
}
