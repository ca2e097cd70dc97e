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
#include <map>
#include <memory>
#include <new>
#include <utility>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "net/NetSession.h"
#include "net/RelayQueue.h"

namespace {

struct Target {
  NLsocket socket;
  int32_t id;
};

using Clock = std::chrono::steady_clock;

// Once this much held output has been freed, the memory goes back to the
// system.
constexpr size_t kGiveBackBytes = 1024 * 1024;
// What the layer and the worker free when a connection goes, beside its
// relays and answers: the layer's record with its reassembly buffer, and the
// worker's entry.
constexpr size_t kConnectionFootprint = 4096;

struct Client {
  NLsocket socket = NL_INVALID;
  ConnectionSerial serial = 0;  // its lines' key: never another connection's
  MachineKey host = 0;          // the peer's address, read once at accept
  Clock::time_point accepted;
  bool spoken = false;   // has sent a message the host acted on
  bool resting = false;  // held back: out of the wake group meanwhile
};

// A relay served under the lock and held for its target connections after
// it (the host's own link excepted: filed under the lock).
struct PendingRelay {
  const NetMessageNode* node;  // the message and its source
  std::vector<Target> targets;
  bool toOwnPlayers = false;  // filed for the host's own players too
};

// An answer or refusal made under the lock and written after it.
struct PendingAnswer {
  NLsocket socket;
  NetMessage message;
};

// The session lock (s.mutex) guards what the main thread's commands share
// with the worker: the fields marked so in NetSession.h (the stop request
// and running flag, the local players, whose ids move on as they register,
// and their queues, the remote players and the next id, the replies and the
// requests given up, the test counters and hold), which clang checks, with
// the functions below that need it held. The rest is the worker's own and
// takes no lock: inbound (its reads, emptied every pass), the clients, the
// relay queue; the session's sockets are set before it starts and stay
// while it runs.
//
// The worker takes the lock only for short steps, never over a socket call,
// so the game's commands never wait on a peer:
//  - the stop check at the start of a pass, and the end;
//  - the registration scan, let go around each registration's send (only
//    the worker frees local players, so the record being sent stays);
//  - filing what the host sent (Deliver, Answers);
//  - each batch of at most kNetServeBatch client messages: checked and
//    served in one hold (Serve, and what it calls: Permitted, NextPlayerId,
//    DeliverOne, FromHost), which also checks for a stop; the batch's
//    answers and relays are collected and go out once the lock is let go,
//    answers in the order served, so the host's game waits no longer than a
//    batch takes. The host's own machine's answers and data are filed in
//    the hold instead, never written into its own link;
//  - removing a dropped connection's players.
// Client messages are read with the lock let go and checked when served.
class Worker {
 public:
  explicit Worker(NetSession& session) : s(session) {}

  void Run() {
    group = nlGroupCreate();
    // Everything whose activity should end an idle wait.
    wake = nlGroupCreate();
    nlGroupAddSocket(wake, s.mainSocket);
    if (s.listenSocket != -1) nlGroupAddSocket(wake, s.listenSocket);
    while (BeginPass()) {
      busy = false;
      Registrations();
      ReadMainSocket();
      if (s.listenSocket != -1) {
        if (!AcceptClients()) break;
        ReadClients();
      }
      Lock();
      Deliver();
      Answers();
      Unlock();
      bool stopping = s.listenSocket != -1 && !HostServices();
      s.inbound.FreeAll();  // what nobody handled is dropped
      if (s.listenSocket != -1) DropSilentClients();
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
    for (const auto& c : clients) nlClose(c.first);
    nlGroupDestroy(group);
    nlGroupDestroy(wake);
    Lock();
    s.inbound.FreeAll();
    s.stopRequested = 1;
    s.threadRunning = 0;  // the session may be freed from here on
    Unlock();
  }

 private:
  void Lock() KORVEX_ACQUIRE(s.mutex) { nlMutexLock(&s.mutex); }
  void Unlock() KORVEX_RELEASE(s.mutex) { nlMutexUnlock(&s.mutex); }

  static void Pause(long nanoseconds) {
    timespec pause{0, nanoseconds};
    nanosleep(&pause, nullptr);
  }

  // Counts the pass and waits while a test holds the worker; false once a
  // stop was requested.
  bool BeginPass() {
    Lock();
    ++s.workerPasses;
    while (s.holdWorker && !s.stopRequested) {
      s.workerHeld = 1;
      Unlock();
      Pause(100000);
      Lock();
    }
    s.workerHeld = 0;
    bool going = s.stopRequested == 0;
    Unlock();
    return going;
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
      Client client;
      client.socket = c;
      client.serial = nextSerial++;
      client.host = peer.host;
      client.accepted = Clock::now();
      client.spoken = c == ownLink;
      relays.AddTarget(client.serial);
      bySerial[client.serial] = c;
      clients.emplace(c, std::move(client));
      nlGroupAddSocket(wake, c);
    }
    return true;
  }

  // What it sent that still waits for others stays in their outboxes under
  // its serial, which no later connection takes, and goes out like any
  // other relay; what waits for it goes with it.
  void DropClient(NLsocket c) {
    nlGroupDeleteSocket(group, c);
    nlClose(c);
    auto found = clients.find(c);
    if (found != clients.end()) {
      relays.RemoveTarget(found->second.serial);
      holdBack.Forget(found->second.serial);
      bySerial.erase(found->second.serial);
      departed += kConnectionFootprint;
      clients.erase(found);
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

  // Connections whose end was read this pass go once what they sent before
  // it has been served and answered: a registration read in the same pass
  // as the end must not leave a player behind its closed connection.
  void DropEnded() {
    for (NLsocket c : ended) {
      if (clients.count(c)) DropClient(c);  // unless the pass dropped it already
    }
    ended.clear();
  }

  NetPlayer* RemoteOf(NLsocket c, int32_t id) KORVEX_REQUIRES(s.mutex) {
    for (NetPlayer* p = s.remotePlayers.head; p; p = p->next) {
      if (p->id == id && p->socket == c) return p;
    }
    return nullptr;
  }

  int CountOf(NLsocket c) KORVEX_REQUIRES(s.mutex) {
    int n = 0;
    for (NetPlayer* p = s.remotePlayers.head; p; p = p->next) n += (p->socket == c);
    return n;
  }

  // The next id to hand out: past the largest it comes round to the first,
  // passing over ids still registered (the session cap keeps some free).
  int32_t NextPlayerId() KORVEX_REQUIRES(s.mutex) {
    for (;;) {
      int32_t id = s.nextPlayerId;
      s.nextPlayerId = id == INT32_MAX ? kNetFirstPlayerId : id + 1;
      bool taken = false;
      for (NetPlayer* p = s.remotePlayers.head; p && !taken; p = p->next) taken = p->id == id;
      if (!taken) return id;
    }
  }

  // Whether a sound message m from client c may be served.
  bool Permitted(const NetMessage& m, NLsocket c) KORVEX_REQUIRES(s.mutex) {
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

  // Reads what the ready connections sent, without the lock: it is checked
  // when served.
  void ReadClients() {
    NLsocket ready[kNetMaxClients];
    NLint n = nlPollGroup(group, NL_READ_STATUS, ready, kNetMaxClients, 0);
    NetMessage m;
    Clock::time_point now = Clock::now();
    for (NLint i = 0; i < n; ++i) {
      NLsocket c = ready[i];
      auto client = clients.find(c);
      if (client == clients.end()) continue;
      // A connection held back would end every idle wait at once. The
      // host's own link never is: the worker writes into it itself
      // (registrations, leaves), and would wait on its own reading.
      const Client& source = client->second;
      bool rest = c != ownLink && holdBack.Held(source.serial, source.host, relays, now);
      if (rest != client->second.resting) {
        client->second.resting = rest;
        if (rest) {
          nlGroupDeleteSocket(wake, c);
        } else {
          nlGroupAddSocket(wake, c);
        }
      }
      if (rest) continue;
      for (int k = 0; k < kNetMaxClientReadsPerPass; ++k) {
        NLint got;
        if (!Receive(c, m, &got)) {
          NLenum e = nlGetError();
          if (got < 0 && (e == NL_SOCK_DISCONNECT || e == NL_MESSAGE_END)) ended.push_back(c);
          break;
        }
        if (AcceptReceived(m, got)) Queue(m, c);
      }
    }
  }

  // Files a copy of a data message for the local player it is for (ids 0
  // and up only); false when it is for none of them.
  bool DeliverOne(const NetMessage& m) KORVEX_REQUIRES(s.mutex) {
    if (m.Type() != NetMsgData || m.To() < 0) return false;
    for (NetPlayer* p = s.localPlayers.head; p; p = p->next) {
      if (p->id != m.To()) continue;
      // A full queue is shared between the players who sent into it: one
      // over its share loses its own newest, never another's.
      p->messages.Keep(m.From(), m.Text(), strnlen(m.Text(), static_cast<size_t>(m.PayloadLength())),
                       kNetMaxQueuedBytes);
      return true;
    }
    return false;
  }

  // Step: data messages from the host for this machine's players (the
  // host's own come through its services).
  void Deliver() KORVEX_REQUIRES(s.mutex) {
    for (NetMessageNode* node = s.inbound.head; node;) {
      NetMessageNode* next = node->next;
      if (node->source == s.mainSocket && DeliverOne(node->message)) {
        s.inbound.Unlink(node);
        delete node;
      }
      node = next;
    }
  }

  // An answer goes out once the batch's hold ends. The host's own machine's
  // is filed at once instead: the worker reads that connection itself, so
  // writing into it could fill it while nobody reads.
  void Answer(NLsocket socket, const NetMessage& m) KORVEX_REQUIRES(s.mutex) {
    if (socket == ownLink && socket != NL_INVALID) {
      if (!DeliverOne(m)) FromHost(m);
      return;
    }
    answers.push_back({socket, m});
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

  // Step: relays and requests from clients, a batch of kNetServeBatch to a
  // hold of the lock; false when a stop was requested.
  bool HostServices() {
    std::vector<NetMessageNode*> batch;
    std::vector<PendingRelay> pending;
    for (;;) {
      batch.clear();
      for (NetMessageNode* node = s.inbound.head; node && batch.size() < kNetServeBatch;) {
        NetMessageNode* next = node->next;
        if (node->source != s.mainSocket) {
          s.inbound.Unlink(node);
          batch.push_back(node);
        }
        node = next;
      }
      if (batch.empty()) return true;
      Lock();
      const bool going = s.stopRequested == 0;
      uint32_t served = 0;
      if (going) {
        for (NetMessageNode* node : batch) served += Serve(node, pending);
      }
      if (served > s.mostServedInOneHold) s.mostServedInOneHold = served;
      Unlock();
      for (const PendingAnswer& answer : answers) SendMessage(answer.socket, answer.message);
      answers.clear();
      for (PendingRelay& relay : pending) HoldRelay(relay);
      pending.clear();
      for (NetMessageNode* node : batch) delete node;
      if (!going) return false;
    }
  }

  // Serves one client message; false when the host does not act on it.
  bool Serve(const NetMessageNode* node, std::vector<PendingRelay>& pending) KORVEX_REQUIRES(s.mutex) {
    const NetMessage& m = node->message;
    NLsocket source = node->source;
    auto client = clients.find(source);
    if (client == clients.end() || !Permitted(m, source)) return false;
    // Only a message the host acts on counts as speaking: a well-formed one
    // it never serves holds no slot.
    client->second.spoken = true;
    switch (m.Type()) {
      case NetMsgData: {
        // Only the targets are found here; the relay is held for them once
        // the lock is released.
        pending.push_back({node, {}});
        std::vector<Target>& targets = pending.back().targets;
        for (NetPlayer* p = s.remotePlayers.head; p; p = p->next) {
          bool target =
              m.To() == kNetToAll ? !p->isMachine && !p->extraFlag && p->id != m.From() : p->id == m.To();
          if (!target) continue;
          targets.push_back({p->socket, p->id});
          if (m.To() != kNetToAll) break;
        }
        // The host's own players are filed now, under the lock.
        NetMessage own;
        bool copied = false;
        for (size_t i = 0; i < targets.size();) {
          if (targets[i].socket != ownLink || ownLink == NL_INVALID) {
            ++i;
            continue;
          }
          if (!copied) memcpy(own.bytes, m.bytes, sizeof own.bytes);
          copied = true;
          own.SetTo(targets[i].id);
          DeliverOne(own);
          targets.erase(targets.begin() + static_cast<long>(i));
        }
        pending.back().toOwnPlayers = copied;
        return true;
      }
      case NetMsgRegister: {
        if (CountOf(source) >= kNetMaxPlayersPerConnection || s.remotePlayers.count >= kNetMaxPlayers) {
          NetMessage refusal = AnswerTo(m);
          refusal.SetType(NetMsgRegistered);
          refusal.SetTo(kNetHostId);
          refusal.SetPayloadLength(kNetIntPayload);
          refusal.SetPayloadInt(kNetRefusedId);
          Answer(source, refusal);
          return true;
        }
        NetPlayer* p = new NetPlayer;
        p->socket = source;
        ReadRegistration(m, *p);
        p->id = NextPlayerId();
        s.remotePlayers.Append(p);
        NetMessage answer = AnswerTo(m);
        answer.SetType(NetMsgRegistered);
        answer.SetTo(p->id);
        Answer(source, answer);
        return true;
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
        Answer(source, answer);
        return true;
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
        Answer(source, answer);
        return true;
      }
      case NetMsgPlayerName: {
        for (NetPlayer* p = s.remotePlayers.head; p; p = p->next) {
          if (p->id != m.PayloadInt()) continue;
          size_t length = strnlen(p->name, kNetNameSize - 1);
          if (length == 0) return true;
          NetMessage answer = AnswerTo(m);
          answer.SetPayloadLength(static_cast<int32_t>(length));
          memcpy(answer.Payload(), p->name, length);
          Answer(source, answer);
          return true;
        }
        return true;  // unknown: no answer
      }
      case NetMsgJoin: {
        NetMessage answer = AnswerTo(m);
        answer.SetPayloadLength(kNetIntPayload);
        answer.SetPayloadInt(1);
        Answer(source, answer);
        return true;
      }
      default:
        return true;
    }
  }

  // Holds one served relay for each of its target connections: one copy of
  // its bytes for all of them.
  void HoldRelay(const PendingRelay& relay) {
    const NetMessage& m = relay.node->message;
    std::shared_ptr<const std::vector<uint8_t>> wire;
    auto from = clients.find(relay.node->source);
    if (from == clients.end()) return;
    const Client& source = from->second;
    const RelayTime now = Clock::now();
    holdBack.Read(source.serial);
    if (relay.toOwnPlayers) holdBack.SentTo(source.serial, kOwnPlayers);
    for (const Target& t : relay.targets) {
      auto target = clients.find(t.socket);
      if (target == clients.end()) continue;
      if (!wire) wire = std::make_shared<const std::vector<uint8_t>>(m.bytes, m.bytes + m.WireSize());
      relays.Hold(target->second.serial, Relay{wire, t.id}, source.host, source.serial, now);
      holdBack.SentTo(source.serial, target->second.serial);
    }
  }

  // Step: hands held relays to the layer while little waits unsent for
  // their connection (so answers, written at once, are never far behind),
  // by the turns of the relay queue; then counts what the layer holds for
  // each toward the host's total, and closes what went over it.
  void FeedRelays() {
    Clock::time_point now = Clock::now();
    std::vector<uint8_t> wire;
    for (auto& entry : clients) {
      Client& c = entry.second;
      NLint unsent = nlGetUnsentBytes(c.socket);
      while (unsent >= 0 && unsent < kNetRelayFeedBytes) {
        Relay relay;
        if (!relays.Next(c.serial, &relay, now)) break;
        relay.WriteInto(wire);
        busy = true;
        if (nlWrite(c.socket, wire.data(), static_cast<NLint>(wire.size())) <= 0) {
          relays.Clear(c.serial);  // gone: its reader drops it
          break;
        }
        unsent = nlGetUnsentBytes(c.socket);
      }
      relays.SetAnswers(c.serial, static_cast<size_t>(std::max<NLint>(0, nlGetQueuedCapacity(c.socket))));
    }
    for (ConnectionSerial cut : relays.TakeCut()) {
      auto found = bySerial.find(cut);
      if (found != bySerial.end()) DropClient(found->second);
    }
    GiveBackFreedMemory();
  }

  // Freed relays, answers and connections stay with the process until it is
  // told: once what the host holds has fallen kGiveBackBytes, counting what
  // connections that left freed, the memory goes back to the system (99
  // connections flooded to the total and gone: 0.4 MB more resident than
  // before, against 8 MB without).
  void GiveBackFreedMemory() {
    bool due = giveBack.Note(relays.Total(), departed);
    departed = 0;
    if (!due) return;
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
  }

  // One answer or new id from the host.
  void FromHost(const NetMessage& m) KORVEX_REQUIRES(s.mutex) {
    if (m.From() != kNetHostId) return;
    if (IsRequestType(m.Type())) {
      if (TakeAbandonedAnswer(s, m.Type())) return;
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

  // Step: what the host sent this machine: answers and new ids.
  void Answers() KORVEX_REQUIRES(s.mutex) {
    for (NetMessageNode* node = s.inbound.head; node; node = node->next) {
      if (node->source == s.mainSocket) FromHost(node->message);
    }
  }

  // A connection that has sent no sound message a stall time after it came
  // holds a place for nothing (one that stops inside a packet is cut by the
  // layer).
  void DropSilentClients() {
    Clock::time_point limit = Clock::now() - std::chrono::milliseconds(nlGetStallTimeout());
    std::vector<NLsocket> silent;
    for (const auto& c : clients) {
      if (!c.second.spoken && c.second.accepted < limit) silent.push_back(c.first);
    }
    for (NLsocket c : silent) DropClient(c);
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
  std::map<NLsocket, Client> clients;             // live client connections, at most 100
  std::map<ConnectionSerial, NLsocket> bySerial;  // the same, by serial
  ConnectionSerial nextSerial = 1;
  RelayQueue relays;
  HoldBack holdBack;  // which sources are left unread
  GiveBack giveBack{kGiveBackBytes};
  size_t departed = 0;            // freed by connections that went, not yet noted
  std::vector<NLsocket> ended;    // read to their end this pass
  NLsocket ownLink = NL_INVALID;  // the host's own main socket, accepted
  bool mainEnded = false;
  std::vector<int32_t> leaves;
  bool busy = false;
  std::vector<PendingAnswer> answers;  // made in a batch's hold, written after it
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
