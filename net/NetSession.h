// The multiplayer session: the KVXN wire record, the players and message
// queues shared by the main thread and the network worker under one mutex,
// and the calls that send, stop, reset and release a session.
//
// Sessions have no authentication and no encryption: anyone who can reach the
// host's port can join. The host checks every message against the
// connection it arrived on, so a peer can speak only for its own players.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "net/HawkNL.h"

// A message is its header, its payload and, on the wire, three bytes more
// (a text's terminator and padding): payloadLength + kNetWireOverhead bytes.
constexpr int kNetHeaderSize = 17;
constexpr int kNetTextPadding = 3;  // a text's terminator and two bytes of padding
constexpr int kNetWireOverhead = kNetHeaderSize + kNetTextPadding;
constexpr int kNetMaxPayload = 1024;
constexpr int kNetRecordSize = kNetMaxPayload + kNetWireOverhead;  // the largest message
static_assert(kNetRecordSize == NL_MAX_PACKET_LENGTH, "one message travels as one packet of the layer");
static_assert(kNetHeaderSize + kNetMaxPayload < kNetRecordSize,
              "a text's terminator stays inside the record");
constexpr int kNetNameSize = 128;
constexpr int kNetRegistrationSize = 152;
constexpr int32_t kNetFirstPlayerId = 101;
constexpr uint16_t kNetDefaultPort = 26000;
// `from` of what the host itself sends, and `to` of a request to it.
constexpr int32_t kNetHostId = 0;
// `to` of a data message for every player but its sender.
constexpr int32_t kNetToAll = -1;

enum NetMessageType : uint8_t {
  NetMsgRegister = 1,
  NetMsgRegistered = 2,
  NetMsgData = 3,
  NetMsgLeave = 4,
  NetMsgCountPlayers = 101,
  NetMsgPlayerId = 102,
  NetMsgPlayerName = 103,
  NetMsgJoin = 104,
};

// Types above 99 are requests to the host; its answer has the same type.
inline bool IsRequestType(uint8_t type) { return type > 99; }

// Local player ids before the host hands one out.
constexpr int32_t kNetIdUnregistered = -1;
constexpr int32_t kNetIdGivenUp = -2;  // never sent: the worker deletes it
constexpr int32_t kNetIdSent = -3;
// Sent and then given up by the waiting command: its late answer is taken
// and followed by a leave, so no other record gets that id.
constexpr int32_t kNetIdAbandoned = -4;
// The host refused it (its caps): the waiting command gives up at once.
constexpr int32_t kNetIdRefused = -5;
// A registration answer with to 0 and this 32-bit payload is a refusal.
constexpr int32_t kNetRefusedId = 0;
// The payloadLength of a message whose payload is one 32-bit value: the
// answers to counts, ids and joins, refusals, and id and name requests.
constexpr int32_t kNetIntPayload = 4;

// One message record, little-endian and packed: magic "KVXN" at 0, type at 4,
// payloadLength at 5, to at 9, from at 13, payload from 17. Fields are read
// and written one by one.
struct NetMessage {
  uint8_t bytes[kNetRecordSize];

  // All zero, then the magic: what every outgoing message starts from.
  void Clear();
  void SetMagic();
  bool HasMagic() const;
  uint8_t Type() const { return bytes[4]; }
  void SetType(uint8_t type) { bytes[4] = type; }
  int32_t PayloadLength() const { return GetInt(5); }
  void SetPayloadLength(int32_t n) { SetInt(5, n); }
  int32_t To() const { return GetInt(9); }
  void SetTo(int32_t id) { SetInt(9, id); }
  int32_t From() const { return GetInt(13); }
  void SetFrom(int32_t id) { SetInt(13, id); }
  uint8_t* Payload() { return bytes + kNetHeaderSize; }
  const uint8_t* Payload() const { return bytes + kNetHeaderSize; }
  int32_t PayloadInt() const { return GetInt(kNetHeaderSize); }
  void SetPayloadInt(int32_t v) { SetInt(kNetHeaderSize, v); }
  // The payload as text, up to its terminator (always inside the record).
  const char* Text() const { return reinterpret_cast<const char*>(bytes + kNetHeaderSize); }
  // Bytes on the wire.
  int32_t WireSize() const { return PayloadLength() + kNetWireOverhead; }

  int32_t GetInt(int offset) const;
  void SetInt(int offset, int32_t v);
};

// A received message is kept only when it is whole and sound: at least the
// overhead, the magic, 0 <= payloadLength <= kNetMaxPayload and exactly its
// wire size read. The text payload is then terminated after payloadLength.
bool AcceptReceived(NetMessage& message, NLint received);

// A doubly linked list of nodes that carry their own prev and next; it owns
// the nodes it holds (Free and FreeAll delete them).
template <typename Node>
struct NetList {
  Node* head = nullptr;
  Node* tail = nullptr;
  int32_t count = 0;

  void Append(Node* node) {
    node->prev = tail;
    node->next = nullptr;
    if (tail)
      tail->next = node;
    else
      head = node;
    tail = node;
    ++count;
  }
  void Unlink(Node* node) {
    if (node->prev)
      node->prev->next = node->next;
    else
      head = node->next;
    if (node->next)
      node->next->prev = node->prev;
    else
      tail = node->prev;
    node->prev = node->next = nullptr;
    --count;
  }
  // Unlinks and frees one node.
  void Free(Node* node) {
    Unlink(node);
    delete node;
  }
  void FreeAll() {
    while (head) Free(head);
  }
};

struct NetMessageNode {
  NetMessageNode* prev = nullptr;
  NetMessageNode* next = nullptr;
  NetMessage message;
  NLsocket source = -1;  // the connection it arrived on
};

using NetMessageQueue = NetList<NetMessageNode>;

// A data message waiting for a local player: its sender and its text, up to
// its terminator. Linked in its queue, oldest first, and to its sender's
// other messages there, so that the newest of any sender goes at once.
struct QueuedMessage {
  QueuedMessage* prev = nullptr;
  QueuedMessage* next = nullptr;
  QueuedMessage* older = nullptr;  // the same sender's, still waiting
  QueuedMessage* newer = nullptr;
  int32_t from = 0;
  std::string text;
};

// What a waiting message is counted for against its player's bound: its
// text and its bookkeeping (the node, the text's heap block), so that a flood
// of empty messages is bounded too; a sender's first adds what keeping its
// share costs.
constexpr size_t kNetQueuedBookkeeping = 128;
constexpr size_t kNetSenderBookkeeping = 128;
constexpr size_t QueuedCost(size_t textLength) { return textLength + kNetQueuedBookkeeping; }

// A local player's messages not yet taken, shared between their senders: at
// most `bound` bytes counted as above. When a message does not fit, the
// sender holding most loses its own newest, until it fits; a newcomer whose
// own sender holds as much with it is dropped itself, so a flood only ever
// costs its own sender; of others holding equally most, the lowest id loses.
class PlayerQueue {
 public:
  PlayerQueue() = default;
  PlayerQueue(const PlayerQueue&) = delete;
  PlayerQueue& operator=(const PlayerQueue&) = delete;
  ~PlayerQueue() { Clear(); }

  // Files text (length bytes) from `from`; false when it was the one dropped.
  bool Keep(int32_t from, const char* text, size_t length, size_t bound);
  // The oldest message, unlinked; null when there is none.
  std::unique_ptr<QueuedMessage> TakeOldest();
  int32_t Count() const { return list_.count; }
  size_t Held() const { return held_; }
  // What one sender holds in it.
  size_t HeldFrom(int32_t sender) const;
  void Clear();

 private:
  struct Share {
    size_t held = 0;  // its messages and its entry
    QueuedMessage* newest = nullptr;
  };
  // Heaviest first; of equals, the lowest id.
  struct HeavierFirst {
    bool operator()(const std::pair<size_t, int32_t>& a, const std::pair<size_t, int32_t>& b) const {
      return a.first != b.first ? a.first > b.first : a.second < b.second;
    }
  };
  void Reweigh(int32_t sender, size_t before, size_t after);
  // Unlinks a message of its sender (its oldest or its newest) and books it.
  void Remove(QueuedMessage* message, Share& share);

  NetList<QueuedMessage> list_;
  std::map<int32_t, Share> senders_;
  std::set<std::pair<size_t, int32_t>, HeavierFirst> byHeld_;
  size_t held_ = 0;
};

struct NetPlayer {
  NetPlayer() = default;
  NetPlayer(const NetPlayer&) = delete;
  NetPlayer& operator=(const NetPlayer&) = delete;

  NetPlayer* prev = nullptr;
  NetPlayer* next = nullptr;
  int32_t socket = -1;
  int32_t id = kNetIdUnregistered;
  uint8_t isMachine = 0;
  uint8_t extraFlag = 0;
  char name[kNetNameSize] = {};
  PlayerQueue messages;
};

// The registration payload (type 1, kNetRegistrationSize bytes): socket at
// 0, id at 4, isMachine at 8, extraFlag at 9, the name at 10 (kNetNameSize
// bytes, the last always 0), zeros after it. Only the two calls below read
// and write it.
//
// Builds the type 1 message that registers player.
void WriteRegistration(NetMessage& message, const NetPlayer& player);
// What the host keeps of a registration: isMachine and the name, cut to end
// in a zero. The host gives the id and the connection; extraFlag stays 0.
void ReadRegistration(const NetMessage& message, NetPlayer& player);
// Builds the type 4 message with which player id leaves.
void WriteLeave(NetMessage& message, int32_t id);

// Freeing a player frees its queue.
using NetPlayerList = NetList<NetPlayer>;

// The lock (mutex) guards what the game's commands share with the worker:
// the fields marked so below, which the compiler checks under clang. The
// others are one side's alone: the sockets and the rest of the session's
// settings are set while no worker runs and only read while one does;
// localId and workerLost are the game's; inbound is the worker's (each pass
// empties it). The rule the worker keeps is stated above its type
// (NetWorker.cpp).
struct NetSession {
  // An empty session: stopped worker, no sockets, initialised mutex.
  NetSession();
  NetSession(const NetSession&) = delete;
  NetSession& operator=(const NetSession&) = delete;

  // Sends one request to the host and waits for the answer of the same type;
  // 1 with the answer in message, or 0. Registers this machine first.
  static int Request(NetSession* session, NetMessage* message);

  int32_t nextPlayerId KORVEX_GUARDED_BY(mutex) = kNetFirstPlayerId;
  int32_t localId = -1;
  uint8_t isHost = 0;
  NLsocket listenSocket = -1;
  NLsocket mainSocket = -1;
  NetPlayerList localPlayers KORVEX_GUARDED_BY(mutex);
  NetPlayerList remotePlayers KORVEX_GUARDED_BY(mutex);
  int32_t networkType = NL_IP;
  int32_t connectionType = NL_RELIABLE_PACKETS;
  uint8_t stopRequested KORVEX_GUARDED_BY(mutex) = 1;
  uint8_t threadRunning KORVEX_GUARDED_BY(mutex) = 0;
  NLmutex mutex = nullptr;
  NetMessageQueue inbound;
  NetMessageQueue replies KORVEX_GUARDED_BY(mutex);
  // The types of the requests given up before their answers came, oldest
  // first: the host answers a connection's requests in order, so those
  // answers, still on their way, are told apart from a later request's and
  // dropped as they arrive (TakeAbandonedAnswer).
  std::deque<uint8_t> abandonedRequests KORVEX_GUARDED_BY(mutex);
  // Set when a worker did not stop in time: it may still touch the session,
  // so the session is never freed or used for a new one.
  bool workerLost = false;
  // What the worker has done, for tests that count passes and lock holds
  // instead of time: the passes begun, and the most client messages served
  // in one hold of the lock.
  uint32_t workerPasses KORVEX_GUARDED_BY(mutex) = 0;
  uint32_t mostServedInOneHold KORVEX_GUARDED_BY(mutex) = 0;
  // For tests that must have bytes in place before a pass reads: while
  // holdWorker is set the worker waits at the start of its next pass, before
  // it reads or accepts anything, with workerHeld set; a stop ends the wait.
  uint8_t holdWorker KORVEX_GUARDED_BY(mutex) = 0;
  uint8_t workerHeld KORVEX_GUARDED_BY(mutex) = 0;
};

// Limits against peers that flood or hold on.
constexpr int kNetMaxReplies = 16;
constexpr int kNetMaxPlayersPerConnection = 16;
constexpr int kNetMaxPlayers = 1000;
constexpr int kNetMaxClients = 100;
constexpr int kNetMaxReadsPerPass = 64;  // main-socket messages per pass
// Messages read from each client connection per pass: a machine of one
// connection keeps up with one that opens many, whose connections are read
// one after another in the same pass, even when the host's passes are slow.
constexpr int kNetMaxClientReadsPerPass = 8;
// Client messages the host serves in one hold of the session lock at most:
// its own game waits no longer than a batch takes, however many a pass read.
constexpr size_t kNetServeBatch = 32;
constexpr int kNetWaitMs = 2500;  // answers, ids, the worker's stop
// What one local player's messages not yet taken may hold (PlayerQueue). A
// game that waits for an answer takes none meanwhile: what an honest game
// sends it over a whole wait must fit.
constexpr size_t kNetMaxQueuedBytes = 2 * 1024 * 1024;
static_assert(7 * 4 * 60 * kNetWaitMs / 1000 * QueuedCost(256) + 7 * kNetSenderBookkeeping <=
                  kNetMaxQueuedBytes,
              "seven players sending four messages of 256 characters a frame at 60 frames a second fill no "
              "queue within a request's wait");
// Relayed data the host holds for one connection: past this a relay is
// dropped, and the sender holding most of the backlog loses its own. A
// player's queue (kNetMaxQueuedBytes) is shared between its senders the same
// way.
constexpr int kNetMaxRelayBacklog = 256 * 1024;
// Relays go to the layer only while less than this waits unsent for their
// connection, in the layer or in the system's buffer: an answer, written at
// once, is never further behind.
constexpr int kNetRelayFeedBytes = 4096;
// Everything the host holds for its connections together: relays with their
// bookkeeping, and answers waiting in the layer. Past it the connection
// holding most loses first.
constexpr int kNetMaxHostHeld = 8 * 1024 * 1024;
static_assert(kNetRelayFeedBytes + (kNetMaxPlayersPerConnection + 1) * (kNetRecordSize + 2) <=
                  NL_MAX_QUEUED_BYTES / 8,
              "relays in the layer and an honest peer's answers stay far below its hard bound: only a peer "
              "that ignores its own answers reaches it");
static_assert(8 * (kNetMaxRelayBacklog + NL_MAX_QUEUED_BYTES) <= kNetMaxHostHeld,
              "several connections can hold their whole backlogs at once");

// Writes message.WireSize() bytes on socket. true when a write failed (one
// more write of the rest was then made).
bool SendMessage(NLsocket socket, const NetMessage& message);

// Asks the worker to stop and waits for it, at most kNetWaitMs (then the
// library is shut down to free a worker stuck in a socket call, and it waits
// once more); then closes both session sockets. false when the worker did not
// stop: that is reported on standard output and the session is marked lost.
bool StopSession(NetSession& session);

// StopSession, then frees every player and queue, sets the session back to
// its start values and starts the library anew. false when the worker was
// lost (nothing is freed then).
bool ResetSession(NetSession& session);

// Starts the worker on the session (after its sockets are open).
void StartWorker(NetSession& session);

// The worker thread's body.
void* NetWorker(void* session);

// The program end's release: leave messages for the registered local players,
// the worker stopped, sockets closed, the library shut down, the mutex, the
// queues, the players and the session freed.
void ReleaseNetSession(NetSession* session);

// Whether an answer of this type from the host belongs to a request given up
// (and is to be dropped); takes it off abandonedRequests. Caller holds the
// lock.
bool TakeAbandonedAnswer(NetSession& session, uint8_t type) KORVEX_REQUIRES(session.mutex);

// Appends a local player (socket -1, id -1) under the lock and waits for the
// id the worker obtains, at most kNetWaitMs; then gives the record up and
// returns -1.
int32_t AddLocalPlayer(NetSession& session, const char* name, uint8_t isMachine);
