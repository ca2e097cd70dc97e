// An honest game with one slow reader: a player that sends it more than it
// takes still has its requests answered, and its messages to the players
// that keep up delivered, as if the slow reader were not there. The slow
// reader takes a message every 20 ms at most, so the frames it took measure
// how long the others waited, without reading a clock.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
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

// The host's own game is never held back: a reader that takes its bulk at
// pace, slower than it posts, does not slow it (the worker reads that link
// itself, and writes into it too). What the reader had taken when the last
// post returned counts how long the posts waited.
TEST_F(SlowReaderGame, TheHostsOwnGameIsNeverHeldBack) {
  constexpr int kPosts = 2000;  // some 2 MB: eight backlogs
  Peer reader(port);
  ASSERT_GE(reader.Register("reader"), kNetFirstPlayerId);
  std::atomic<int> taken{0};
  std::atomic<bool> done{false};
  std::thread reading([&] {
    // About 1 MB/s in bursts of eight: at pace, and far slower than posts.
    for (int frames = 0; !done; ++frames) {
      pollfd p{reader.fd, POLLIN, 0};
      if (poll(&p, 1, 5) > 0 && !reader.Read().raw.empty()) ++taken;
      if (frames % 8 == 7) usleep(8000);
    }
  });
  int posted = 0;
  const std::string frame(1000, 'h');
  for (int i = 0; i < kPosts; ++i) posted += POSTMESSAGE(S(ann), S(std::to_string(reader.id)), S(frame)) == 1;
  const int takenMeanwhile = taken;
  done = true;
  reading.join();
  EXPECT_EQ(posted, kPosts);
  EXPECT_LT(takenMeanwhile, kPosts / 2) << "messages the reader took while the host's game posted";
  EXPECT_EQ(COUNTPLAYERS(), 2);
}

// A game waits for an answer for up to a request's wait and takes no
// message meanwhile: what seven players send it then, four messages of 256
// characters a frame at 60 frames a second, all wait for it, whether it is
// the host's own player or a client's.
TEST_F(SlowReaderGame, AGameThatWaitsOutARequestLosesNoneOfItsMessages) {
  constexpr int kSenders = 7, kPerFrame = 4, kFrames = 60 * kNetWaitMs / 1000;
  constexpr int kEach = kPerFrame * kFrames;
  std::vector<std::unique_ptr<Peer>> senders;
  for (int i = 0; i < kSenders; ++i) {
    senders.push_back(std::make_unique<Peer>(port));
    ASSERT_GE(senders.back()->Register("p" + std::to_string(i)), kNetFirstPlayerId);
  }
  Client client(port);
  ASSERT_TRUE(client.connected);
  std::string cli;
  {
    Acting acting(client.session);
    cli = Str(ADDPLAYER(S("cli")));
  }
  ASSERT_GE(atoi(cli.c_str()), kNetFirstPlayerId);
  // How many wait for a player of a session, looked at under its lock.
  auto waiting = [](NetSession* session, const std::string& id) {
    nlMutexLock(&session->mutex);
    int32_t count = 0;
    for (NetPlayer* p = session->localPlayers.head; p; p = p->next) {
      if (p->id == atoi(id.c_str())) count = p->messages.Count();
    }
    nlMutexUnlock(&session->mutex);
    return count;
  };
  // Waits until `count` wait for the player, or their number has not grown
  // for two seconds' looks.
  auto reach = [&](NetSession* session, const std::string& id, int32_t count) {
    int32_t last = -1;
    for (int still = 0; still < 2000;) {
      int32_t now = waiting(session, id);
      if (now >= count) return;
      still = now == last ? still + 1 : 0;
      last = now;
      usleep(1000);
    }
  };
  const struct {
    const char* what;
    NetSession* session;
    std::string player;
  } games[] = {{"the host's player", netSession, ann}, {"a client's player", client.session, cli}};
  for (const auto& game : games) {
    SCOPED_TRACE(game.what);
    const int32_t to = atoi(game.player.c_str());
    for (int frame = 0; frame < kFrames; ++frame) {
      for (int i = 0; i < kSenders; ++i) {
        for (int k = 0; k < kPerFrame; ++k) {
          std::string text = std::to_string(i) + ":" + std::to_string(frame * kPerFrame + k) + ":";
          text.resize(256, 'w');
          senders[static_cast<size_t>(i)]->Post(to, text);
        }
      }
      // Players send at the pace of their frames, not all at once: every
      // ten frames, what they sent has reached the waiting game (a bounded
      // number of looks), so the host never holds a backlog for its link.
      const int sent = (frame + 1) * kSenders * kPerFrame;
      if (frame % 10 == 9) reach(game.session, game.player, sent);
    }
    for (auto& sender : senders) EXPECT_EQ(sender->Ask(NetMsgCountPlayers).Type(), NetMsgCountPlayers);
    // Everything has reached the host; the client's worker files it soon
    // after.
    reach(game.session, game.player, kSenders * kEach);
    std::vector<int> next(kSenders, 0);
    int taken = 0, outOfOrder = 0;
    Acting acting(game.session);
    for (std::string text; !(text = Str(TAKEMESSAGE(S(game.player)))).empty(); ++taken) {
      int sender = atoi(text.c_str());
      int number = atoi(text.c_str() + text.find(':') + 1);
      ASSERT_TRUE(sender >= 0 && sender < kSenders) << text;
      outOfOrder += number != next[static_cast<size_t>(sender)];
      next[static_cast<size_t>(sender)] = number + 1;
    }
    EXPECT_EQ(taken, kSenders * kEach);
    EXPECT_EQ(outOfOrder, 0);
  }
}

}  // namespace
