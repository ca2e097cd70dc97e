// The network worker: registers local players, reads the main socket, files
// data and answers, and on the host accepts clients, registers their players,
// answers their requests and relays their data messages.
//
// Every message a client sends is checked against the connection it came on:
// it may only speak for the players registered through that connection, and
// answers go back on that connection. Only what arrives on this machine's
// main socket (from the host) can give local players ids or answer requests.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <new>
#include <utility>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "net/NetSession.h"

namespace {

struct Target {
  NLsocket socket;
  int32_t id;
};

using Clock = std::chrono::steady_clock;

// One source connection's relays for a target connection, oldest first.
struct Line {
  std::deque<std::vector<uint8_t>> relays;
  size_t bytes = 0;    // bytes of its relays: its share is measured in these
  size_t held = 0;     // what the line costs, its own bookkeeping included
  size_t deficit = 0;  // bytes it may still send in its turn
};

// The lines of the connections of one source machine (one peer address).
struct Source {
  std::map<NLsocket, Line> lines;
  size_t bytes = 0;            // bytes of its lines' relays: its share
  size_t deficit = 0;          // bytes it may still send in its turn
  NLsocket turn = NL_INVALID;  // the line whose turn it is
};

// Relays the host holds for one connection until it has room for them, at
// most kNetMaxRelayBacklog, shared fairly first between the machines they
// came from, then between each machine's connections: turns measured in
// bytes at both levels, so a machine's share does not grow with the
// connections it opens, and a source that sends less than its share loses
// nothing and waits at most one round. Answers go straight to the layer,
// ahead of all of these.
struct Outbox {
  std::map<uint32_t, Source> sources;  // by peer address
  size_t bytes = 0;                    // what the lines cost together
  uint32_t turn = 0;                   // the machine whose turn it is
};

// What a relay costs against the bounds: its bytes and its bookkeeping, so
// that a flood of empty messages is bounded too; and what a line costs on its
// own (its map node and its queue's first block; its machine's entry, a
// tenth of that, is counted in it).
constexpr size_t kRelayBookkeeping = 64;
constexpr size_t kLineBookkeeping = 1024;
size_t CostOf(const std::vector<uint8_t>& wire) { return wire.size() + kRelayBookkeeping; }

// What a line may send in one turn: a quarter of the largest message, which
// takes a few turns. A round of many sources stays short, and so does the
// wait of a source that sends little (96 sources of 1 KB messages to a
// reader of 100 KB/s: a round of a quarter of a second, not one second).
constexpr size_t kTurnBytes = kNetRecordSize / 4;

// Once this much held output has been freed, the memory goes back to the
// system.
constexpr size_t kGiveBackBytes = 1024 * 1024;

struct Client {
  NLsocket socket;
  uint32_t host;  // the peer's address, read once at accept
  Clock::time_point accepted;
  bool spoken;  // has sent a message the host acted on
  Outbox outbox;
  size_t answers = 0;  // memory the layer holds for its output
  bool cut = false;    // over the host's total: closed after this pass
};

// The one holding most in a store shared between keys, and what it holds.
template <typename Map, typename HeldOf>
std::pair<typename Map::key_type, size_t> Heaviest(const Map& held, HeldOf heldOf) {
  std::pair<typename Map::key_type, size_t> most{};
  for (const auto& entry : held) {
    if (heldOf(entry.second) > most.second) most = {entry.first, heldOf(entry.second)};
  }
  return most;
}

// Makes room for cost more in a store shared between sources, for a message
// from source: while the store is over its limit, the source holding most
// (heaviest(), measured in shares) loses its newest (dropNewestOf gives what
// that freed). false when that would be source itself, which holds own and
// adds share: then its new message is the one dropped, so a flood only ever
// costs its own sender. false too when a drop frees nothing (counts out of
// step): never a loop without end.
template <typename Key, typename HeaviestOf, typename DropNewest>
bool MakeRoom(size_t total, size_t limit, size_t cost, Key source, size_t own, size_t share,
              HeaviestOf heaviest, DropNewest dropNewestOf) {
  while (total + cost > limit) {
    std::pair<Key, size_t> most = heaviest();
    if (most.second == 0 || most.first == source || own + share >= most.second) return false;
    size_t freed = dropNewestOf(most.first);
    if (freed == 0 || freed > total) return false;
    total -= freed;
  }
  return true;
}

class Worker {
 public:
  explicit Worker(NetSession& session) : s(session) {}

  void Run() {
    group = nlGroupCreate();
    // Everything whose activity should end an idle wait.
    wake = nlGroupCreate();
    nlGroupAddSocket(wake, s.mainSocket);
    if (s.listenSocket != -1) nlGroupAddSocket(wake, s.listenSocket);
    while (!StopRequested()) {
      busy = false;
      Registrations();
      ReadMainSocket();
      if (s.listenSocket != -1) {
        if (!AcceptClients()) break;
        ReadClients();
        DropSilentClients();
      }
      Lock();
      Deliver();
      bool stopping = s.listenSocket != -1 && !HostServices();
      if (!stopping) Answers();
      Unlock();
      s.inbound.FreeAll();  // what nobody handled is dropped
      DropEnded();
      if (!stopping) FeedRelays();
      SendLeaves();
      if (stopping) break;
      // A pass with work goes again at once; an idle worker sleeps until a
      // socket has something, or a few milliseconds pass (for new local
      // players and stop requests).
      if (busy) {
        Pause(10000);
      } else if (mainEnded && s.listenSocket == -1) {
        Pause(kIdleWaitMs * 1000000L);  // nothing left to wait on
      } else {
        NLsocket ready[NL_MAX_GROUP_SOCKETS];
        nlPollGroup(wake, NL_READ_STATUS, ready, NL_MAX_GROUP_SOCKETS, kIdleWaitMs);
      }
    }
    for (const Client& c : clients) nlClose(c.socket);
    nlGroupDestroy(group);
    nlGroupDestroy(wake);
    Lock();
    s.inbound.FreeAll();
    s.stopRequested = 1;
    s.threadRunning = 0;  // the session may be freed from here on
    Unlock();
  }

 private:
  void Lock() { nlMutexLock(&s.mutex); }
  void Unlock() { nlMutexUnlock(&s.mutex); }

  static void Pause(long nanoseconds) {
    timespec pause{0, nanoseconds};
    nanosleep(&pause, nullptr);
  }

  bool StopRequested() {
    Lock();
    bool stop = s.stopRequested != 0;
    Unlock();
    return stop;
  }

  // Step: send the registration of every new local player; drop the
  // records their commands gave up before sending.
  void Registrations() {
    Lock();
    for (NetPlayer* p = s.localPlayers.head; p;) {
      NetPlayer* next = p->next;
      if (p->id == kNetIdGivenUp) {
        s.localPlayers.Free(p);
      } else if (p->id == kNetIdUnregistered) {
        NetMessage m;
        WriteRegistration(m, *p);
        Unlock();
        SendMessage(s.mainSocket, m);
        Lock();
        // Given up while it was being sent: its answer must still be taken.
        p->id = (p->id == kNetIdGivenUp) ? kNetIdAbandoned : kNetIdSent;
        next = p->next;
        busy = true;
      }
      p = next;
    }
    Unlock();
  }

  // Reads one packet into m; false when there is none.
  static bool Receive(NLsocket socket, NetMessage& m, NLint* result) {
    memset(m.bytes, 0, sizeof m.bytes);
    *result = nlRead(socket, m.bytes, kNetRecordSize);
    return *result > 0;
  }

  void Queue(const NetMessage& m, NLsocket source) {
    NetMessageNode* node = new NetMessageNode;
    memcpy(node->message.bytes, m.bytes, sizeof m.bytes);
    node->source = source;
    s.inbound.Append(node);  // the worker's own queue
    busy = true;
  }

  void ReadMainSocket() {
    if (mainEnded) return;
    // A bounded number per pass, so a host that never stops sending cannot
    // keep the worker from seeing a stop request.
    NetMessage m;
    for (int i = 0; i < kNetMaxReadsPerPass; ++i) {
      NLint n;
      if (!Receive(s.mainSocket, m, &n)) {
        NLenum e = nlGetError();
        if (n < 0 && (e == NL_SOCK_DISCONNECT || e == NL_MESSAGE_END || e == NL_INVALID_SOCKET)) {
          // An ended connection always reads as ready: waiting on it would
          // never wait again.
          mainEnded = true;
          nlGroupDeleteSocket(wake, s.mainSocket);
        }
        break;
      }
      if (AcceptReceived(m, n)) Queue(m, s.mainSocket);
    }
  }

  // This machine's own connection, as the host accepted it: its main
  // socket's far end.
  bool IsOwnLink(const NLaddress& theirs) {
    NLaddress mine;
    if (!nlGetLocalAddr(s.mainSocket, &mine) || !theirs.valid) return false;
    return mine.host == theirs.host && mine.port == theirs.port;
  }

  // false when the listening socket itself has failed: the session ends.
  bool AcceptClients() {
    for (int i = 0; i < 8; ++i) {
      NLsocket c = nlAcceptConnection(s.listenSocket);
      if (c == NL_INVALID) {
        NLenum e = nlGetError();
        if (e == NL_SYSTEM_ERROR || e == NL_NOT_LISTEN) {
          Lock();
          s.stopRequested = 1;
          Unlock();
          nlClose(s.listenSocket);
          nlClose(s.mainSocket);
          return false;
        }
        return true;
      }
      busy = true;
      if (static_cast<int>(clients.size()) >= kNetMaxClients || !nlGroupAddSocket(group, c)) {
        nlClose(c);  // full: the peer sees its connection end at once
        continue;
      }
      NLaddress peer;
      nlGetRemoteAddr(c, &peer);  // an unknown address (0) is one machine of its own
      if (ownLink == NL_INVALID && IsOwnLink(peer)) ownLink = c;
      clients.push_back({c, peer.host, Clock::now(), c == ownLink, Outbox()});
      nlGroupAddSocket(wake, c);
    }
    return true;
  }

  void DropClient(NLsocket c) {
    nlGroupDeleteSocket(group, c);
    nlClose(c);
    uint32_t host = 0;
    for (size_t i = 0; i < clients.size(); ++i) {
      if (clients[i].socket == c) {
        host = clients[i].host;
        heldTotal -= HeldFor(clients[i]);
        clients.erase(clients.begin() + static_cast<long>(i));
        break;
      }
    }
    // What it sent that still waits goes with it: a new connection given
    // its number later starts with nothing.
    for (Client& other : clients) DropLine(other.outbox, host, c);
    if (c == ownLink) ownLink = NL_INVALID;
    Lock();
    for (NetPlayer* p = s.remotePlayers.head; p;) {
      NetPlayer* next = p->next;
      if (p->socket == c) s.remotePlayers.Free(p);
      p = next;
    }
    Unlock();
    busy = true;
  }

  // Connections whose end was read this pass go once what they sent before
  // it has been served and answered: a registration read in the same pass
  // as the end must not leave a player behind its closed connection.
  void DropEnded() {
    for (NLsocket c : ended) {
      for (const Client& client : clients) {
        if (client.socket != c) continue;
        DropClient(c);  // unless the pass dropped it already
        break;
      }
    }
    ended.clear();
  }

  NetPlayer* RemoteOf(NLsocket c, int32_t id) {
    for (NetPlayer* p = s.remotePlayers.head; p; p = p->next) {
      if (p->id == id && p->socket == c) return p;
    }
    return nullptr;
  }

  int CountOf(NLsocket c) {
    int n = 0;
    for (NetPlayer* p = s.remotePlayers.head; p; p = p->next) n += (p->socket == c);
    return n;
  }

  // The next id to hand out: past the largest it comes round to the first,
  // passing over ids still registered (the session cap keeps some free).
  // Caller holds the lock.
  int32_t NextPlayerId() {
    for (;;) {
      int32_t id = s.nextPlayerId;
      s.nextPlayerId = id == INT32_MAX ? kNetFirstPlayerId : id + 1;
      bool taken = false;
      for (NetPlayer* p = s.remotePlayers.head; p && !taken; p = p->next) taken = p->id == id;
      if (!taken) return id;
    }
  }

  // Whether a sound message m from client c may be served. Caller holds the
  // lock.
  bool Permitted(const NetMessage& m, NLsocket c) {
    switch (m.Type()) {
      case NetMsgRegister:
        // The caps are checked when the record is made, and a registration
        // over them is answered with a refusal.
        return m.PayloadLength() == kNetRegistrationSize && m.To() == kNetHostId;
      case NetMsgData:
        return RemoteOf(c, m.From()) != nullptr;
      case NetMsgLeave:
      case NetMsgCountPlayers:
      case NetMsgPlayerId:
      case NetMsgPlayerName:
      case NetMsgJoin:
        return m.To() == kNetHostId && RemoteOf(c, m.From()) != nullptr;
      default:
        return false;
    }
  }

  void ReadClients() {
    NLsocket ready[kNetMaxClients];
    NLint n = nlPollGroup(group, NL_READ_STATUS, ready, kNetMaxClients, 0);
    NetMessage m;
    for (NLint i = 0; i < n; ++i) {
      NLsocket c = ready[i];
      for (int k = 0; k < kNetMaxClientReadsPerPass; ++k) {
        NLint got;
        if (!Receive(c, m, &got)) {
          NLenum e = nlGetError();
          if (got < 0 && (e == NL_SOCK_DISCONNECT || e == NL_MESSAGE_END)) ended.push_back(c);
          break;
        }
        if (!AcceptReceived(m, got)) continue;
        Lock();
        bool served = Permitted(m, c);
        if (served) Queue(m, c);
        Unlock();
        // Only a message the host acts on counts as speaking: a well-formed
        // one it never serves holds no slot.
        if (served) {
          for (Client& client : clients) client.spoken = client.spoken || client.socket == c;
        }
      }
    }
  }

  // Files a copy of a data message for the local player it is for (ids 0
  // and up only); false when it is for none of them. Caller holds the lock.
  bool DeliverOne(const NetMessage& m) {
    if (m.Type() != NetMsgData || m.To() < 0) return false;
    for (NetPlayer* p = s.localPlayers.head; p; p = p->next) {
      if (p->id != m.To()) continue;
      // A full queue is shared between the players who sent into it: one
      // over its share loses its own newest, never another's.
      auto heaviest = [p] { return Heaviest(p->queuedFrom, [](size_t n) { return n; }); };
      auto dropNewestOf = [p](int32_t sender) { return p->DropNewestOf(sender); };
      auto mine = p->queuedFrom.find(m.From());
      size_t own = mine == p->queuedFrom.end() ? 0 : mine->second;
      if (MakeRoom(static_cast<size_t>(p->messages.count), kNetMaxQueuedMessages, size_t{1}, m.From(), own,
                   size_t{1}, heaviest, dropNewestOf)) {
        NetMessageNode* copy = new NetMessageNode;
        memcpy(copy->message.bytes, m.bytes, sizeof m.bytes);
        p->Keep(copy);
      }
      return true;
    }
    return false;
  }

  // Step: data messages for this machine's players. Caller holds the lock.
  void Deliver() {
    for (NetMessageNode* node = s.inbound.head; node;) {
      NetMessageNode* next = node->next;
      if (DeliverOne(node->message)) {
        s.inbound.Unlink(node);
        delete node;
      }
      node = next;
    }
  }

  // Sends outside the lock; false when a stop was requested meanwhile. What
  // the host sends its own machine is filed here at once instead: the worker
  // reads that connection itself, so writing into it could fill it while
  // nobody reads.
  bool SendUnlocked(NLsocket socket, const NetMessage& m) {
    if (socket == ownLink && socket != NL_INVALID) {
      if (!DeliverOne(m)) FromHost(m);
      return true;
    }
    Unlock();
    SendMessage(socket, m);
    Lock();
    return s.stopRequested == 0;
  }

  // The start of the host's answer to one request.
  static NetMessage AnswerTo(const NetMessage& request) {
    NetMessage answer;
    answer.Clear();
    answer.SetType(request.Type());
    answer.SetTo(request.From());
    answer.SetFrom(kNetHostId);
    return answer;
  }

  // Step: relays and requests from clients. Caller holds the lock; false
  // when a stop was requested while sending.
  bool HostServices() {
    for (NetMessageNode* node = s.inbound.head; node;) {
      NetMessageNode* next = node->next;
      if (node->source == s.mainSocket) {
        node = next;
        continue;
      }
      s.inbound.Unlink(node);
      bool going = Serve(node->message, node->source);
      delete node;
      if (!going) return false;
      node = s.inbound.head;  // the list may have been changed by the drop of served nodes
      while (node && node->source == s.mainSocket) node = node->next;
    }
    return true;
  }

  bool Serve(const NetMessage& m, NLsocket source) {
    switch (m.Type()) {
      case NetMsgData: {
        NetMessage relay = m;
        std::vector<Target> targets;
        for (NetPlayer* p = s.remotePlayers.head; p; p = p->next) {
          if (m.To() == kNetToAll) {
            if (!p->isMachine && !p->extraFlag && p->id != m.From()) targets.push_back({p->socket, p->id});
          } else if (p->id == m.To()) {
            targets.push_back({p->socket, p->id});
            break;
          }
        }
        const Client* from = ClientOf(source);  // none once it has left: its relays went with it
        for (const Target& t : targets) {
          if (m.To() == kNetToAll) relay.SetTo(t.id);
          if (t.socket == ownLink) {
            if (!SendUnlocked(t.socket, relay)) return false;
          } else if (Client* client = ClientOf(t.socket)) {
            if (from) Hold(*client, relay, from->host, source);
          }
        }
        return true;
      }
      case NetMsgRegister: {
        if (CountOf(source) >= kNetMaxPlayersPerConnection || s.remotePlayers.count >= kNetMaxPlayers) {
          NetMessage refusal = AnswerTo(m);
          refusal.SetType(NetMsgRegistered);
          refusal.SetTo(kNetHostId);
          refusal.SetPayloadLength(kNetIntPayload);
          refusal.SetPayloadInt(kNetRefusedId);
          return SendUnlocked(source, refusal);
        }
        NetPlayer* p = new NetPlayer;
        p->socket = source;
        ReadRegistration(m, *p);
        p->id = NextPlayerId();
        s.remotePlayers.Append(p);
        NetMessage answer = AnswerTo(m);
        answer.SetType(NetMsgRegistered);
        answer.SetTo(p->id);
        return SendUnlocked(source, answer);
      }
      case NetMsgLeave:
        if (NetPlayer* p = RemoteOf(source, m.From())) s.remotePlayers.Free(p);
        return true;
      case NetMsgCountPlayers: {
        int32_t count = 0;
        for (NetPlayer* p = s.remotePlayers.head; p; p = p->next) count += !p->isMachine;
        NetMessage answer = AnswerTo(m);
        answer.SetPayloadLength(kNetIntPayload);
        answer.SetPayloadInt(count);
        return SendUnlocked(source, answer);
      }
      case NetMsgPlayerId: {
        int32_t n = m.PayloadInt();
        int32_t id = 0;
        for (NetPlayer* p = s.remotePlayers.head; p && n >= 0; p = p->next) {
          if (p->isMachine) continue;
          if (n-- == 0) id = p->id;
        }
        NetMessage answer = AnswerTo(m);
        answer.SetPayloadLength(kNetIntPayload);
        answer.SetPayloadInt(id);
        return SendUnlocked(source, answer);
      }
      case NetMsgPlayerName: {
        for (NetPlayer* p = s.remotePlayers.head; p; p = p->next) {
          if (p->id != m.PayloadInt()) continue;
          size_t length = strnlen(p->name, kNetNameSize - 1);
          if (length == 0) return true;
          NetMessage answer = AnswerTo(m);
          answer.SetPayloadLength(static_cast<int32_t>(length));
          memcpy(answer.Payload(), p->name, length);
          return SendUnlocked(source, answer);
        }
        return true;  // unknown: no answer
      }
      case NetMsgJoin: {
        NetMessage answer = AnswerTo(m);
        answer.SetPayloadLength(kNetIntPayload);
        answer.SetPayloadInt(1);
        return SendUnlocked(source, answer);
      }
      default:
        return true;
    }
  }

  Client* ClientOf(NLsocket c) {
    for (Client& client : clients) {
      if (client.socket == c) return &client;
    }
    return nullptr;
  }

  // What the host holds for a connection: its relays and its answers.
  static size_t HeldFor(const Client& c) { return c.outbox.bytes + c.answers; }

  // Keeps a relay for a connection until it has room for it. Past the
  // connection's backlog a relay is dropped, as a full player queue's are:
  // what others send a player never cuts it, and a sender over its share
  // loses its own. Shares are bytes of relays, as the turns are: a sender of
  // small messages is not made heavy by their bookkeeping. Past the host's
  // total the connection holding most loses first, by the same rule among
  // its own machines and lines.
  void Hold(Client& c, const NetMessage& relay, uint32_t host, NLsocket source) {
    if (c.cut) return;
    Outbox& o = c.outbox;
    std::vector<uint8_t> wire(relay.bytes, relay.bytes + relay.WireSize());
    auto machine = o.sources.find(host);
    bool newLine = machine == o.sources.end() || machine->second.lines.count(source) == 0;
    size_t cost = CostOf(wire) + (newLine ? kLineBookkeeping : 0);
    if (!MakeRelayRoom(o, kNetMaxRelayBacklog, cost, host, source, wire.size())) return;
    while (heldTotal + cost > kNetMaxHostHeld) {
      Client* most = HeaviestClient();
      if (!most || most == &c || HeldFor(c) + cost >= HeldFor(*most)) {
        // This connection holds most: it loses as it would at its own bound.
        size_t over = heldTotal + cost - kNetMaxHostHeld;
        if (over > o.bytes) return;
        if (!MakeRelayRoom(o, o.bytes + cost - over, cost, host, source, wire.size())) return;
        break;
      }
      Shed(*most);
    }
    o.bytes += cost;
    heldTotal += cost;
    Source& from = o.sources[host];
    from.bytes += wire.size();
    Line& line = from.lines[source];
    line.bytes += wire.size();
    line.held += cost;
    line.relays.push_back(std::move(wire));
  }

  static std::pair<NLsocket, size_t> HeaviestLine(const Source& machine) {
    return Heaviest(machine.lines, [](const Line& line) { return line.bytes; });
  }

  // Makes room for cost more in an outbox, up to limit, for share bytes from
  // source on machine host: the machine holding most loses the newest relay
  // of its line holding most. When that machine is the source's own, the
  // rule applies among its lines (MakeRoom): the source's new relay is the
  // one dropped when its line holds most.
  bool MakeRelayRoom(Outbox& o, size_t limit, size_t cost, uint32_t host, NLsocket source, size_t share) {
    while (o.bytes + cost > limit) {
      auto mine = o.sources.find(host);
      size_t ownMachine = mine == o.sources.end() ? 0 : mine->second.bytes;
      std::pair<uint32_t, size_t> most = Heaviest(o.sources, [](const Source& m) { return m.bytes; });
      if (most.second == 0) return false;
      if (most.first != host && ownMachine + share < most.second) {
        size_t freed = Drop(o, most.first, HeaviestLine(o.sources[most.first]).first, false);
        if (freed == 0) return false;
        continue;
      }
      if (mine == o.sources.end()) return false;
      const Source& machine = mine->second;
      auto line = machine.lines.find(source);
      size_t own = line == machine.lines.end() ? 0 : line->second.bytes;
      auto heaviest = [&machine] { return HeaviestLine(machine); };
      auto dropNewestOf = [this, &o, host](NLsocket sender) { return Drop(o, host, sender, false); };
      // One drop at a time: after it another machine may hold most.
      if (!MakeRoom(o.bytes, o.bytes + cost - 1, cost, source, own, share, heaviest, dropNewestOf))
        return false;
    }
    return true;
  }

  Client* HeaviestClient() {
    Client* most = nullptr;
    for (Client& c : clients) {
      if (!c.cut && HeldFor(c) > 0 && (!most || HeldFor(c) > HeldFor(*most))) most = &c;
    }
    return most;
  }

  // A connection over the host's total loses the newest relay of the line
  // holding most in the machine holding most; one that holds only answers
  // it does not read is cut, as at the layer's hard bound.
  void Shed(Client& c) {
    std::pair<uint32_t, size_t> machine = Heaviest(c.outbox.sources, [](const Source& m) { return m.bytes; });
    if (machine.second > 0) {
      Drop(c.outbox, machine.first, HeaviestLine(c.outbox.sources[machine.first]).first, false);
      return;
    }
    c.cut = true;
    heldTotal -= c.answers;
    c.answers = 0;
  }

  // Takes the oldest (or newest) relay of a source's line; what that freed.
  size_t Drop(Outbox& o, uint32_t host, NLsocket source, bool oldest, std::vector<uint8_t>* taken = nullptr) {
    auto machine = o.sources.find(host);
    if (machine == o.sources.end()) return 0;
    auto found = machine->second.lines.find(source);
    if (found == machine->second.lines.end()) return 0;
    Line& line = found->second;
    std::vector<uint8_t>& end = oldest ? line.relays.front() : line.relays.back();
    size_t cost = CostOf(end);
    line.bytes -= end.size();
    machine->second.bytes -= end.size();
    if (taken) *taken = std::move(end);
    if (oldest) {
      line.relays.pop_front();
    } else {
      line.relays.pop_back();
    }
    line.held -= cost;
    if (line.relays.empty()) {
      cost += line.held;  // the line's own bookkeeping
      machine->second.lines.erase(found);
      if (machine->second.lines.empty()) o.sources.erase(machine);
    }
    o.bytes -= cost;
    heldTotal -= cost;
    return cost;
  }

  // Drops a whole line: a source that has left sends nothing more.
  void DropLine(Outbox& o, uint32_t host, NLsocket source) {
    auto machine = o.sources.find(host);
    if (machine == o.sources.end()) return;
    auto found = machine->second.lines.find(source);
    if (found == machine->second.lines.end()) return;
    size_t cost = found->second.held;
    machine->second.bytes -= found->second.bytes;
    machine->second.lines.erase(found);
    if (machine->second.lines.empty()) o.sources.erase(machine);
    o.bytes -= cost;
    heldTotal -= cost;
  }

  // The next in turn after key among entries (the first after the last), and
  // a turn's worth more that it may send.
  template <typename Map, typename Key>
  static typename Map::iterator PassTurn(Map& entries, Key& turn) {
    auto next = entries.upper_bound(turn);
    if (next == entries.end()) next = entries.begin();
    turn = next->first;
    next->second.deficit += kTurnBytes;
    return next;
  }

  // The line of a machine whose oldest relay goes next: the turn passes on
  // among its lines until one may send it. Its lines are never empty.
  static std::map<NLsocket, Line>::iterator NextLine(Source& machine) {
    auto line = machine.lines.find(machine.turn);
    while (line == machine.lines.end() || line->second.relays.front().size() > line->second.deficit)
      line = PassTurn(machine.lines, machine.turn);
    return line;
  }

  // Step: hands held relays to the layer while little waits unsent for
  // their connection, the machines taking turns of kTurnBytes each, and
  // within a machine its lines.
  void FeedRelays() {
    for (Client& c : clients) {
      Outbox& o = c.outbox;
      NLint unsent = o.sources.empty() ? 0 : nlGetUnsentBytes(c.socket);
      while (!o.sources.empty() && unsent >= 0 && unsent < kNetRelayFeedBytes) {
        auto machine = o.sources.find(o.turn);
        if (machine == o.sources.end()) {
          PassTurn(o.sources, o.turn);
          continue;
        }
        auto line = NextLine(machine->second);
        size_t size = line->second.relays.front().size();
        if (size > machine->second.deficit) {
          PassTurn(o.sources, o.turn);
          continue;
        }
        machine->second.deficit -= size;
        line->second.deficit -= size;
        std::vector<uint8_t> wire;
        Drop(o, machine->first, line->first, true, &wire);
        busy = true;
        if (nlWrite(c.socket, wire.data(), static_cast<NLint>(wire.size())) <= 0) {
          // Gone: its reader drops it.
          while (!o.sources.empty()) {
            Source& first = o.sources.begin()->second;
            DropLine(o, o.sources.begin()->first, first.lines.begin()->first);
          }
          break;
        }
        unsent = nlGetUnsentBytes(c.socket);
      }
      size_t answers = static_cast<size_t>(std::max<NLint>(0, nlGetQueuedCapacity(c.socket)));
      if (c.cut) answers = 0;
      heldTotal = heldTotal - c.answers + answers;
      c.answers = answers;
    }
    // Answers count too: a connection that lets them pile up past the total
    // loses first.
    while (heldTotal > static_cast<size_t>(kNetMaxHostHeld)) {
      Client* most = HeaviestClient();
      if (!most) break;
      Shed(*most);
    }
    for (size_t i = 0; i < clients.size();) {
      if (clients[i].cut) {
        DropClient(clients[i].socket);
        continue;
      }
      ++i;
    }
    GiveBackFreedMemory();
  }

  // Freed relays and answers stay with the process until it is told: once a
  // large backlog has drained, the memory goes back to the system (99
  // connections flooded to the total and gone: 0.4 MB more resident than
  // before, against 8 MB without).
  void GiveBackFreedMemory() {
    if (heldTotal > heldPeak) heldPeak = heldTotal;
    if (heldPeak < heldTotal + kGiveBackBytes) return;
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    heldPeak = heldTotal;
  }

  // One answer or new id from the host. Caller holds the lock.
  void FromHost(const NetMessage& m) {
    if (m.From() != kNetHostId) return;
    if (IsRequestType(m.Type())) {
      if (s.replies.count < kNetMaxReplies) {
        NetMessageNode* node = new NetMessageNode;
        memcpy(node->message.bytes, m.bytes, sizeof m.bytes);
        s.replies.Append(node);
      }
      return;
    }
    if (m.Type() != NetMsgRegistered) return;
    // Every registration is answered, in the order sent: the oldest one
    // waiting takes this answer, an id or a refusal.
    bool refused =
        m.To() == kNetHostId && m.PayloadLength() == kNetIntPayload && m.PayloadInt() == kNetRefusedId;
    if (!refused && m.To() < kNetFirstPlayerId) return;
    for (NetPlayer* p = s.localPlayers.head; p; p = p->next) {
      if (p->id == kNetIdSent) {
        p->id = refused ? kNetIdRefused : m.To();
        return;
      }
      if (p->id == kNetIdAbandoned) {
        if (!refused) leaves.push_back(m.To());
        s.localPlayers.Free(p);
        return;
      }
    }
  }

  // Step: what the host sent this machine: answers and new ids. Caller holds
  // the lock.
  void Answers() {
    for (NetMessageNode* node = s.inbound.head; node; node = node->next) {
      if (node->source == s.mainSocket) FromHost(node->message);
    }
  }

  // A connection that has sent no sound message a stall time after it came
  // holds a place for nothing (one that stops inside a packet is cut by the
  // layer).
  void DropSilentClients() {
    Clock::time_point limit = Clock::now() - std::chrono::milliseconds(nlGetStallTimeout());
    for (size_t i = 0; i < clients.size();) {
      if (!clients[i].spoken && clients[i].accepted < limit) {
        DropClient(clients[i].socket);
        continue;
      }
      ++i;
    }
  }

  void SendLeaves() {
    NetMessage leave;
    for (int32_t id : leaves) {
      WriteLeave(leave, id);
      SendMessage(s.mainSocket, leave);
    }
    leaves.clear();
  }

  NetSession& s;
  static constexpr int kIdleWaitMs = 2;
  NLint group = NL_INVALID;
  NLint wake = NL_INVALID;
  std::vector<Client> clients;    // live client connections, at most 100
  std::vector<NLsocket> ended;    // read to their end this pass
  NLsocket ownLink = NL_INVALID;  // the host's own main socket, accepted
  bool mainEnded = false;
  std::vector<int32_t> leaves;
  bool busy = false;
  size_t heldTotal = 0;  // what the clients hold together (HeldFor)
  size_t heldPeak = 0;   // the most since memory was last given back
};

}  // namespace

void* NetWorker(void* session) {
  Worker* worker = new (std::nothrow) Worker(*static_cast<NetSession*>(session));
  if (!worker) {
    NetSession& s = *static_cast<NetSession*>(session);
    nlMutexLock(&s.mutex);
    s.stopRequested = 1;
    s.threadRunning = 0;
    nlMutexUnlock(&s.mutex);
    return nullptr;
  }
  worker->Run();
  delete worker;
  return nullptr;
}
