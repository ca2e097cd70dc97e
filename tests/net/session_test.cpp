// Sessions over loopback: this process hosts through the runtime's session
// and the commands; other machines are scripted peers, or a second process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "NetTestSupport.h"
#include "net/NetCommands.h"
#include "runtime/RuntimeGlobals.h"

using nettest::Message;
using nettest::Peer;
using nettest::Text;
using nettest::Wire;
using nettest::S;
using nettest::Str;

namespace {


class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KORVEX_NET_BIND", "127.0.0.1", 1);
    netSession = new NetSession;
  }
  void TearDown() override {
    ReleaseNetSession(netSession);
    netSession = nullptr;
    nlSetStallTimeout(NL_DEFAULT_STALL_MS);
  }

  // Hosts at an ephemeral port and returns it.
  uint16_t Host() {
    EXPECT_EQ(HostSession(*netSession, 0), 1);
    NLaddress a;
    EXPECT_TRUE(nlGetLocalAddr(netSession->listenSocket, &a));
    return a.port;
  }

  // Takes the next message of a local player, polling a bounded time (at
  // least 30 s: generous for a loaded machine).
  static std::string TakeWithin(const std::string& id) {
    for (int i = 0; i < 30000; ++i) {
      RuntimeString got = TAKEMESSAGE(S(id));
      if (got.Length() > 0) return Str(got);
      usleep(1000);
    }
    return "";
  }
};

TEST_F(Session, HostAddsPlayersAnswersQueriesAndRelays) {
  uint16_t port = Host();
  EXPECT_EQ(Str(ADDPLAYER(S("ann"))), "101");
  EXPECT_EQ(COUNTPLAYERS(), 1);  // the machine entry (102) is not counted
  EXPECT_EQ(netSession->localId, 102);
  Peer bob(port);
  EXPECT_EQ(bob.Register("bob-machine", 1), 103);
  EXPECT_EQ(bob.Register("bob"), 104);
  EXPECT_EQ(COUNTPLAYERS(), 2);
  EXPECT_EQ(Str(LOOKUPPLAYERID(0)), "101");
  EXPECT_EQ(Str(LOOKUPPLAYERID(1.9)), "104");
  EXPECT_EQ(Str(LOOKUPPLAYERID(2)), "0");
  EXPECT_EQ(Str(LOOKUPPLAYERID(-1)), "0");
  EXPECT_EQ(Str(LOOKUPPLAYERNAME(S("104"))), "bob");
  EXPECT_EQ(Str(LOOKUPPLAYERNAME(S("102"))), "NO_DATA");  // machine entry: empty name

  // The peer's requests are answered on its own connection.
  Message count = bob.Ask(101);
  EXPECT_EQ(count.raw.size(), 24u);
  EXPECT_EQ(count.To(), 103);
  EXPECT_EQ(count.Value(), 2);
  Message name = bob.Ask(103, nettest::Int(101));
  EXPECT_EQ(name.raw.size(), 23u);
  EXPECT_EQ(name.Text(), "ann");
  EXPECT_EQ(name.raw[20], 0);
  Message join = bob.Ask(104);
  EXPECT_EQ(join.Type(), 104);
  EXPECT_EQ(join.Value(), 1);

  // Data both ways, and a broadcast that skips its sender.
  EXPECT_EQ(POSTMESSAGE(S("101"), S("104"), S("hello bob")), 1);
  Message got = bob.Read();
  EXPECT_EQ(got.Type(), 3);
  EXPECT_EQ(got.To(), 104);
  EXPECT_EQ(got.From(), 101);
  EXPECT_EQ(got.Text(), "hello bob");
  bob.id = 104;
  bob.Post(101, "hi ann");
  lastSenderId = 0;
  EXPECT_EQ(TakeWithin("101"), "hi ann");
  EXPECT_EQ(Str(QUERYMESSAGESENDER()), "104");
  EXPECT_EQ(Str(TAKEMESSAGE(S("101"))), "");
  EXPECT_EQ(Str(TAKEMESSAGE(S("555"))), "");
  EXPECT_EQ(Str(QUERYMESSAGESENDER()), "104");  // unchanged
  EXPECT_EQ(POSTMESSAGE(S("101"), S("0"), S("to all")), 1);
  got = bob.Read();
  EXPECT_EQ(got.To(), 104);
  EXPECT_EQ(got.Text(), "to all");
  bob.Post(101, "after");
  EXPECT_EQ(TakeWithin("101"), "after");  // no copy of its own broadcast came first

  // Leaving.
  EXPECT_EQ(DROPPLAYER(S("-1")), 1);
  EXPECT_EQ(DROPPLAYER(S("101")), 1);
  EXPECT_EQ(COUNTPLAYERS(), 1);
  close(bob.fd);
  bob.fd = -1;
  // The dropped connection takes every record registered over it.
  for (int i = 0; i < 3000 && COUNTPLAYERS() != 0; ++i) usleep(10000);
  EXPECT_EQ(COUNTPLAYERS(), 0);
}

TEST_F(Session, LongTextsAndNamesAreCutToTheirRecords) {
  uint16_t port = Host();
  std::string longName(200, 'n');
  std::string id = Str(ADDPLAYER(S(longName)));
  EXPECT_EQ(Str(LOOKUPPLAYERNAME(S(id))), longName.substr(0, 127));
  Peer peer(port);
  int32_t peerId = peer.Register("p");
  std::string longText(1500, 't');
  EXPECT_EQ(POSTMESSAGE(S(id), S(std::to_string(peerId)), S(longText)), 1);
  Message got = peer.Read();
  EXPECT_EQ(got.raw.size(), 1044u);
  EXPECT_EQ(got.Length(), 1024);
  EXPECT_EQ(got.Text(), longText.substr(0, 1024));
}

TEST_F(Session, WaitsWithoutASessionGiveUpAndLeaveNothingBehind) {
  // No worker: the registration is never sent.
  EXPECT_EQ(Str(ADDPLAYER(S("x"))), "-1");
  EXPECT_EQ(netSession->localPlayers.tail->id, kNetIdGivenUp);
  EXPECT_EQ(COUNTPLAYERS(), 0);
  EXPECT_EQ(Str(LOOKUPPLAYERID(0)), "0");
  EXPECT_EQ(Str(LOOKUPPLAYERNAME(S("101"))), "NO_DATA");
  EXPECT_EQ(netSession->localId, -1);
  EXPECT_EQ(POSTMESSAGE(S("1"), S("2"), S("x")), 0);  // no main socket
}

TEST_F(Session, CommandsBeforeTheRuntimeMadeASessionReportFailure) {
  NetSession* kept = netSession;
  netSession = nullptr;
  EXPECT_EQ(HOSTSESSION(S("0")), 0);
  EXPECT_EQ(JOINSESSION(S(""), S("1")), 0);
  EXPECT_EQ(Str(ADDPLAYER(S("x"))), "-1");
  EXPECT_EQ(COUNTPLAYERS(), 0);
  EXPECT_EQ(Str(LISTADDRESSES()), "");
  EXPECT_EQ(POSTMESSAGE(S("1"), S("2"), S("x")), 0);
  netSession = kept;
}

TEST_F(Session, AHostSilentPastTheStallTimeKeepsItsSession) {
  nlSetStallTimeout(200);
  Host();
  usleep(600000);  // the host's own connection has sent nothing yet
  EXPECT_EQ(Str(ADDPLAYER(S("late"))), "101");
  EXPECT_EQ(COUNTPLAYERS(), 1);
}

TEST(NetPort, PortTexts) {
  struct Case {
    const char* text;
    uint16_t port;
  };
  const Case cases[] = {{"", 26000},    {"0", 26000}, {"-5", 26000}, {"27000.9", 27000},
                        {"abc", 26000}, {"65537", 1}, {"12x", 12},   {"1e9", 51712}};
  for (const Case& c : cases) EXPECT_EQ(NetPortFromText(c.text), c.port) << c.text;
}

TEST_F(Session, APortTextWhoseLowBitsAreZeroHostsNothing) {
  uint16_t port = Host();
  Peer peer(port);
  EXPECT_EQ(peer.Register("p"), 101);
  for (const char* text : {"65536", "131072.5"}) {
    EXPECT_EQ(HOSTSESSION(S(text)), 0) << text;
    EXPECT_EQ(netSession->listenSocket, -1) << text;
  }
  EXPECT_TRUE(rawpeer::SeesEnd(peer.fd));  // the session before it ended
  EXPECT_EQ(JOINSESSION(S("127.0.0.1"), S("65536")), 0);
}

TEST_F(Session, HostingTheGivenPortAndListingAddresses) {
  // A free port found by the system; another run may take it meanwhile,
  // so a failure to host tries a new one.
  uint16_t port = 0;
  double hosted = 0;
  for (int attempt = 0; attempt < 20 && !hosted; ++attempt) {
    int probe = rawpeer::Listen(&port);
    close(probe);
    hosted = HOSTSESSION(S(std::to_string(port) + ".7"));
  }
  ASSERT_EQ(hosted, 1);
  Peer peer(port);
  EXPECT_EQ(peer.Register("p"), 101);

  netListAddressesPort = 0;
  std::string list = Str(LISTADDRESSES());
  netListAddressesPort = kNetDefaultPort;
  EXPECT_NE(list.find("127.0.0.1:"), std::string::npos) << list;
  EXPECT_EQ(netSession->listenSocket, -1);  // the session ended
  EXPECT_TRUE(rawpeer::SeesEnd(peer.fd));
  NLint count = 0;
  nlGetAllLocalAddr(&count);
  size_t bars = 0;
  for (char c : list) bars += (c == '|');
  EXPECT_EQ(bars, static_cast<size_t>(count - 1));
}

// A scripted host for the joining side: accepts the machine's connection.
class ScriptedHost : public Session {
 protected:
  void SetUp() override {
    Session::SetUp();
    listener = rawpeer::Listen(&port);
  }
  void TearDown() override {
    if (conn >= 0) close(conn);
    close(listener);
    Session::TearDown();
  }
  Message Read() { return Message{rawpeer::ReadFrame(conn)}; }
  void Send(const std::vector<uint8_t>& wire) { ASSERT_TRUE(rawpeer::SendFrame(conn, wire)); }

  // Joins in a thread while the script plays the host's part.
  template <typename Script>
  int JoinWith(Script script) {
    std::atomic<int> result{-1};
    std::thread joiner([&] { result = JoinSession(*netSession, "127.0.0.1", port); });
    conn = rawpeer::Accept(listener);
    if (conn >= 0) script();
    joiner.join();
    return result;
  }

  // Joins with the machine given id 101.
  int Join() {
    return JoinWith([&] {
      Read();
      Send(Wire(2, 101, 0));
      Read();
      Send(Wire(104, 101, 0, nettest::Int(1)));
    });
  }

  int listener = -1;
  int conn = -1;
  uint16_t port = 0;
};

TEST_F(ScriptedHost, JoinRegistersTheMachineWithExactBytesAndIgnoresBogusAnswers) {
  int joined = JoinWith([&] {
    Message reg = Read();
    ASSERT_EQ(reg.raw.size(), 172u);
    std::vector<uint8_t> expected = Wire(1, 0, 0, nettest::Registration("", 1));
    EXPECT_EQ(reg.raw, expected);  // zero-filled, field by field
    // Ids no host hands out are not taken; nor is an answer of another type.
    for (int32_t bogus : {-2, -1, 0, 100}) Send(Wire(2, bogus, 0));
    Send(Wire(2, 101, 0));
    Message join = Read();
    EXPECT_EQ(join.raw, Wire(104, 0, 101));
    Send(Wire(101, 101, 0, nettest::Int(9)));
    Send(Wire(104, 101, 0, nettest::Int(1)));
  });
  EXPECT_EQ(joined, 1);
  EXPECT_EQ(netSession->localId, 101);

  // Count answers need their 32-bit value; a short one is not taken.
  std::thread host([&] {
    Message ask = Read();
    EXPECT_EQ(ask.raw, Wire(101, 0, 101));
    Send(Wire(101, 101, 0));
    Send(Wire(101, 101, 0, nettest::Int(7)));
  });
  EXPECT_EQ(COUNTPLAYERS(), 7);
  host.join();

  // Data goes only to registered ids; a player's id comes only from its answer.
  std::thread host2([&] {
    Message reg = Read();
    EXPECT_EQ(reg.Type(), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reg.raw.data()) + 27), "zed");
    Send(Wire(3, -1, 55, Text("to unregistered")));
    Send(Wire(3, -3, 55, Text("to pending")));
    Send(Wire(2, 105, 0));
  });
  EXPECT_EQ(Str(ADDPLAYER(S("zed"))), "105");
  host2.join();
  Send(Wire(3, 105, 55, Text("for zed")));
  EXPECT_EQ(TakeWithin("105"), "for zed");
  EXPECT_EQ(Str(QUERYMESSAGESENDER()), "55");
  EXPECT_EQ(Str(TAKEMESSAGE(S("105"))), "");
  EXPECT_EQ(Str(TAKEMESSAGE(S("-1"))), "");

  // Leave messages for the registered players at the program end.
  ReleaseNetSession(netSession);
  netSession = nullptr;
  EXPECT_EQ(Read().raw, Wire(4, 0, 101));
  EXPECT_EQ(Read().raw, Wire(4, 0, 105));
  EXPECT_TRUE(rawpeer::SeesEnd(conn));
}

TEST_F(ScriptedHost, JoinWithoutAnAnswerStopsTheSession) {
  int joined = JoinWith([&] {
    Message reg = Read();
    Send(Wire(2, 101, 0));
    Read();  // the join request, never answered
  });
  EXPECT_EQ(joined, 0);
  EXPECT_EQ(netSession->mainSocket, -1);
  EXPECT_TRUE(rawpeer::SeesEnd(conn));
}

TEST_F(ScriptedHost, ARegistrationAnsweredAfterTheWaitIsTakenAndLeft) {
  ASSERT_EQ(Join(), 1);
  EXPECT_EQ(Str(ADDPLAYER(S("late"))), "-1");  // the script does not answer in time
  Message reg = Read();
  EXPECT_EQ(reg.Type(), 1);
  Send(Wire(2, 102, 0));  // the late answer
  Message leave = Read();
  EXPECT_EQ(leave.raw, Wire(4, 0, 102));  // given back at once
  std::thread host([&] {
    Read();
    Send(Wire(2, 103, 0));
  });
  EXPECT_EQ(Str(ADDPLAYER(S("next"))), "103");  // the next player gets its own id
  host.join();
}

// A request given up after the wait never takes a later request's answer:
// the late answer (or none, for a name the host does not know) comes before
// it, and a given-up name is followed by a count the host always answers.
TEST_F(ScriptedHost, AnAnswerAfterTheWaitIsNotTakenByTheNextRequest) {
  const struct {
    const char* what;
    uint8_t type;  // of both requests
    bool lateAnswer;
  } cases[] = {{"id", 102, true}, {"name", 103, true}, {"name never answered", 103, false}};
  ASSERT_EQ(Join(), 1);
  for (const auto& c : cases) {
    const bool name = c.type == 103;
    auto answer = [&](const std::string& value, int32_t n) {
      return name ? Wire(103, 101, 0, Text(value)) : Wire(102, 101, 0, nettest::Int(n));
    };
    std::thread host([&] {
      EXPECT_EQ(Read().Type(), c.type);  // left unanswered past the wait
      if (name) {
        EXPECT_EQ(Read().raw, Wire(101, 0, 101)) << c.what;
      }
      EXPECT_EQ(Read().Type(), c.type);
      if (c.lateAnswer) Send(answer("old", 201));
      if (name) Send(Wire(101, 101, 0, nettest::Int(2)));
      Send(answer("new", 202));
    });
    if (name) {
      EXPECT_EQ(Str(LOOKUPPLAYERNAME(S("201"))), "NO_DATA") << c.what;
      EXPECT_EQ(Str(LOOKUPPLAYERNAME(S("202"))), "new") << c.what;
    } else {
      EXPECT_EQ(Str(LOOKUPPLAYERID(0)), "0") << c.what;
      EXPECT_EQ(Str(LOOKUPPLAYERID(1)), "202") << c.what;
    }
    host.join();
    nlMutexLock(&netSession->mutex);
    EXPECT_TRUE(netSession->abandonedRequests.empty()) << c.what;
    nlMutexUnlock(&netSession->mutex);
  }
}

// A request waits out a slow host: an answer that comes well inside the
// wait, after a pause a poor link makes, is taken.
TEST_F(ScriptedHost, AnAnswerWellInsideTheWaitIsTaken) {
  ASSERT_EQ(Join(), 1);
  std::thread host([&] {
    EXPECT_EQ(Read().raw, Wire(101, 0, 101));
    usleep(1500000);
    Send(Wire(101, 101, 0, nettest::Int(5)));
  });
  EXPECT_EQ(COUNTPLAYERS(), 5);
  host.join();
}

// The requests given up in one session owe nothing in the next: a new
// host's first answers are taken.
TEST_F(ScriptedHost, ANewSessionOwesNoAnswerOfTheLast) {
  ASSERT_EQ(Join(), 1);
  EXPECT_EQ(COUNTPLAYERS(), 0);  // never answered
  EXPECT_EQ(Read().Type(), 101);
  close(conn);
  conn = -1;
  ASSERT_EQ(Join(), 1);
  std::thread host([&] {
    EXPECT_EQ(Read().raw, Wire(101, 0, 101));
    Send(Wire(101, 101, 0, nettest::Int(7)));
  });
  EXPECT_EQ(COUNTPLAYERS(), 7);
  host.join();
}

TEST_F(ScriptedHost, UnaskedAnswersAreCapped) {
  ASSERT_EQ(Join(), 1);
  for (int i = 0; i < 3 * kNetMaxReplies; ++i) Send(Wire(101, 101, 0, nettest::Int(i)));
  Send(Wire(3, 101, 55, Text("after them")));
  EXPECT_EQ(TakeWithin("101"), "after them");
  nlMutexLock(&netSession->mutex);
  int32_t kept = netSession->replies.count;
  nlMutexUnlock(&netSession->mutex);
  EXPECT_EQ(kept, kNetMaxReplies);
}

TEST_F(ScriptedHost, AClientWhoseHostHasGoneStaysIdle) {
  ASSERT_EQ(Join(), 1);
  close(conn);
  conn = -1;
  // Let the worker see the end, then measure what the process spends.
  usleep(200000);
  auto cpu = [] {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
  };
  auto wall = [] {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
  };
  double cpu0 = cpu(), wall0 = wall();
  usleep(1500000);
  double used = cpu() - cpu0, spent = wall() - wall0;
  // A spinning worker takes nearly all of a core; an idle one a few percent.
  EXPECT_LT(used, 0.3 * spent) << used << " s of CPU in " << spent << " s";
  EXPECT_TRUE(StopSession(*netSession));
}

TEST_F(ScriptedHost, AHostThatNeverStopsSendingCannotHoldTheStop) {
  ASSERT_EQ(Join(), 1);
  std::atomic<bool> done{false};
  std::thread flood([&] {
    std::vector<uint8_t> frame = Wire(3, 101, 0, Text("flood"));
    for (int i = 0; i < 2000000 && !done; ++i) {
      if (!rawpeer::SendFrame(conn, frame)) break;
    }
  });
  usleep(50000);
  EXPECT_TRUE(StopSession(*netSession));
  done = true;
  flood.join();
}

// In a child process: hosts a session with one player, "hoster", and tells
// the parent "port id" in a line; returns the player's id.
std::string HostForParent(int toParent) {
  netSession = new NetSession;
  int ok = HostSession(*netSession, 0);
  NLaddress a;
  nlGetLocalAddr(netSession->listenSocket, &a);
  std::string id = Str(ADDPLAYER(S("hoster")));
  std::string line = std::to_string(ok ? a.port : 0) + " " + id + "\n";
  if (write(toParent, line.data(), line.size()) < 0) _exit(2);
  return id;
}

TEST(CrossProcess, AHostInAnotherProcess) {
  setenv("KORVEX_NET_BIND", "127.0.0.1", 1);
  int toParent[2], toChild[2];
  ASSERT_EQ(pipe(toParent), 0);
  ASSERT_EQ(pipe(toChild), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The host: one local player that answers every message it gets.
    std::string id = HostForParent(toParent[1]);
    for (int i = 0; i < 60000; ++i) {
      RuntimeString got = TAKEMESSAGE(S(id));
      if (got.Length() > 0) {
        std::string reply = "re: " + Str(got);
        POSTMESSAGE(S(id), QUERYMESSAGESENDER(), S(reply));
        break;
      }
      usleep(1000);
    }
    char c;
    if (read(toChild[0], &c, 1) < 0) _exit(3);
    ReleaseNetSession(netSession);
    _exit(0);
  }
  char line[64] = {};
  ASSERT_GT(read(toParent[0], line, sizeof line - 1), 0);
  int port = 0, hostPlayer = 0;
  ASSERT_EQ(sscanf(line, "%d %d", &port, &hostPlayer), 2);
  ASSERT_GT(port, 0);

  netSession = new NetSession;
  EXPECT_EQ(JoinSession(*netSession, "", static_cast<uint16_t>(port)), 1);
  std::string me = Str(ADDPLAYER(S("guest")));
  EXPECT_EQ(me, std::to_string(hostPlayer + 2));  // after the joining machine
  EXPECT_EQ(COUNTPLAYERS(), 2);
  EXPECT_EQ(Str(LOOKUPPLAYERNAME(S(std::to_string(hostPlayer)))), "hoster");
  EXPECT_EQ(Str(LOOKUPPLAYERID(1)), me);
  EXPECT_EQ(POSTMESSAGE(S(me), S(std::to_string(hostPlayer)), S("ping")), 1);
  std::string reply;
  for (int i = 0; i < 30000 && reply.empty(); ++i) {
    reply = Str(TAKEMESSAGE(S(me)));
    if (reply.empty()) usleep(1000);
  }
  EXPECT_EQ(reply, "re: ping");
  EXPECT_EQ(Str(QUERYMESSAGESENDER()), std::to_string(hostPlayer));
  ReleaseNetSession(netSession);
  netSession = nullptr;
  ASSERT_EQ(write(toChild[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// What a client's player got of the honest senders' messages while peers
// flooded it, and the answers to its counts.
struct Share {
  int sent = 0;       // by the host's player and the honest peer together
  int honest = 0;     // of those taken by the client
  int asked = 0;      // counts asked meanwhile
  int answered = 0;   // counts answered with the three players, not behind a crowd
  int late = 0;       // of those, answered after the client's wait
  int mostAhead = 0;  // the most messages that came to the client before an answer
};

// Messages the player has waiting.
int32_t Waiting(int32_t player) {
  int32_t count = 0;
  nlMutexLock(&netSession->mutex);
  for (NetPlayer* p = netSession->localPlayers.head; p; p = p->next) {
    if (p->id == player) count = p->messages.Count();
  }
  nlMutexUnlock(&netSession->mutex);
  return count;
}

// What may come to a client ahead of an answer the host writes at once:
// what it lets wait unsent for the connection, what the client's receive
// buffer holds (the system doubles it), as much again fed while the request
// waits for the host's pass, and two of the client's passes of reads before
// the count below is taken; in messages of the flood's size.
constexpr int kFloodMessage = 1000 + kNetWireOverhead;
constexpr int kMostAhead =
    2 * (kNetRelayFeedBytes + 2 * NL_PACKET_RECEIVE_BUFFER) / kFloodMessage + 2 * kNetMaxReadsPerPass;

// Asks the client's count of players; true when the answer is `players`
// and few enough messages came to the client's player before it: an answer
// behind a crowd of the flood's came late because the flood took the link.
// An answer after the client's wait is dropped by the session as it comes,
// and counts as it would in time: a host held up by a slow machine relays
// nothing meanwhile, and one that starves the client's requests while it
// relays the flood sends a crowd before it. Its value is not kept; the
// answers in time check that.
bool CountAnswered(int32_t players, int32_t player, Share& share) {
  const int32_t before = Waiting(player);
  double count = COUNTPLAYERS();
  bool late = count == 0;
  if (late) {
    // Polled a bounded time (at least 30 s: generous for a loaded machine).
    bool came = false;
    for (int i = 0; i < 30000 && !came; ++i) {
      nlMutexLock(&netSession->mutex);
      came = netSession->abandonedRequests.empty();
      nlMutexUnlock(&netSession->mutex);
      if (!came) usleep(1000);
    }
    if (!came) return false;
    ++share.late;
  }
  int ahead = Waiting(player) - before;
  share.mostAhead = std::max(share.mostAhead, ahead);
  return ahead <= kMostAhead && (late || count == players);
}

// A host in a child process with one player, which posts to the client's
// player once a frame; here a client session whose player takes its
// messages once a frame of 33 ms, an honest peer posting to it as often,
// and `flooders` peers flooding it.
Share FloodedClient(int flooders) {
  constexpr int kPosts = 45;  // a second and a half each
  constexpr useconds_t kFrameUs = 33000;
  int toParent[2], toChild[2];
  Share share;
  if (pipe(toParent) != 0 || pipe(toChild) != 0) return share;
  pid_t child = fork();
  if (child < 0) return share;
  if (child == 0) {
    std::string id = HostForParent(toParent[1]);
    std::string to;  // the client's player, a line of its own
    for (char c = 0; c != '\n'; to += c) {
      if (read(toChild[0], &c, 1) != 1) _exit(3);
    }
    // One post for every frame of the client's ('p'), until it is done.
    char c;
    for (int i = 0; read(toChild[0], &c, 1) == 1 && c == 'p'; ++i)
      POSTMESSAGE(S(id), S(to), S("h" + std::to_string(i)));
    ReleaseNetSession(netSession);
    _exit(0);
  }
  char line[64] = {};
  int port = 0, hostPlayer = 0;
  if (read(toParent[0], line, sizeof line - 1) <= 0 || sscanf(line, "%d %d", &port, &hostPlayer) != 2 ||
      port <= 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return share;
  }
  netSession = new NetSession;
  EXPECT_EQ(JoinSession(*netSession, "", static_cast<uint16_t>(port)), 1);
  std::string me = Str(ADDPLAYER(S("client")));
  Peer honest(static_cast<uint16_t>(port));
  int32_t honestId = honest.Register("honest");
  {
    nettest::Flood flood(static_cast<uint16_t>(port), flooders, atoi(me.c_str()));
    std::string to = me + "\n";
    EXPECT_EQ(write(toChild[1], to.data(), to.size()), static_cast<ssize_t>(to.size()));
    // Frames until every honest message came, or a bounded number after the
    // last was sent. The honest senders post once a frame: a machine slower
    // than 33 ms a frame (a sanitizer build) gets proportionally less.
    for (int frame = 0; frame < kPosts || (frame < kPosts + 60 && share.honest < share.sent); ++frame) {
      if (frame < kPosts) {
        honest.Post(atoi(me.c_str()), "p" + std::to_string(frame));
        EXPECT_EQ(write(toChild[1], "p", 1), 1);
        share.sent += 2;
      }
      // What its queue holds: a flood would keep a loop to the empty queue
      // going for ever.
      std::string text;
      constexpr size_t kMostQueued = kNetMaxQueuedBytes / QueuedCost(0);
      for (size_t i = 0; i < kMostQueued && !(text = Str(TAKEMESSAGE(S(me)))).empty(); ++i) {
        int32_t from = atoi(Str(QUERYMESSAGESENDER()).c_str());
        share.honest += (from == hostPlayer && text[0] == 'h') || (from == honestId && text[0] == 'p');
      }
      if (frame % 10 == 0) {
        ++share.asked;
        share.answered += CountAnswered(3, atoi(me.c_str()), share);  // the two players and this one
      }
      usleep(kFrameUs);
    }
  }
  ReleaseNetSession(netSession);
  netSession = nullptr;
  EXPECT_EQ(write(toChild[1], "x", 1), 1);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
  return share;
}

TEST(CrossProcess, AFloodTakesOnlyItsOwnShare) {
  setenv("KORVEX_NET_BIND", "127.0.0.1", 1);
  for (int flooders : {1, 3, 20}) {
    Share share = FloodedClient(flooders);
    printf(
        "flooders %d: %d of %d honest messages taken, %d of %d counts answered (%d late; at most %d messages "
        "before an answer, of %d allowed)\n",
        flooders, share.honest, share.sent, share.answered, share.asked, share.late, share.mostAhead,
        kMostAhead);
    ASSERT_GT(share.sent, 0) << flooders;
    EXPECT_GT(share.asked, 0) << flooders;
    // Nearly all: a message still on its way at the end may be missed.
    EXPECT_GE(share.honest * 100, share.sent * 95) << flooders;
    EXPECT_EQ(share.answered, share.asked) << flooders;
  }
}

}  // namespace
