// The network worker: registers local players, reads the main socket, files
// data and answers, and on the host accepts clients, registers their players,
// answers their requests and relays their data messages.
//
// Every message a client sends is checked against the connection it came on:
// it may only speak for the players registered through that connection, and
// answers go back on that connection. Only what arrives on this machine's
// main socket (from the host) can give local players ids or answer requests.
#include <chrono>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <new>
#include <vector>

#include "net/NetSession.h"

namespace {

struct Target {
  NLsocket socket;
  int32_t id;
};

using Clock = std::chrono::steady_clock;

// Relays the host holds for one connection until the layer has room for
// them, at most kNetMaxRelayBacklog, shared fairly between the connections
// they came from: each has its own line, and the lines take turns. Answers
// go straight to the layer, ahead of all of these.
struct Outbox {
  std::map<NLsocket, std::deque<std::vector<uint8_t>>> lines;  // oldest first
  std::map<NLsocket, size_t> held;                             // what each line costs
  size_t bytes = 0;
  NLsocket lastServed = NL_INVALID;
};

// What one relay costs against the backlog: its bytes and its bookkeeping,
// so that a flood of empty messages is bounded too.
constexpr size_t kRelayBookkeeping = 64;
size_t CostOf(const std::vector<uint8_t>& wire) { return wire.size() + kRelayBookkeeping; }

// Relays are handed to the layer while it holds less than this for the
// connection: what waits there is only ever a little ahead of an answer.
constexpr NLint kRelayFeedBytes = 4096;

struct Client {
  NLsocket socket;
  Clock::time_point accepted;
  bool spoken;  // has sent a message the host acted on
  Outbox outbox;
};

// Makes room for cost more from source in a store shared between sources,
// where held maps each source to what it holds: while the store is over its
// limit, the source holding most loses its newest (dropNewestOf). false when
// that would be source itself: then its new message is the one dropped, so a
// flood only ever costs its own sender.
template <typename Key, typename DropNewest>
bool MakeRoom(std::map<Key, size_t>& held, size_t total, size_t limit, Key source, size_t cost,
              DropNewest dropNewestOf) {
  while (total + cost > limit) {
    auto heaviest = held.end();
    for (auto it = held.begin(); it != held.end(); ++it) {
      if (it->second > 0 && (heaviest == held.end() || it->second > heaviest->second)) heaviest = it;
    }
    auto mine = held.find(source);
    size_t own = mine == held.end() ? 0 : mine->second;
    if (heaviest == held.end() || heaviest->first == source || own + cost >= heaviest->second) return false;
    total -= dropNewestOf(heaviest->first);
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
  bool IsOwnLink(NLsocket c) {
    NLaddress mine, theirs;
    if (!nlGetLocalAddr(s.mainSocket, &mine) || !nlGetRemoteAddr(c, &theirs)) return false;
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
      if (ownLink == NL_INVALID && IsOwnLink(c)) ownLink = c;
      clients.push_back({c, Clock::now(), c == ownLink, Outbox()});
      nlGroupAddSocket(wake, c);
    }
    return true;
  }

  void DropClient(NLsocket c) {
    nlGroupDeleteSocket(group, c);
    nlClose(c);
    for (size_t i = 0; i < clients.size(); ++i) {
      if (clients[i].socket == c) {
        clients.erase(clients.begin() + static_cast<long>(i));
        break;
      }
    }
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
      NLint got;
      if (!Receive(c, m, &got)) {
        NLenum e = nlGetError();
        if (got < 0 && (e == NL_SOCK_DISCONNECT || e == NL_MESSAGE_END)) DropClient(c);
        continue;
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

  // Files a copy of a data message for the local player it is for (ids 0
  // and up only); false when it is for none of them. Caller holds the lock.
  bool DeliverOne(const NetMessage& m) {
    if (m.Type() != NetMsgData || m.To() < 0) return false;
    for (NetPlayer* p = s.localPlayers.head; p; p = p->next) {
      if (p->id != m.To()) continue;
      // A full queue is shared between the players who sent into it: one
      // over its share loses its own newest, never another's.
      auto dropNewestOf = [p](int32_t sender) { return p->DropNewestOf(sender); };
      if (MakeRoom(p->queuedFrom, static_cast<size_t>(p->messages.count), kNetMaxQueuedMessages, m.From(),
                   size_t{1}, dropNewestOf)) {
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
        for (const Target& t : targets) {
          if (m.To() == kNetToAll) relay.SetTo(t.id);
          if (t.socket == ownLink) {
            if (!SendUnlocked(t.socket, relay)) return false;
          } else if (Client* client = ClientOf(t.socket)) {
            Hold(client->outbox, relay, source);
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

  // Keeps a relay for a connection until the layer takes it. Past the
  // backlog a relay is dropped, as a full player queue's are: what others
  // send a player never cuts it, and a sender over its share loses its own.
  static void Hold(Outbox& o, const NetMessage& relay, NLsocket source) {
    std::vector<uint8_t> wire(relay.bytes, relay.bytes + relay.WireSize());
    size_t cost = CostOf(wire);
    auto dropNewestOf = [&o](NLsocket sender) { return CostOf(Take(o, sender, false)); };
    if (!MakeRoom(o.held, o.bytes, kNetMaxRelayBacklog, source, cost, dropNewestOf)) return;
    o.bytes += cost;
    o.held[source] += cost;
    o.lines[source].push_back(std::move(wire));
  }

  // Takes the oldest (or newest) relay of a source's line.
  static std::vector<uint8_t> Take(Outbox& o, NLsocket source, bool oldest) {
    auto line = o.lines.find(source);
    std::vector<uint8_t> wire = std::move(oldest ? line->second.front() : line->second.back());
    if (oldest) {
      line->second.pop_front();
    } else {
      line->second.pop_back();
    }
    size_t cost = CostOf(wire);
    o.bytes -= cost;
    if ((o.held[source] -= cost) == 0) o.held.erase(source);
    if (line->second.empty()) o.lines.erase(line);
    return wire;
  }

  // Step: hands held relays to the layer, the sources taking turns, while
  // it has little waiting for their connection.
  void FeedRelays() {
    for (Client& c : clients) {
      Outbox& o = c.outbox;
      while (!o.lines.empty() && nlGetQueuedBytes(c.socket) < kRelayFeedBytes) {
        auto next = o.lines.upper_bound(o.lastServed);
        if (next == o.lines.end()) next = o.lines.begin();
        o.lastServed = next->first;
        std::vector<uint8_t> wire = Take(o, next->first, true);
        busy = true;
        if (nlWrite(c.socket, wire.data(), static_cast<NLint>(wire.size())) <= 0) {
          o = Outbox();  // the connection is gone: its reader drops it
          break;
        }
      }
    }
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
  std::vector<Client> clients;  // live client connections, at most 100
  NLsocket ownLink = NL_INVALID;  // the host's own main socket, accepted
  bool mainEnded = false;
  std::vector<int32_t> leaves;
  bool busy = false;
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
