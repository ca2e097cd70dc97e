// Feeds arbitrary bytes to a host's receive path: each input is everything
// one client connection sends, framing included. After the input the client
// closes; once the host has closed its end it has handled all of it, and a
// registered bystander must still be served, with the client's players gone.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "net/NetCommands.h"
#include "net/RawPeer.h"
#include "runtime/RuntimeGlobals.h"

namespace {

uint16_t port = 0;
int bystander = -1;
int32_t bystanderId = -1;

[[noreturn]] void Fail(const char* what) {
  fprintf(stderr, "net_receive_fuzz: %s\n", what);
  abort();
}

std::vector<uint8_t> Message(uint8_t type, int32_t to, int32_t from, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> m(payload.size() + 20, 0);
  m[0] = 'K', m[1] = 'V', m[2] = 'X', m[3] = 'N', m[4] = type;
  int32_t fields[3] = {static_cast<int32_t>(payload.size()), to, from};
  for (int f = 0; f < 3; ++f) {
    for (int i = 0; i < 4; ++i)
      m[5 + 4 * f + i] = static_cast<uint8_t>(static_cast<uint32_t>(fields[f]) >> (8 * i));
  }
  std::copy(payload.begin(), payload.end(), m.begin() + 17);
  return m;
}

int32_t ValueOf(const std::vector<uint8_t>& m) {
  return static_cast<int32_t>(m[17] | m[18] << 8 | m[19] << 16 | static_cast<uint32_t>(m[20]) << 24);
}

// Players the host counts, asked by the bystander; data relayed to it meanwhile is skipped.
int32_t CountPlayers() {
  if (!rawpeer::SendFrame(bystander, Message(101, 0, bystanderId, {}))) Fail("bystander cannot send");
  for (int i = 0; i < 100000; ++i) {
    std::vector<uint8_t> m = rawpeer::ReadFrame(bystander);
    if (m.empty()) Fail("bystander lost its connection or its answer");
    if (m.size() == 24 && m[4] == 101) return ValueOf(m);
  }
  Fail("no answer among the relayed messages");
}

// A new session for every input, so the ids the input may use are always
// the same: the bystander is 101, the input's first registration 102.
void StartSession() {
  if (bystander >= 0) close(bystander);
  if (!HostSession(*netSession, 0)) Fail("cannot host");
  NLaddress a;
  nlGetLocalAddr(netSession->listenSocket, &a);
  port = a.port;
  bystander = rawpeer::Connect(port);
  std::vector<uint8_t> registration(152, 0);
  registration[10] = 'b';
  rawpeer::SendFrame(bystander, Message(1, 0, -1, registration));
  std::vector<uint8_t> answer = rawpeer::ReadFrame(bystander);
  if (answer.size() != 20 || answer[4] != 2) Fail("bystander not registered");
  bystanderId = static_cast<int32_t>(answer[9] | answer[10] << 8 | answer[11] << 16 |
                                     static_cast<uint32_t>(answer[12]) << 24);
  if (bystanderId != 101) Fail("ids do not start at 101");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("KORVEX_NET_BIND", "127.0.0.1", 1);
  netSession = new NetSession;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartSession();
  int client = rawpeer::Connect(port);
  if (client < 0) Fail("cannot connect");
  rawpeer::SendBytes(client, data, size);
  shutdown(client, SHUT_WR);
  if (!rawpeer::SeesEnd(client)) Fail("the host kept a finished connection");
  close(client);
  if (CountPlayers() != 1) Fail("players of a closed connection were kept, or others were lost");
  return 0;
}
