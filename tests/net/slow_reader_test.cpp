// An honest game with one slow reader: a player that sends it more than it
// takes still has its requests answered, and its messages to the players
// that keep up delivered, as if the slow reader were not there. The slow
// reader takes a message every 20 ms at most, so the frames it took measure
// how long the others waited, without reading a clock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "NetTestSupport.h"
#include "net/NetCommands.h"
#include "runtime/RuntimeGlobals.h"

using nettest::Int;
using nettest::Message;
using nettest::Peer;
using nettest::Wire;
using nettest::S;
using nettest::Str;

namespace {


// A player on a poor link: a small window, one message taken every 20 ms.
struct SlowReader {
  explicit SlowReader(uint16_t port) : peer(port, 4096) {
    peer.Register("slow");
    thread = std::thread([this] {
      while (!done) {
        pollfd p{peer.fd, POLLIN, 0};
        if (poll(&p, 1, 5) > 0 && !peer.Read().raw.empty()) ++taken;
        usleep(20000);
      }
    });
  }
  ~SlowReader() {
    done = true;
    thread.join();
  }
  // Waits until it has taken `frames` more (a bounded number of times).
  void Takes(int frames) {
    const int until = taken + frames;
    for (int i = 0; i < 100000 && taken < until; ++i) usleep(1000);
  }

  Peer peer;
  std::atomic<int> taken{0};
  std::atomic<bool> done{false};
  std::thread thread;
};

// The game's own client in this process: the commands act on it while it
// is the runtime's session.
struct Client {
  explicit Client(uint16_t port) {
    session->mainSocket = nlOpen(0, NL_RELIABLE_PACKETS);
    NLaddress address;
    nlGetLocalAddr(session->mainSocket, &address);
    nlSetAddrPort(&address, port);
    connected = nlConnect(session->mainSocket, &address);
    if (connected) StartWorker(*session);
  }
  ~Client() {
    if (connected) StopSession(*session);
    session->localPlayers.FreeAll();
    session->inbound.FreeAll();
    session->replies.FreeAll();
    nlMutexDestroy(&session->mutex);
    delete session;
  }
  NetSession* session = new NetSession;
  bool connected = false;
};

// Makes a session the runtime's own while it lives.
struct Acting {
  explicit Acting(NetSession* s) : before(netSession) { netSession = s; }
  ~Acting() { netSession = before; }
  NetSession* before;
};

using SlowReaderGame = nettest::HostedGame;

// The host plays (ann); bob, on the game's client, sends the slow reader far
// more than it takes, as a game sending a kilobyte every frame to a player
// on a poor link; between bursts it asks the host and talks to ann and to
// cat, who keep up. Held back behind the slow reader, bob's requests and
// messages would wait until it had taken what bob sent before them: dozens
// to hundreds of frames, seconds of its pace, past a request's wait.
TEST_F(SlowReaderGame, ThePlayersThatKeepUpAreAnsweredAndHeardAtOnce) {
  SlowReader slow(port);
  Peer cat(port);
  ASSERT_GE(cat.Register("cat"), kNetFirstPlayerId);
  Client client(port);
  ASSERT_TRUE(client.connected);
  std::string bob;
  const std::string frame(1000, 'k');
  auto burst = [&](int frames) {
    Acting acting(client.session);
    int posted = 0;
    for (int i = 0; i < frames; ++i)
      posted += POSTMESSAGE(S(bob), S(std::to_string(slow.peer.id)), S(frame)) == 1;
    return posted;
  };
  {
    Acting acting(client.session);
    bob = Str(ADDPLAYER(S("bob")));
  }
  ASSERT_GE(atoi(bob.c_str()), kNetFirstPlayerId);
  // In registration order; the host's machine entry is no player.
  const std::vector<std::string> players{ann, std::to_string(slow.peer.id), std::to_string(cat.id), bob};
  EXPECT_EQ(burst(300), 300);
  // Longer than the host takes to learn the slow reader's pace.
  slow.Takes(30);
  constexpr int kRounds = 4;
  constexpr int kFew = 25;  // frames of the slow reader: half a second of its pace at least
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(burst(60), 60);
    const int before = slow.taken;
    const std::string text = "r" + std::to_string(round);
    double count;
    std::string id;
    {
      Acting acting(client.session);
      EXPECT_EQ(POSTMESSAGE(S(bob), S(std::to_string(cat.id)), S(text)), 1);
      EXPECT_EQ(POSTMESSAGE(S(bob), S(ann), S(text)), 1);
      count = COUNTPLAYERS();
      id = Str(LOOKUPPLAYERID(round % 4));
    }
    const int answered = slow.taken - before;
    Message m = cat.Read();
    const int toCat = slow.taken - before;
    std::string got;
    for (int i = 0; i < 30000 && got.empty(); ++i) {
      got = Str(TAKEMESSAGE(S(ann)));
      if (got.empty()) usleep(1000);
    }
    const int toAnn = slow.taken - before;
    printf("round %d: the slow reader took %d, %d and %d frames before bob's answers and its messages\n",
           round, answered, toCat, toAnn);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(id, players[static_cast<size_t>(round % 4)]);
    EXPECT_EQ(m.Text(), text);
    EXPECT_EQ(m.From(), atoi(bob.c_str()));
    EXPECT_EQ(got, text);
    EXPECT_LE(answered, kFew) << "frames the slow reader took before bob's answers";
    EXPECT_LE(toCat, kFew) << "before bob's message reached cat";
    EXPECT_LE(toAnn, kFew) << "before bob's message reached ann";
  }
}

}  // namespace
