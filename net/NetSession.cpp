#include "net/NetSession.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool Expired(Clock::time_point start, int ms) {
  return Clock::now() - start >= std::chrono::milliseconds(ms);
}

void Pause(long nanoseconds) {
  timespec pause{0, nanoseconds};
  nanosleep(&pause, nullptr);
}

// Waits until the worker reports that it stopped, at most ms.
bool WaitForWorker(NetSession& s, int ms) {
  Clock::time_point start = Clock::now();
  for (;;) {
    nlMutexLock(&s.mutex);
    uint8_t running = s.threadRunning;
    nlMutexUnlock(&s.mutex);
    if (!running) return true;
    if (Expired(start, ms)) return false;
    Pause(50000);
  }
}

}  // namespace

// --- records ----------------------------------------------------------------

namespace {

constexpr char kMagic[4] = {'K', 'V', 'X', 'N'};

}  // namespace

void NetMessage::Clear() {
  memset(bytes, 0, sizeof bytes);
  SetMagic();
}

void NetMessage::SetMagic() { memcpy(bytes, kMagic, sizeof kMagic); }

bool NetMessage::HasMagic() const { return memcmp(bytes, kMagic, sizeof kMagic) == 0; }

int32_t NetMessage::GetInt(int offset) const {
  const uint8_t* p = bytes + offset;
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void NetMessage::SetInt(int offset, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  uint8_t* p = bytes + offset;
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}

bool AcceptReceived(NetMessage& message, NLint received) {
  if (received < kNetWireOverhead || !message.HasMagic()) return false;
  int32_t length = message.PayloadLength();
  if (length < 0 || length > kNetMaxPayload || received != message.WireSize()) return false;
  message.bytes[kNetHeaderSize + length] = 0;
  return true;
}

namespace {

constexpr int kRegSocket = 0;
constexpr int kRegId = 4;
constexpr int kRegIsMachine = 8;
constexpr int kRegExtraFlag = 9;
constexpr int kRegName = 10;
static_assert(kRegName + kNetNameSize <= kNetRegistrationSize, "the name fits its registration");

}  // namespace

void WriteRegistration(NetMessage& m, const NetPlayer& p) {
  m.Clear();
  m.SetType(NetMsgRegister);
  m.SetPayloadLength(kNetRegistrationSize);
  m.SetInt(kNetHeaderSize + kRegSocket, p.socket);
  m.SetInt(kNetHeaderSize + kRegId, p.id);
  m.Payload()[kRegIsMachine] = p.isMachine;
  m.Payload()[kRegExtraFlag] = p.extraFlag;
  memcpy(m.Payload() + kRegName, p.name, kNetNameSize);
  m.Payload()[kRegName + kNetNameSize - 1] = 0;
}

void WriteLeave(NetMessage& m, int32_t id) {
  m.Clear();
  m.SetType(NetMsgLeave);
  m.SetFrom(id);
}

void ReadRegistration(const NetMessage& m, NetPlayer& p) {
  p.isMachine = m.Payload()[kRegIsMachine];
  memcpy(p.name, m.Payload() + kRegName, kNetNameSize);
  p.name[kNetNameSize - 1] = 0;
}

size_t PlayerQueue::HeldFrom(int32_t sender) const {
  auto found = senders_.find(sender);
  return found == senders_.end() ? 0 : found->second.held;
}

void PlayerQueue::Reweigh(int32_t sender, size_t before, size_t after) {
  if (before > 0) byHeld_.erase({before, sender});
  if (after > 0) byHeld_.insert({after, sender});
}

void PlayerQueue::Remove(QueuedMessage* message, Share& share) {
  int32_t sender = message->from;
  size_t before = share.held;
  size_t cost = QueuedCost(message->text.size());
  if (message->older) message->older->newer = message->newer;
  if (message->newer) message->newer->older = message->older;
  if (share.newest == message) share.newest = message->older;
  list_.Unlink(message);
  share.held -= cost;
  held_ -= cost;
  if (!share.newest) {
    held_ -= share.held;  // its entry
    Reweigh(sender, before, 0);
    senders_.erase(sender);
    return;
  }
  Reweigh(sender, before, share.held);
}

bool PlayerQueue::Keep(int32_t from, const char* text, size_t length, size_t bound) {
  auto mine = senders_.find(from);
  size_t own = mine == senders_.end() ? 0 : mine->second.held;
  size_t cost = QueuedCost(length) + (mine == senders_.end() ? kNetSenderBookkeeping : 0);
  while (held_ + cost > bound) {
    if (byHeld_.empty()) return false;  // larger than the whole bound
    const std::pair<size_t, int32_t> most = *byHeld_.begin();
    if (most.second == from || own + cost >= most.first) return false;
    auto heaviest = senders_.find(most.second);
    if (heaviest == senders_.end() || !heaviest->second.newest) return false;  // never a loop without end
    QueuedMessage* dropped = heaviest->second.newest;
    Remove(dropped, heaviest->second);
    delete dropped;
  }
  QueuedMessage* message = new QueuedMessage;
  message->from = from;
  message->text.assign(text, length);
  Share& share = senders_[from];
  size_t before = share.held;
  message->older = share.newest;
  if (share.newest) share.newest->newer = message;
  share.newest = message;
  share.held += cost;
  held_ += cost;
  list_.Append(message);
  Reweigh(from, before, share.held);
  return true;
}

std::unique_ptr<QueuedMessage> PlayerQueue::TakeOldest() {
  QueuedMessage* oldest = list_.head;
  if (!oldest) return nullptr;
  Remove(oldest, senders_[oldest->from]);
  return std::unique_ptr<QueuedMessage>(oldest);
}

void PlayerQueue::Clear() {
  list_.FreeAll();
  senders_.clear();
  byHeld_.clear();
  held_ = 0;
}

NetSession::NetSession() { nlMutexInit(&mutex); }

// --- sending, stopping, releasing --------------------------------------------

bool SendMessage(NLsocket socket, const NetMessage& message) {
  int32_t left = message.WireSize();
  if (left < kNetWireOverhead || left > kNetRecordSize) return true;  // never beyond the record
  const uint8_t* p = message.bytes;
  while (left > 0) {
    NLint n = nlWrite(socket, p, left);
    if (n <= 0) {
      nlWrite(socket, p, left);
      return true;
    }
    p += n;
    left -= n;
  }
  return false;
}

bool StopSession(NetSession& s) {
  if (s.workerLost) return false;
  nlMutexLock(&s.mutex);
  s.stopRequested = 1;
  nlMutexUnlock(&s.mutex);
  bool stopped = WaitForWorker(s, kNetWaitMs);
  if (!stopped) {
    // A worker held inside a socket call: closing every socket frees it.
    nlShutdown();
    stopped = WaitForWorker(s, kNetWaitMs);
  }
  if (!stopped) {
    puts("network worker did not stop");
    fflush(stdout);
    s.workerLost = true;
    nlClose(s.listenSocket);
    nlClose(s.mainSocket);
    return false;
  }
  if (s.listenSocket != -1) {
    nlClose(s.listenSocket);
    s.listenSocket = -1;
  }
  if (s.mainSocket != -1) {
    nlClose(s.mainSocket);
    s.mainSocket = -1;
  }
  return true;
}

bool ResetSession(NetSession& s) {
  if (!StopSession(s)) return false;
  // No worker runs now; the lock is taken all the same, as for every
  // change of what a worker shares.
  nlMutexLock(&s.mutex);
  s.localPlayers.FreeAll();
  s.remotePlayers.FreeAll();
  s.replies.FreeAll();
  s.abandonedRequests.clear();
  s.nextPlayerId = kNetFirstPlayerId;
  nlMutexUnlock(&s.mutex);
  s.inbound.FreeAll();
  s.networkType = NL_IP;
  s.connectionType = NL_RELIABLE_PACKETS;
  s.localId = -1;
  s.listenSocket = -1;
  s.mainSocket = -1;
  nlShutdown();
  if (nlInit()) nlSelectNetwork(NL_IP);
  return true;
}

void StartWorker(NetSession& s) {
  // Marked running before the thread exists, so a stop that comes before its
  // first pass still waits for it.
  nlMutexLock(&s.mutex);
  s.threadRunning = 1;
  s.stopRequested = 0;
  nlMutexUnlock(&s.mutex);
  if (nlThreadCreate(NetWorker, &s, NL_FALSE) == NL_INVALID) {
    nlMutexLock(&s.mutex);
    s.threadRunning = 0;
    s.stopRequested = 1;
    nlMutexUnlock(&s.mutex);
  }
}

void ReleaseNetSession(NetSession* s) {
  if (!s) return;
  std::vector<int32_t> leaving;
  nlMutexLock(&s->mutex);
  for (NetPlayer* p = s->localPlayers.head; p; p = p->next) {
    if (p->id >= 0) leaving.push_back(p->id);
  }
  nlMutexUnlock(&s->mutex);
  for (int32_t id : leaving) {
    NetMessage leave;
    WriteLeave(leave, id);
    SendMessage(s->mainSocket, leave);
  }
  bool stopped = StopSession(*s);
  nlShutdown();
  if (!stopped) return;  // kept: the lost worker may still use it
  nlMutexLock(&s->mutex);
  s->replies.FreeAll();
  s->remotePlayers.FreeAll();
  s->localPlayers.FreeAll();
  nlMutexUnlock(&s->mutex);
  s->inbound.FreeAll();
  nlMutexDestroy(&s->mutex);
  delete s;
}

// --- waiting for the host ------------------------------------------------------

int32_t AddLocalPlayer(NetSession& s, const char* name, uint8_t isMachine) {
  NetPlayer* player = new NetPlayer;
  player->isMachine = isMachine;
  snprintf(player->name, sizeof player->name, "%s", name ? name : "");
  nlMutexLock(&s.mutex);
  s.localPlayers.Append(player);
  nlMutexUnlock(&s.mutex);
  // The record stays ours to read: the worker frees only records this wait
  // has given up, and the lists are emptied only after the worker stopped.
  Clock::time_point start = Clock::now();
  for (;;) {
    nlMutexLock(&s.mutex);
    int32_t id = player->id;
    if (id == kNetIdRefused) {
      player->id = kNetIdGivenUp;
      nlMutexUnlock(&s.mutex);
      return -1;
    }
    if (id < 0 && Expired(start, kNetWaitMs)) {
      player->id = (id == kNetIdSent) ? kNetIdAbandoned : kNetIdGivenUp;
      id = -1;
      nlMutexUnlock(&s.mutex);
      return id;
    }
    nlMutexUnlock(&s.mutex);
    if (id >= 0) return id;
    Pause(20000);
  }
}

namespace {

// An answer fits a request when its type is the request's, and a count or id
// answer carries its 32-bit value.
bool Answers(const NetMessage& answer, uint8_t type) {
  if (answer.Type() != type) return false;
  if (type == NetMsgCountPlayers || type == NetMsgPlayerId) return answer.PayloadLength() == kNetIntPayload;
  return true;
}

// The host answers every request but one for a name it does not know (or an
// empty one).
bool AlwaysAnswered(uint8_t type) { return type != NetMsgPlayerName; }

// Moves the first reply that answers type into message. Caller holds the lock.
bool TakeAnswer(NetSession& s, uint8_t type, NetMessage* message) KORVEX_REQUIRES(s.mutex) {
  while (NetMessageNode* node = s.replies.head) {
    s.replies.Unlink(node);
    bool fits = Answers(node->message, type);
    if (fits) memcpy(message->bytes, node->message.bytes, sizeof message->bytes);
    delete node;  // an answer to something else when it does not fit
    if (fits) return true;
  }
  return false;
}

}  // namespace

bool TakeAbandonedAnswer(NetSession& s, uint8_t type) {
  std::deque<uint8_t>& given = s.abandonedRequests;
  while (!given.empty()) {
    if (given.front() == type) {
      given.pop_front();
      return true;
    }
    // Answers come in order: one of another type means a request the host
    // may leave unanswered got none; one it always answers is still to come.
    if (AlwaysAnswered(given.front())) return false;
    given.pop_front();
  }
  return false;
}

int NetSession::Request(NetSession* s, NetMessage* message) {
  if (s->localId < 0) {
    s->localId = AddLocalPlayer(*s, "", 1);
    if (s->localId < 0) return 0;
  }
  message->SetTo(kNetHostId);
  message->SetFrom(s->localId);
  uint8_t type = message->Type();
  nlMutexLock(&s->mutex);
  s->replies.FreeAll();
  nlMutexUnlock(&s->mutex);
  message->SetMagic();
  SendMessage(s->mainSocket, *message);
  Clock::time_point start = Clock::now();
  for (;;) {
    // The last look and the giving up are one step under the lock, so an
    // answer comes either in time or to the list of those given up.
    nlMutexLock(&s->mutex);
    bool answered = TakeAnswer(*s, type, message);
    bool givenUp = !answered && Expired(start, kNetWaitMs);
    // An answer that may never come is followed by a request that is always
    // answered: the late answer, if any, comes before that one's.
    bool fence = givenUp && !AlwaysAnswered(type);
    if (givenUp) s->abandonedRequests.push_back(type);
    if (fence) s->abandonedRequests.push_back(NetMsgCountPlayers);
    nlMutexUnlock(&s->mutex);
    if (answered) return 1;
    if (fence) {
      NetMessage count;
      count.Clear();
      count.SetType(NetMsgCountPlayers);
      count.SetTo(kNetHostId);
      count.SetFrom(s->localId);
      count.SetMagic();
      SendMessage(s->mainSocket, count);
    }
    if (givenUp) return 0;
    Pause(20000);
  }
}
