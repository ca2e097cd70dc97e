#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net/HawkNL.h"
#include "net/RawPeer.h"

namespace {

class Layer : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KORVEX_NET_BIND", "127.0.0.1", 1);
    ASSERT_TRUE(nlInit());
    ASSERT_TRUE(nlSelectNetwork(NL_IP));
  }
  void TearDown() override {
    nlSetReadTimeout(NL_DEFAULT_READ_TIMEOUT_MS);
    nlSetDeafTimeout(NL_DEFAULT_DEAF_MS);
    nlShutdown();
  }

  // A layer listener and its port.
  NLsocket Listener(uint16_t* port) {
    NLsocket s = nlOpen(0, NL_RELIABLE_PACKETS);
    EXPECT_NE(s, NL_INVALID);
    EXPECT_TRUE(nlListen(s));
    NLaddress a;
    EXPECT_TRUE(nlGetLocalAddr(s, &a));
    *port = a.port;
    return s;
  }

  static NLsocket Connected(uint16_t port, NLenum type = NL_RELIABLE_PACKETS) {
    NLsocket s = nlOpen(0, type);
    NLaddress a;
    EXPECT_TRUE(nlStringToAddr("127.0.0.1", &a));
    nlSetAddrPort(&a, port);
    EXPECT_TRUE(nlConnect(s, &a));
    return s;
  }

  // Accepts through the layer, giving up after a bounded number of tries.
  static NLsocket AcceptOne(NLsocket listener) {
    for (int i = 0; i < 20000; ++i) {
      NLsocket s = nlAcceptConnection(listener);
      if (s != NL_INVALID) return s;
      EXPECT_EQ(nlGetError(), static_cast<NLenum>(NL_NO_PENDING));
      usleep(500);
    }
    return NL_INVALID;
  }

  // Reads one packet of a non-blocking socket, bounded in tries.
  static NLint ReadOne(NLsocket s, uint8_t* buffer, NLint size) {
    for (int i = 0; i < 20000; ++i) {
      NLint n = nlRead(s, buffer, size);
      if (n != 0) return n;
      usleep(500);
    }
    return 0;
  }
};

TEST_F(Layer, PacketsArriveWholeAndOneAtATime) {
  uint16_t port;
  NLsocket listener = Listener(&port);
  NLsocket client = Connected(port);
  NLsocket server = AcceptOne(listener);
  ASSERT_NE(server, NL_INVALID);

  uint8_t none[4];
  EXPECT_EQ(nlRead(server, none, sizeof none), 0);  // nothing yet, no wait
  EXPECT_EQ(nlGetError(), static_cast<NLenum>(NL_NO_ERROR));

  const int sizes[] = {1, 20, 172, NL_MAX_PACKET_LENGTH};
  for (int size : sizes) {
    std::vector<uint8_t> out(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) out[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + size);
    ASSERT_EQ(nlWrite(client, out.data(), size), size);
  }
  for (int size : sizes) {
    uint8_t in[NL_MAX_PACKET_LENGTH + 8];
    memset(in, 0xEE, sizeof in);
    ASSERT_EQ(ReadOne(server, in, NL_MAX_PACKET_LENGTH), size);
    for (int i = 0; i < size; ++i) ASSERT_EQ(in[i], static_cast<uint8_t>(i * 7 + size)) << size;
    EXPECT_EQ(in[size], 0xEE);
  }

  // Sizes no packet may have are refused whole.
  uint8_t big[NL_MAX_PACKET_LENGTH + 1] = {};
  for (int bad : {0, -1, NL_MAX_PACKET_LENGTH + 1}) {
    EXPECT_EQ(nlWrite(client, big, bad), NL_INVALID) << bad;
    EXPECT_EQ(nlGetError(), static_cast<NLenum>(NL_PACKET_SIZE));
  }

  // An orderly close between packets is the peer's end.
  nlClose(client);
  uint8_t in[32];
  EXPECT_EQ(ReadOne(server, in, sizeof in), NL_INVALID);
  EXPECT_EQ(nlGetError(), static_cast<NLenum>(NL_MESSAGE_END));
}

TEST_F(Layer, HostileFramingFromARawPeer) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool closeAfter;
    NLenum error;
  };
  std::vector<uint8_t> longPacket{0x04, 0x15};  // 1045 bytes announced
  longPacket.resize(2 + 1045, 'x');
  const Case cases[] = {
      {"zero length", {0, 0, 'K'}, false, NL_SOCK_DISCONNECT},
      {"length above the maximum", longPacket, false, NL_SOCK_DISCONNECT},
      {"huge length", {0xFF, 0xFF, 1, 2, 3}, false, NL_SOCK_DISCONNECT},
      {"cut inside a packet", {0, 30, 'K', 'V', 'X'}, true, NL_SOCK_DISCONNECT},
      {"cut inside a length", {0}, true, NL_SOCK_DISCONNECT},
  };
  uint16_t port;
  NLsocket listener = Listener(&port);
  for (const Case& c : cases) {
    int raw = rawpeer::Connect(port);
    ASSERT_GE(raw, 0);
    NLsocket server = AcceptOne(listener);
    ASSERT_NE(server, NL_INVALID);
    ASSERT_TRUE(rawpeer::SendBytes(raw, c.bytes.data(), c.bytes.size()));
    if (c.closeAfter) shutdown(raw, SHUT_WR);
    uint8_t in[NL_MAX_PACKET_LENGTH + 8];
    memset(in, 0xEE, sizeof in);
    EXPECT_EQ(ReadOne(server, in, NL_MAX_PACKET_LENGTH), NL_INVALID) << c.what;
    EXPECT_EQ(nlGetError(), c.error) << c.what;
    for (uint8_t b : in) ASSERT_EQ(b, 0xEE) << c.what;
    // The error stays: later reads report it again.
    EXPECT_EQ(nlRead(server, in, NL_MAX_PACKET_LENGTH), NL_INVALID) << c.what;
    nlClose(server);
    close(raw);
  }
}

TEST_F(Layer, APacketLongerThanTheBufferIsDroppedWithoutWritingPastIt) {
  uint16_t port;
  NLsocket listener = Listener(&port);
  int raw = rawpeer::Connect(port);
  NLsocket server = AcceptOne(listener);
  ASSERT_NE(server, NL_INVALID);
  ASSERT_TRUE(rawpeer::SendFrame(raw, std::vector<uint8_t>(100, 'a')));
  ASSERT_TRUE(rawpeer::SendFrame(raw, {'o', 'k'}));
  uint8_t in[16];
  memset(in, 0xEE, sizeof in);
  EXPECT_EQ(ReadOne(server, in, 8), NL_INVALID);
  EXPECT_EQ(nlGetError(), static_cast<NLenum>(NL_BUFFER_SIZE));
  for (uint8_t b : in) EXPECT_EQ(b, 0xEE);
  EXPECT_EQ(ReadOne(server, in, 8), 2);  // the next packet is intact
  EXPECT_EQ(memcmp(in, "ok", 2), 0);
  close(raw);
}

TEST_F(Layer, HandlesAreNeverReusedAndStaleOnesAreRefused) {
  NLsocket first = nlOpen(0, NL_RELIABLE_PACKETS);
  ASSERT_NE(first, NL_INVALID);
  EXPECT_TRUE(nlClose(first));
  EXPECT_FALSE(nlClose(first));
  NLsocket second = nlOpen(0, NL_RELIABLE_PACKETS);
  EXPECT_NE(second, first);
  nlShutdown();
  ASSERT_TRUE(nlInit());
  NLsocket third = nlOpen(0, NL_RELIABLE_PACKETS);
  EXPECT_NE(third, first);
  EXPECT_NE(third, second);
  uint8_t b[4] = {};
  for (NLsocket stale : {first, second, NLsocket{-1}}) {
    EXPECT_EQ(nlWrite(stale, b, 4), NL_INVALID);
    EXPECT_EQ(nlGetError(), static_cast<NLenum>(NL_INVALID_SOCKET));
    EXPECT_EQ(nlRead(stale, b, 4), NL_INVALID);
    EXPECT_EQ(nlGetError(), static_cast<NLenum>(NL_INVALID_SOCKET));
  }
  // A success clears the error; errors belong to the thread that met them.
  EXPECT_TRUE(nlSelectNetwork(NL_IP));
  EXPECT_EQ(nlGetError(), static_cast<NLenum>(NL_NO_ERROR));
  EXPECT_EQ(nlWrite(first, b, 4), NL_INVALID);
  NLenum seenByOther = 1;
  std::thread([&] { seenByOther = nlGetError(); }).join();
  EXPECT_EQ(seenByOther, static_cast<NLenum>(NL_NO_ERROR));
}

TEST_F(Layer, HandleNumbersComeRoundAgainPassingOverOpenOnes) {
  uint16_t port;
  NLsocket listener = Listener(&port);
  nlSetNextHandle(listener);
  NLsocket next = nlOpen(0, NL_RELIABLE_PACKETS);
  EXPECT_GT(next, listener);
  nlSetNextHandle(INT32_MAX);
  NLsocket last = Connected(port);
  EXPECT_EQ(last, INT32_MAX);
  NLsocket first = Connected(port);
  EXPECT_GT(first, 0);
  EXPECT_NE(first, listener);
  EXPECT_NE(first, next);
  // Each number still reaches its own socket.
  uint8_t packet[3] = {1, 2, 3};
  NLsocket lastServer = AcceptOne(listener), firstServer = AcceptOne(listener);
  EXPECT_EQ(nlWrite(first, packet, 3), 3);
  uint8_t got[8];
  EXPECT_EQ(ReadOne(firstServer, got, sizeof got), 3);
  EXPECT_EQ(nlRead(lastServer, got, sizeof got), 0);
}

TEST_F(Layer, SetUpRulesAndAcceptErrors) {
  nlShutdown();
  EXPECT_EQ(nlOpen(0, NL_TCP), NL_INVALID);  // not initialised
  EXPECT_TRUE(nlInit());
  EXPECT_TRUE(nlInit());
  EXPECT_FALSE(nlSelectNetwork(2));
  EXPECT_FALSE(nlEnable(63));
  EXPECT_EQ(nlOpen(0, 18), NL_INVALID);

  NLsocket notListening = nlOpen(0, NL_RELIABLE_PACKETS);
  EXPECT_EQ(nlAcceptConnection(notListening), NL_INVALID);
  EXPECT_EQ(nlGetError(), static_cast<NLenum>(NL_NOT_LISTEN));
  uint16_t port;
  NLsocket listener = Listener(&port);
  EXPECT_EQ(nlAcceptConnection(listener), NL_INVALID);
  EXPECT_EQ(nlGetError(), static_cast<NLenum>(NL_NO_PENDING));
  nlClose(listener);
  EXPECT_EQ(nlAcceptConnection(listener), NL_INVALID);
  EXPECT_EQ(nlGetError(), static_cast<NLenum>(NL_NOT_LISTEN));

  // A port in use cannot be opened twice; a refused connect fails.
  uint16_t taken;
  int raw = rawpeer::Listen(&taken);
  EXPECT_EQ(nlOpen(taken, NL_RELIABLE_PACKETS), NL_INVALID);
  close(raw);
  NLsocket s = nlOpen(0, NL_TCP);
  NLaddress a;
  nlStringToAddr("127.0.0.1", &a);
  nlSetAddrPort(&a, taken);
  EXPECT_FALSE(nlConnect(s, &a));
  NLaddress invalid;
  EXPECT_FALSE(nlConnect(s, &invalid));
  EXPECT_EQ(nlGetError(), static_cast<NLenum>(NL_BAD_ADDR));

  // Blocking I/O does not survive a new start.
  EXPECT_TRUE(nlEnable(NL_BLOCKING_IO));
  nlShutdown();
  nlInit();
  uint16_t p2;
  NLsocket l2 = Listener(&p2);
  NLsocket c2 = Connected(p2);
  NLsocket s2 = AcceptOne(l2);
  uint8_t b[8];
  EXPECT_EQ(nlRead(c2, b, sizeof b), 0);  // returns at once
  EXPECT_EQ(nlRead(s2, b, sizeof b), 0);
}

TEST_F(Layer, AddressesAreNumericAndLocalOnesAreLoopback) {
  struct Case {
    const char* text;
    bool ok;
    const char* back;
  };
  const Case cases[] = {
      {"127.0.0.1", true, "127.0.0.1"},
      {"10.1.2.3:26000", true, "10.1.2.3:26000"},
      {"255.255.255.255:65535", true, "255.255.255.255:65535"},
      {"0.0.0.0:0", true, "0.0.0.0"},
      {"256.0.0.1", false, nullptr},
      {"1.2.3", false, nullptr},
      {"1.2.3.4:65536", false, nullptr},
      {"1.2.3.4:", false, nullptr},
      {"1.2.3.4 ", false, nullptr},
      {"localhost", false, nullptr},
      {"", false, nullptr},
      {"1.2.3.4.5", false, nullptr},
  };
  for (const Case& c : cases) {
    NLaddress a;
    a.valid = NL_TRUE;
    a.port = 9;
    EXPECT_EQ(nlStringToAddr(c.text, &a), c.ok ? NL_TRUE : NL_FALSE) << c.text;
    EXPECT_EQ(a.valid, c.ok ? NL_TRUE : NL_FALSE) << c.text;
    if (!c.ok) {
      EXPECT_EQ(a.port, 0) << c.text;
      EXPECT_EQ(nlGetError(), static_cast<NLenum>(NL_BAD_ADDR));
      continue;
    }
    char text[32];
    EXPECT_STREQ(nlAddrToString(&a, text), c.back);
  }
  NLsocket s = nlOpen(0, NL_RELIABLE_PACKETS);
  NLaddress local;
  ASSERT_TRUE(nlGetLocalAddr(s, &local));
  char text[32];
  EXPECT_EQ(std::string(nlAddrToString(&local, text)).rfind("127.0.0.1:", 0), 0u);
  EXPECT_NE(local.port, 0);
  NLint count = 0;
  NLaddress* all = nlGetAllLocalAddr(&count);
  ASSERT_GE(count, 1);
  for (NLint i = 0; i < count; ++i) {
    EXPECT_TRUE(all[i].valid);
    EXPECT_LT(strlen(nlAddrToString(&all[i], text)), 22u);
  }
}

TEST_F(Layer, PollGroupListsReadySocketsInOrderAndNeverFailsForTooMany) {
  uint16_t port;
  NLsocket listener = Listener(&port);
  NLint group = nlGroupCreate();
  ASSERT_NE(group, NL_INVALID);
  std::vector<NLsocket> clients, servers;
  for (int i = 0; i < 6; ++i) {
    clients.push_back(Connected(port));
    servers.push_back(AcceptOne(listener));
    ASSERT_TRUE(nlGroupAddSocket(group, servers.back()));
  }
  NLsocket ready[8];
  EXPECT_EQ(nlPollGroup(group, NL_READ_STATUS, ready, 8, 0), 0);
  // Half a packet is not ready; a whole one, or an ended peer, is.
  for (int i = 0; i < 6; ++i) {
    uint8_t b = static_cast<uint8_t>(i);
    if (i == 2) continue;
    if (i == 4) {
      nlClose(clients[4]);
      continue;
    }
    nlWrite(clients[static_cast<size_t>(i)], &b, 1);
  }
  NLint n = 0;
  for (int tries = 0; tries < 200 && n < 5; ++tries) n = nlPollGroup(group, NL_READ_STATUS, ready, 8, 50);
  ASSERT_EQ(n, 5);
  const size_t expected[] = {0, 1, 3, 4, 5};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ready[i], servers[expected[i]]);
  EXPECT_EQ(nlPollGroup(group, NL_READ_STATUS, ready, 3, 0), 3);  // truncated, not failed
  EXPECT_EQ(ready[2], servers[3]);
  EXPECT_EQ(nlPollGroup(group + 1000, NL_READ_STATUS, ready, 3, 0), NL_INVALID);
  EXPECT_EQ(nlPollGroup(group, 81, ready, 3, 0), NL_INVALID);
  // A closed socket leaves every group.
  nlClose(servers[0]);
  EXPECT_EQ(nlPollGroup(group, NL_READ_STATUS, ready, 8, 0), 4);
  EXPECT_EQ(ready[0], servers[1]);
  EXPECT_TRUE(nlGroupDeleteSocket(group, servers[1]));
  EXPECT_FALSE(nlGroupDeleteSocket(group, servers[1]));
}

TEST_F(Layer, WritesToAPeerThatNeverReadsGiveUpAndClosedPeersRaiseNoSignal) {
  uint16_t port;
  int listener = rawpeer::Listen(&port);
  NLsocket s = Connected(port);
  int raw = rawpeer::Accept(listener);
  ASSERT_GE(raw, 0);
  std::vector<uint8_t> packet(NL_MAX_PACKET_LENGTH, 'z');
  NLint result = 0;
  int written = 0;
  while (written < 100000 && (result = nlWrite(s, packet.data(), NL_MAX_PACKET_LENGTH)) > 0) ++written;
  EXPECT_EQ(result, NL_INVALID);  // never a partial count or 0
  EXPECT_EQ(nlGetError(), static_cast<NLenum>(NL_SOCK_DISCONNECT));
  EXPECT_EQ(nlWrite(s, packet.data(), 20), NL_INVALID);  // broken from now on
  // Whatever arrived is whole packets.
  int packets = 0;
  for (std::vector<uint8_t> got; packets < written && !(got = rawpeer::ReadFrame(raw)).empty(); ++packets) {
    ASSERT_EQ(got.size(), static_cast<size_t>(NL_MAX_PACKET_LENGTH));
  }
  EXPECT_EQ(packets, written);
  close(raw);

  // A peer that has gone: writes fail, the process lives on.
  NLsocket t = Connected(port);
  int raw2 = rawpeer::Accept(listener);
  close(raw2);
  for (int i = 0; i < 100000 && nlWrite(t, packet.data(), 100) > 0; ++i) usleep(100);
  EXPECT_EQ(nlWrite(t, packet.data(), 100), NL_INVALID);
  close(listener);
}

// A peer that takes slowly and steadily (a host holding its sender back,
// that reads it again at its reader's pace) is waited for however long the
// writes take, and what waits in the system for it stays near the fixed send
// buffer: a message written now waits behind little.
TEST_F(Layer, WritesToAPeerThatTakesSlowlyWaitAndWaitBehindLittle) {
  uint16_t port;
  int listener = rawpeer::Listen(&port);
  NLsocket s = Connected(port);
  int raw = rawpeer::Accept(listener);
  ASSERT_GE(raw, 0);
  constexpr int kPackets = 500;
  std::atomic<int> read{0};
  std::thread reader([&] {
    // About the pace at which a host reads a sender it holds back (some
    // 256 KB/s): a system buffer of megabytes would take seconds to make
    // room.
    while (read < kPackets && !rawpeer::ReadFrame(raw).empty()) {
      ++read;
      usleep(4000);
    }
  });
  std::vector<uint8_t> packet(NL_MAX_PACKET_LENGTH, 'z');
  int written = 0;
  NLint mostUnsent = 0;
  for (; written < kPackets && nlWrite(s, packet.data(), NL_MAX_PACKET_LENGTH) > 0; ++written)
    mostUnsent = std::max(mostUnsent, nlGetUnsentBytes(s));
  reader.join();
  EXPECT_EQ(written, kPackets);
  EXPECT_EQ(read, kPackets);
  EXPECT_LE(mostUnsent, 4 * NL_PACKET_SEND_BUFFER);
  printf("at most %d bytes waited unsent\n", mostUnsent);
  close(raw);
  close(listener);
}

TEST_F(Layer, AcceptedConnectionsQueueAndCutOnlyAPeerThatStopsTaking) {
  uint16_t port;
  NLsocket listener = Listener(&port);
  NLint group = nlGroupCreate();
  std::vector<uint8_t> packet(NL_MAX_PACKET_LENGTH, 'q');
  NLsocket ready[4];
  auto accepted = [&](int peer) {
    NLsocket s = AcceptOne(listener);
    EXPECT_NE(s, NL_INVALID);
    EXPECT_TRUE(nlGroupAddSocket(group, s));
    EXPECT_GE(peer, 0);
    return s;
  };

  // A peer that never reads: writes never wait and never fail until the
  // hard bound, which they reach exactly.
  int deaf = rawpeer::Connect(port);
  NLsocket s = accepted(deaf);
  NLint queued = 0;
  while (nlWrite(s, packet.data(), NL_MAX_PACKET_LENGTH) == NL_MAX_PACKET_LENGTH) queued = nlGetQueuedBytes(s);
  EXPECT_EQ(nlGetError(), static_cast<NLenum>(NL_SOCK_DISCONNECT));
  EXPECT_GT(queued + 2 * (NL_MAX_PACKET_LENGTH + 2), NL_MAX_QUEUED_BYTES);
  EXPECT_LE(queued, NL_MAX_QUEUED_BYTES);
  EXPECT_EQ(nlGetQueuedBytes(NL_INVALID), NL_INVALID);
  nlClose(s);
  close(deaf);

  // A peer that reads slowly, a packet every 2 ms, with output queued for it
  // all the while (far more than one window takes) for longer than the deaf
  // time: it is never cut, and every packet arrives whole. Only a reader
  // that took nothing for the deaf time may be cut: a machine that stalled
  // the reader thread that long shows nothing, and the round is made again.
  constexpr int kDeafMs = 2000;
  nlSetDeafTimeout(kDeafMs);
  bool shown = false;
  for (int round = 0; round < 3 && !shown; ++round) {
    int slow = rawpeer::Connect(port);
    s = accepted(slow);
    std::atomic<bool> reading{true};
    int got = 0;
    std::chrono::steady_clock::duration longestPause{};
    std::thread reader([&] {
      auto last = std::chrono::steady_clock::now();
      for (; reading || got < 10; ++got) {
        if (rawpeer::ReadFrame(slow).size() != static_cast<size_t>(NL_MAX_PACKET_LENGTH)) return;
        auto now = std::chrono::steady_clock::now();
        longestPause = std::max(longestPause, now - last);
        last = now;
        usleep(2000);
      }
    });
    int waited = 0;
    bool cut = false;
    // Output waits from the first round of polls on; the rounds go on for
    // half as long again as the deaf time.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeafMs * 3 / 2);
    while (!cut && (std::chrono::steady_clock::now() < end || waited == 0)) {
      if (nlGetQueuedBytes(s) < 200 * 1024) {
        cut = nlWrite(s, packet.data(), NL_MAX_PACKET_LENGTH) != NL_MAX_PACKET_LENGTH;
      } else {
        ++waited;
        cut = nlPollGroup(group, NL_READ_STATUS, ready, 4, 5) != 0;  // flushes; ready only once cut
      }
    }
    reading = false;
    reader.join();
    bool stalled = longestPause >= std::chrono::milliseconds(kDeafMs);
    if (!stalled) {
      shown = true;
      EXPECT_FALSE(cut) << "a reader that never paused " << kDeafMs << " ms was cut";
      EXPECT_GT(waited, 0);
      EXPECT_EQ(nlWrite(s, packet.data(), 20), 20);
      EXPECT_GE(got, 10);
    }
    nlClose(s);
    close(slow);
  }
  EXPECT_TRUE(shown) << "the machine stalled the reader for the deaf time in every round";

  // A peer that stops taking while output waits is cut after the deaf
  // time: its reader sees the end, and so does the peer.
  // Filled under the default deaf time, which a loaded machine's writes take
  // nowhere near; the short one from then on.
  nlSetDeafTimeout(NL_DEFAULT_DEAF_MS);
  deaf = rawpeer::Connect(port);
  s = accepted(deaf);
  while (nlGetQueuedBytes(s) < 128 * 1024) {
    ASSERT_EQ(nlWrite(s, packet.data(), NL_MAX_PACKET_LENGTH), NL_MAX_PACKET_LENGTH);
  }
  nlSetDeafTimeout(200);
  NLint n = 0;
  for (int tries = 0; tries < 600 && n == 0; ++tries) n = nlPollGroup(group, NL_READ_STATUS, ready, 4, 50);
  ASSERT_EQ(n, 1);
  uint8_t buffer[NL_MAX_PACKET_LENGTH];
  EXPECT_EQ(nlRead(s, buffer, sizeof buffer), NL_INVALID);
  EXPECT_EQ(nlWrite(s, packet.data(), 20), NL_INVALID);
  EXPECT_TRUE(rawpeer::SeesEnd(deaf));
  close(deaf);
  nlSetDeafTimeout(NL_DEFAULT_DEAF_MS);
}

TEST_F(Layer, ADrainedQueueGivesItsMemoryBack) {
  uint16_t port;
  NLsocket listener = Listener(&port);
  NLint group = nlGroupCreate();
  int peer = rawpeer::Connect(port);
  NLsocket s = AcceptOne(listener);
  ASSERT_TRUE(nlGroupAddSocket(group, s));
  std::vector<uint8_t> packet(NL_MAX_PACKET_LENGTH, 'm');
  int written = 0;
  for (; nlGetQueuedBytes(s) < 200 * 1024; ++written) {
    ASSERT_EQ(nlWrite(s, packet.data(), NL_MAX_PACKET_LENGTH), NL_MAX_PACKET_LENGTH);
  }
  // What is held follows what waits, give or take a block at either end.
  EXPECT_GE(nlGetQueuedCapacity(s), nlGetQueuedBytes(s));
  EXPECT_LE(nlGetQueuedCapacity(s), nlGetQueuedBytes(s) + 32 * 1024);
  int got = 0;
  std::thread reader([&] {
    while (got < written && rawpeer::ReadFrame(peer).size() == static_cast<size_t>(NL_MAX_PACKET_LENGTH))
      ++got;
  });
  NLsocket ready[2];
  for (int i = 0; i < 6000 && nlGetQueuedBytes(s) > 0; ++i) nlPollGroup(group, NL_READ_STATUS, ready, 2, 5);
  reader.join();
  EXPECT_EQ(got, written);
  EXPECT_EQ(nlGetQueuedBytes(s), 0);
  EXPECT_EQ(nlGetQueuedCapacity(s), 0);
  EXPECT_EQ(nlGetQueuedCapacity(NL_INVALID), NL_INVALID);
  close(peer);
}

TEST_F(Layer, TheDeafClockStartsWhenOutputBeginsToWait) {
  uint16_t port;
  NLsocket listener = Listener(&port);
  NLint group = nlGroupCreate();
  NLsocket ready[2];
  constexpr size_t kFrame = NL_MAX_PACKET_LENGTH + 2;
  std::vector<uint8_t> packet(NL_MAX_PACKET_LENGTH, 'w');
  auto write = [&](NLsocket s, size_t frame) {
    return nlWrite(s, packet.data(), static_cast<NLint>(frame - 2));
  };
  // Writes frames until something waits, lets the system settle and hands
  // on what it then takes; returns what the system holds once it takes no
  // more.
  auto fill = [&](NLsocket s) {
    size_t written = 0;
    for (int round = 0; round < 20; ++round) {
      for (int i = 0; i < 1000 && nlGetQueuedBytes(s) == 0; ++i) {
        EXPECT_EQ(write(s, kFrame), NL_MAX_PACKET_LENGTH);
        written += kFrame;
      }
      NLint before = nlGetQueuedBytes(s);
      usleep(100000);
      nlPollGroup(group, NL_READ_STATUS, ready, 2, 0);
      if (nlGetQueuedBytes(s) == before) break;
    }
    return written - static_cast<size_t>(nlGetQueuedBytes(s));
  };
  // The system's buffers for a peer that reads nothing are filled exactly,
  // so nothing waits in the layer; the peer then takes nothing for longer
  // than the deaf time. Its clock starts only with the next packet, which
  // must wait whole. The exact fill is measured on a first connection and
  // may miss on a second: it is tried again, a bounded number of times.
  bool shown = false;
  for (int attempt = 0; attempt < 8 && !shown; ++attempt) {
    nlSetDeafTimeout(NL_DEFAULT_DEAF_MS);
    int probe = rawpeer::ConnectSmallWindow(port);
    NLsocket s = AcceptOne(listener);
    nlGroupAddSocket(group, s);
    size_t held = fill(s);
    nlClose(s);
    close(probe);
    ASSERT_GT(held, 40 * kFrame);

    int peer = rawpeer::ConnectSmallWindow(port);
    s = AcceptOne(listener);
    nlGroupAddSocket(group, s);
    size_t left = held;
    for (; left > 20 * kFrame; left -= kFrame) ASSERT_EQ(write(s, kFrame), NL_MAX_PACKET_LENGTH);
    usleep(100000);
    for (; left > 2 * kFrame; left -= kFrame) ASSERT_EQ(write(s, kFrame), NL_MAX_PACKET_LENGTH);
    ASSERT_GT(write(s, left / 2), 0);
    ASSERT_GT(write(s, left - left / 2), 0);
    if (nlGetQueuedBytes(s) == 0) {
      nlSetDeafTimeout(200);
      usleep(300000);
      NLint sent = write(s, 102);
      if (sent != 100 || nlGetQueuedBytes(s) == 102) {
        // The system had no room: the packet waits whole, and its peer is
        // not cut for the pause before.
        shown = true;
        EXPECT_EQ(sent, 100);
        EXPECT_EQ(nlGetQueuedBytes(s), 102);
        EXPECT_EQ(nlPollGroup(group, NL_READ_STATUS, ready, 2, 0), 0);
      }
    }
    nlClose(s);
    close(peer);
  }
  EXPECT_TRUE(shown);
}

TEST_F(Layer, ShutdownWakesAThreadInsideABlockingRead) {
  nlEnable(NL_BLOCKING_IO);
  uint16_t port;
  int listener = rawpeer::Listen(&port);
  NLsocket s = Connected(port, NL_TCP);
  int raw = rawpeer::Accept(listener);
  std::atomic<NLint> result{1};
  std::atomic<bool> started{false};
  std::thread reader([&] {
    uint8_t b[16];
    started = true;
    result = nlRead(s, b, sizeof b);
  });
  while (!started) usleep(100);
  usleep(20000);
  nlShutdown();
  reader.join();
  EXPECT_EQ(result.load(), NL_INVALID);
  close(raw);
  close(listener);
}

TEST_F(Layer, StreamsReadInPiecesAndABlockingReadEndsAtTheTimeout) {
  nlEnable(NL_BLOCKING_IO);
  nlSetReadTimeout(200);
  uint16_t port;
  int listener = rawpeer::Listen(&port);
  NLsocket s = Connected(port, NL_TCP);
  int raw = rawpeer::Accept(listener);
  const char request[] = "GET / HTTP/1.0\r\n\r\n";
  ASSERT_EQ(nlWrite(s, request, 18), 18);
  char got[19] = {};
  ASSERT_TRUE(rawpeer::ReadExact(raw, reinterpret_cast<uint8_t*>(got), 18));
  EXPECT_STREQ(got, request);  // a stream carries no framing
  uint8_t b[64];
  EXPECT_EQ(nlRead(s, b, sizeof b), NL_INVALID);  // silent server
  EXPECT_EQ(nlGetError(), static_cast<NLenum>(NL_TIMED_OUT));
  rawpeer::SendBytes(raw, "abc", 3);
  EXPECT_EQ(nlRead(s, b, sizeof b), 3);
  close(raw);
  EXPECT_EQ(nlRead(s, b, sizeof b), NL_INVALID);
  EXPECT_EQ(nlGetError(), static_cast<NLenum>(NL_MESSAGE_END));
  close(listener);
}

}  // namespace
