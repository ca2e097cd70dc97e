// Feeds arbitrary bytes to a host's receive path: each input is everything
// one client connection sends, framing included. After the input the client
// closes; once the host has closed its end it has handled all of it, and a
// registered bystander must still be served, with the client's players gone.
// Whatever the host relayed to the bystander must come from a player the
// host registered for the client, and be addressed to the bystander.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "net/NetCommands.h"
#include "net/RawPeer.h"
#include "runtime/RuntimeGlobals.h"

namespace {

uint16_t port = 0;
bool hosting = false;
int bystander = -1;
int32_t bystanderId = -1;

[[noreturn]] void Fail(const char* what) {
  fprintf(stderr, "net_receive_fuzz: %s\n", what);
  abort();
}

// Players the host counts, asked by the bystander; data relayed to it
// meanwhile must come from one of the client's players: one whose id the
// client was given, or one registered as its connection broke, whose answer
// was lost with the connection though what it sent before is relayed. Every
// id handed out after the bystander's is the client's, and by the answer the
// host has served all the client sent.
int32_t CountPlayers(const std::set<int32_t>& clientIds) {
  if (!rawpeer::SendFrame(bystander, rawpeer::Wire(101, 0, bystanderId, {}))) Fail("bystander cannot send");
  std::vector<int32_t> senders;
  for (int i = 0; i < 100000; ++i) {
    rawpeer::Message m{rawpeer::ReadFrame(bystander)};
    if (m.raw.empty()) Fail("bystander lost its connection or its answer");
    if (m.raw.size() == 24 && m.Type() == 101) {
      nlMutexLock(&netSession->mutex);
      const int32_t next = netSession->nextPlayerId;
      nlMutexUnlock(&netSession->mutex);
      for (int32_t from : senders) {
        if (!clientIds.count(from) && (from <= bystanderId || from >= next))
          Fail("a relayed message claims a sender the host did not register");
      }
      return m.Value();
    }
    if (m.raw.size() < 20 || m.Type() != 3) Fail("the bystander got something it did not ask for");
    if (m.To() != bystanderId) Fail("a relayed message addressed to someone else");
    senders.push_back(m.From());
  }
  Fail("no answer among the relayed messages");
}

// Everything the host sends the client until it closes; the ids it handed
// out are kept.
std::set<int32_t> IdsGiven(int client) {
  std::vector<uint8_t> stream;
  for (;;) {
    uint8_t bytes[4096];
    if (!rawpeer::WaitReadable(client)) Fail("the host kept a finished connection");
    ssize_t n = recv(client, bytes, sizeof bytes, 0);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) break;
    if (n > 0) stream.insert(stream.end(), bytes, bytes + n);
  }
  std::set<int32_t> ids;
  for (std::vector<uint8_t>& packet : rawpeer::Frames(stream)) {
    rawpeer::Message m{std::move(packet)};
    if (m.raw.size() == 20 && m.Type() == 2 && m.To() >= 101) ids.insert(m.To());
  }
  return ids;
}

// Why a bystander did not get in, or null when it did (its id in bystanderId).
const char* RegisterBystander() {
  bystander = rawpeer::Connect(port);
  if (bystander < 0) return "bystander cannot connect";
  std::vector<uint8_t> registration(152, 0);
  registration[10] = 'b';
  if (!rawpeer::SendFrame(bystander, rawpeer::Wire(1, 0, -1, registration))) return "bystander cannot send";
  rawpeer::Message answer{rawpeer::ReadFrame(bystander)};
  if (answer.raw.empty()) return "bystander's connection ended or stayed silent";
  if (answer.raw.size() != 20 || answer.Type() != 2) {
    // What came instead, so that a set-up made again says why.
    static char why[96];
    snprintf(why, sizeof why, "bystander not registered: a frame of %zu bytes, type %d", answer.raw.size(),
             static_cast<int>(answer.Type()));
    return why;
  }
  bystanderId = answer.To();
  return nullptr;
}

// A new session for every input, so the ids the input may use are always
// the same: the bystander is 101, the input's first registration 102.
// Every session listens at one port, chosen once, and the host ends the
// bystander's connection before the bystander does: connections closed at
// this rate leave their wait after closing on that one port, not on a new
// port each, and the machine's ports last the whole run. The set-up is the
// fuzzer's own, not the input's: on a loaded machine a connection can fail
// for reasons of the machine's own (a port still held, a refused
// connection), so a failed set-up is reported and made again with a new
// session, a few times before the run stops.
void StartSession() {
  for (int attempt = 1;; ++attempt) {
    if (hosting && !ResetSession(*netSession)) Fail("the session did not end");
    if (bystander >= 0) close(bystander);
    bystander = -1;
    if (!HostSession(*netSession, port)) Fail("cannot host");
    hosting = true;
    NLaddress a;
    nlGetLocalAddr(netSession->listenSocket, &a);
    port = a.port;
    const char* problem = RegisterBystander();
    if (!problem) break;
    if (attempt == 5) Fail(problem);
    fprintf(stderr, "net_receive_fuzz: set-up made again: %s (%s)\n", problem, strerror(errno));
  }
  if (bystanderId != 101) Fail("ids do not start at 101");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("KORVEX_NET_BIND", "127.0.0.1", 1);
  netSession = new NetSession;
  // A free port, taken by the host's own settings (which may reuse it while
  // its closed connections wait) from the first session on.
  int probe = rawpeer::Listen(&port);
  if (probe < 0) Fail("no free port");
  close(probe);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartSession();
  int client = rawpeer::Connect(port);
  if (client < 0) Fail("cannot connect");
  rawpeer::SendBytes(client, data, size);
  shutdown(client, SHUT_WR);
  std::set<int32_t> ids = IdsGiven(client);
  close(client);
  if (CountPlayers(ids) != 1) Fail("players of a closed connection were kept, or others were lost");
  return 0;
}
