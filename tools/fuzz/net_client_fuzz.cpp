// Feeds arbitrary messages to a client from a hostile host: the client joins
// a scripted host, has one more player waiting for its id, and then gets the
// input, cut into packets (two bytes of length, taken modulo the largest
// packet, then that many bytes), followed by a data message for its machine
// entry. Once that message has arrived the client has handled the input: it
// must still be running, and what it filed must fit its bounds.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "net/NetCommands.h"
#include "net/RawPeer.h"
#include "runtime/RuntimeGlobals.h"

namespace {

int listener = -1;
uint16_t port = 0;

[[noreturn]] void Fail(const char* what) {
  fprintf(stderr, "net_client_fuzz: %s\n", what);
  abort();
}

// Joins the scripted host as machine 101; sets conn to the host's end, or
// returns why the client did not get in.
const char* Join(int& conn) {
  conn = -1;
  int joined = 0;
  std::thread joiner([&] { joined = JoinSession(*netSession, "127.0.0.1", port); });
  conn = rawpeer::Accept(listener);
  if (conn >= 0) {
    rawpeer::ReadFrame(conn);  // the machine's registration
    rawpeer::SendFrame(conn, rawpeer::Wire(2, 101, 0, {}));
    rawpeer::ReadFrame(conn);  // the join request
    rawpeer::SendFrame(conn, rawpeer::Wire(104, 101, 0, {1, 0, 0, 0}));
  }
  joiner.join();
  if (conn < 0) return "the client did not connect to the scripted host";
  if (!joined) return "the client did not join the scripted host";
  return nullptr;
}

// Why the waiting player's registration did not come, or null when it did.
const char* AwaitRegistration(int conn) {
  rawpeer::Message m{rawpeer::ReadFrame(conn)};
  if (m.raw.empty()) return "no registration for the waiting player: the connection ended or stayed silent";
  if (m.raw.size() != 172 || m.Type() != 1) {
    // What came instead, so that a set-up made again says why.
    static char why[128];
    snprintf(why, sizeof why, "no registration for the waiting player: a frame of %zu bytes, type %d", m.raw.size(),
             static_cast<int>(m.Type()));
    return why;
  }
  return nullptr;
}

// A joined client with a player waiting for its id, so that ids and refusals
// have a taker; returns the host's end. The set-up is the fuzzer's own, not
// the input's: on a loaded machine a connection can fail for reasons of the
// machine's own, so a failed set-up is reported and made again with a new
// session, a few times before the run stops.
int StartSession() {
  for (int attempt = 1;; ++attempt) {
    int conn = -1;
    const char* problem = Join(conn);
    if (!problem) {
      NetPlayer* waiting = new NetPlayer;
      nlMutexLock(&netSession->mutex);
      netSession->localPlayers.Append(waiting);
      nlMutexUnlock(&netSession->mutex);
      problem = AwaitRegistration(conn);
      if (!problem) return conn;
    }
    if (attempt == 5) Fail(problem);
    fprintf(stderr, "net_client_fuzz: set-up made again: %s (%s)\n", problem, strerror(errno));
    if (conn >= 0) close(conn);
    if (!StopSession(*netSession)) Fail("the worker did not stop");
  }
}

// What the client filed stays within its bounds and goes only to players
// that have an id from the host.
void CheckFiled() {
  NetSession& s = *netSession;
  nlMutexLock(&s.mutex);
  if (s.replies.count > kNetMaxReplies) Fail("more answers kept than the cap");
  for (NetMessageNode* n = s.replies.head; n; n = n->next) {
    if (n->message.Type() <= 99 || n->message.From() != 0) Fail("an answer not from the host");
  }
  for (NetPlayer* p = s.localPlayers.head; p; p = p->next) {
    if (p->id >= 0 && p->id < kNetFirstPlayerId) Fail("a player took an id no host hands out");
    if (p->messages.Held() > kNetMaxQueuedBytes) Fail("a queue beyond its cap");
    if (p->id < 0 && p->messages.Count() > 0) Fail("a message filed for a player without an id");
  }
  nlMutexUnlock(&s.mutex);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("KORVEX_NET_BIND", "127.0.0.1", 1);
  netSession = new NetSession;
  listener = rawpeer::Listen(&port);
  if (listener < 0) Fail("cannot listen");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int conn = StartSession();

  std::vector<uint8_t> stream;
  for (size_t at = 0; at + 2 <= size;) {
    size_t length = static_cast<size_t>(data[at] << 8 | data[at + 1]) % (NL_MAX_PACKET_LENGTH + 1);
    at += 2;
    length = std::min(std::max<size_t>(length, 1), size - at);
    if (length == 0) break;
    stream.push_back(static_cast<uint8_t>(length >> 8));
    stream.push_back(static_cast<uint8_t>(length));
    stream.insert(stream.end(), data + at, data + at + length);
    at += length;
  }
  const char sentinel[] = "end of the input";
  std::vector<uint8_t> end =
      rawpeer::Wire(3, 101, 7, std::vector<uint8_t>(sentinel, sentinel + sizeof sentinel - 1));
  stream.push_back(static_cast<uint8_t>(end.size() >> 8));
  stream.push_back(static_cast<uint8_t>(end.size()));
  stream.insert(stream.end(), end.begin(), end.end());
  if (!rawpeer::SendBytes(conn, stream.data(), stream.size())) Fail("cannot send to the client");

  bool seen = false;
  for (int i = 0; i < 10000 && !seen; ++i) {
    RuntimeString got = TAKEMESSAGE(RuntimeString("101"));
    if (got.Length() == 0) usleep(500);
    seen = strcmp(got.CStr(), sentinel) == 0;
  }
  if (!seen) Fail("the client stopped handling what its host sends");
  CheckFiled();
  // The scripted host closes first, so the wait after closing falls on its
  // one listening port, not on a new port of the client's for each input.
  close(conn);
  if (!StopSession(*netSession)) Fail("the worker did not stop");
  return 0;
}
