/*
 * Runtime commands for the network session: hosting, joining, adding local players, posting and
 * taking messages, asking for player counts, ids and names, and listing local addresses. Each
 * command first checks netSession and returns a neutral value when there is none. Hosting and
 * joining reset the session, open type 17 sockets and start its worker. Queries go through
 * NetSession::Request, and the answer comes back in the same message. TAKEMESSAGE stores the
 * sender in lastSenderId, which QUERYMESSAGESENDER reports, so callers take a message before
 * asking who sent it.
 */
#include "net/NetCommands.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/Convert.h"
#include "runtime/RuntimeGlobals.h"

uint16_t netListAddressesPort = kNetDefaultPort;

namespace {

double NumberOf(const RuntimeString& text) { return strtod(text.CStr(), nullptr); }

RuntimeString NumberText(double value) { return RuntimeString(value); }

}  // namespace

uint16_t NetPortFromText(const char* text) {
  double port = strtod(text, nullptr);
  // Zero, negative, NaN or unparsable text all fail this test and give the default port.
  if (!(port > 0)) return kNetDefaultPort;
  // Only the low 16 bits are kept: "70000" gives 4464, and "65536" gives 0, which HOSTSESSION
  // refuses.
  return static_cast<uint16_t>(SaturateToUInt32(port) & 0xFFFF);
}

int HostSession(NetSession& s, uint16_t port) {
  if (!ResetSession(s)) return 0;
  s.listenSocket = nlOpen(port, NL_RELIABLE_PACKETS);
  if (s.listenSocket == NL_INVALID) return 0;
  if (!nlListen(s.listenSocket)) {
    nlClose(s.listenSocket);
    s.listenSocket = -1;
    return 0;
  }
  // The host also joins its own listener through a main socket of its own, so its traffic takes
  // the same path as a remote player's.
  s.mainSocket = nlOpen(0, NL_RELIABLE_PACKETS);
  if (s.mainSocket == NL_INVALID) return 0;
  // This machine's own listening socket, at the port it really has.
  NLaddress listening, address;
  nlGetLocalAddr(s.listenSocket, &listening);
  nlGetLocalAddr(s.mainSocket, &address);
  // The listener's port is taken from the socket itself rather than from the port argument, so the
  // connection reaches the port the listener actually holds.
  nlSetAddrPort(&address, listening.port);
  if (!nlConnect(s.mainSocket, &address)) {
    nlClose(s.mainSocket);
    s.mainSocket = -1;
    return 0;
  }
  s.isHost = 1;
  StartWorker(s);
  return 1;
}

int JoinSession(NetSession& s, const char* address, uint16_t port) {
  if (!ResetSession(s)) return 0;
  s.mainSocket = nlOpen(0, NL_RELIABLE_PACKETS);
  if (s.mainSocket == NL_INVALID) return 0;
  NLaddress host;
  if (*address == '\0') {
    nlGetLocalAddr(s.mainSocket, &host);
  } else {
    nlStringToAddr(address, &host);
  }
  nlSetAddrPort(&host, port);
  if (!nlConnect(s.mainSocket, &host)) {
    nlClose(s.mainSocket);
    s.mainSocket = -1;
    return 0;
  }
  s.isHost = 0;
  StartWorker(s);
  NetMessage join;
  join.Clear();
  join.SetType(NetMsgJoin);
  // The join counts only if the request is answered; otherwise the session is stopped, so its
  // worker does not run on.
  if (NetSession::Request(&s, &join)) return 1;
  StopSession(s);
  return 0;
}

double HOSTSESSION(const RuntimeString& port) {
  if (!netSession) return 0;
  uint16_t number = NetPortFromText(port.CStr());
  if (number == 0) {
    // Low 16 bits of zero name no port to reach: the session before still
    // ends, and nothing is hosted.
    ResetSession(*netSession);
    return 0;
  }
  return HostSession(*netSession, number);
}

double JOINSESSION(const RuntimeString& address, const RuntimeString& port) {
  if (!netSession) return 0;
  return JoinSession(*netSession, address.CStr(), NetPortFromText(port.CStr()));
}

RuntimeString ADDPLAYER(const RuntimeString& name) {
  if (!netSession) return NumberText(-1);
  // Longer names are cut to the 127 characters the record holds.
  return NumberText(AddLocalPlayer(*netSession, name.CStr(), 0));
}

RuntimeString TAKEMESSAGE(const RuntimeString& playerId) {
  if (!netSession) return RuntimeString();
  NetSession& s = *netSession;
  int32_t id = SaturateToInt(NumberOf(playerId));
  std::unique_ptr<QueuedMessage> message;
  // The session mutex covers the player list and its message queues. The message is moved out
  // under the lock, and the string is built after the unlock.
  nlMutexLock(&s.mutex);
  for (NetPlayer* p = s.localPlayers.head; p; p = p->next) {
    if (p->id != id) continue;
    message = p->messages.TakeOldest();
    break;
  }
  nlMutexUnlock(&s.mutex);
  if (!message) return RuntimeString();
  lastSenderId = message->from;
  return RuntimeString(message->text.c_str());
}

namespace {

// One request with a 32-bit payload (or none); 1 with the answer in m.
int Ask(NetMessage& m, uint8_t type, int32_t payloadLength, int32_t value) {
  m.Clear();
  m.SetType(type);
  m.SetPayloadLength(payloadLength);
  m.SetPayloadInt(value);
  return netSession ? NetSession::Request(netSession, &m) : 0;
}

}  // namespace

double COUNTPLAYERS() {
  NetMessage m;
  if (!Ask(m, NetMsgCountPlayers, 0, 0)) return 0;
  return m.PayloadInt();
}

RuntimeString LOOKUPPLAYERID(double index) {
  NetMessage m;
  // A failed request gives "0" rather than an empty string.
  if (!Ask(m, NetMsgPlayerId, kNetIntPayload, SaturateToInt(index))) return RuntimeString("0");
  return NumberText(m.PayloadInt());
}

RuntimeString LOOKUPPLAYERNAME(const RuntimeString& playerId) {
  NetMessage m;
  if (!Ask(m, NetMsgPlayerName, kNetIntPayload, SaturateToInt(NumberOf(playerId))))
    return RuntimeString("NO_DATA");
  return RuntimeString(m.Text());
}

double DROPPLAYER(const RuntimeString& playerId) {
  int32_t id = SaturateToInt(NumberOf(playerId));
  // A negative id or a missing session still reports 1, and nothing is sent.
  if (id < 0 || !netSession) return 1;
  NetMessage m;
  WriteLeave(m, id);
  SendMessage(netSession->mainSocket, m);
  return 1;
}

double POSTMESSAGE(const RuntimeString& sender, const RuntimeString& receiver, const RuntimeString& text) {
  if (!netSession) return 0;
  int32_t to = SaturateToInt(NumberOf(receiver));
  NetMessage m;
  m.Clear();
  m.SetType(NetMsgData);
  m.SetFrom(SaturateToInt(NumberOf(sender)));
  m.SetTo(to == 0 ? kNetToAll : to);  // receiver 0: everyone
  // A longer text is cut to the 1024 characters a message holds.
  size_t length = strnlen(text.CStr(), kNetMaxPayload);
  memcpy(m.Payload(), text.CStr(), length);
  m.SetPayloadLength(static_cast<int32_t>(length));
  // A successful send gives 0 and a failed one gives 1.
  return SendMessage(netSession->mainSocket, m) ? 0 : 1;
}

RuntimeString LISTADDRESSES() {
  if (!netSession || !ResetSession(*netSession)) return RuntimeString();
  // The socket exists only to learn which port the listed addresses should carry; a port of 0
  // yields an ephemeral one.
  NLsocket socket = nlOpen(netListAddressesPort, NL_RELIABLE_PACKETS);
  if (socket == NL_INVALID) return RuntimeString();
  NLaddress opened;
  nlGetLocalAddr(socket, &opened);
  NLint count = 0;
  NLaddress* found = nlGetAllLocalAddr(&count);
  std::vector<NLaddress> addresses(found, found + count);
  nlClose(socket);
  std::string list;
  for (size_t i = 0; i < addresses.size(); ++i) {
    char text[32];
    // Each address gets the port the socket opened at. nlAddrToString writes at most 22 bytes, so
    // each one fits the 32-byte buffer.
    nlSetAddrPort(&addresses[i], opened.port);
    list += nlAddrToString(&addresses[i], text);
    if (i + 1 < addresses.size()) list += '|';
    // The check runs after each entry and its separator, so the list stays under 4096 bytes.
    if (list.size() + 32 > 4096) break;
  }
  return RuntimeString(list.c_str());
}

RuntimeString QUERYMESSAGESENDER() { return NumberText(lastSenderId); }
