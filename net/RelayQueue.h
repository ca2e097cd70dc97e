// What the host holds for its client connections until they have room for
// it (all in this header, so whatever builds the worker builds this too): relayed data messages, shared
// fairly between the machines they came from and then between each machine's connections, with one bound per
// target connection and one for the host as a whole; and which sources are
// left unread meanwhile. It touches no socket and reads no clock (the time
// is passed in), so its rules are tested pass by pass.
#pragma once
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "net/NetSession.h"

// One relayed message for one target: its wire bytes, shared by every target
// of a broadcast, and the `to` written into them when it goes out.
struct Relay {
  std::shared_ptr<const std::vector<uint8_t>> wire;
  int32_t to = 0;
  size_t Size() const { return wire->size(); }
  // The bytes to write: the shared ones with this target's `to`.
  void WriteInto(std::vector<uint8_t>& out) const;
};

// What a relay costs against the bounds: its bytes and its bookkeeping, so
// that a flood of empty messages is bounded too; and what a line costs on its
// own (its map node and its queue's first block; its machine's entry, a
// tenth of that, is counted in it). A broadcast counts in full for every
// target, though its bytes are held once: the bounds never rest on sharing.
constexpr size_t kRelayBookkeeping = 64;
constexpr size_t kLineBookkeeping = 1024;
constexpr size_t CostOf(size_t bytes) { return bytes + kRelayBookkeeping; }

// What an entry may send in one turn: a quarter of the largest message, which
// takes a few turns. A round of many sources stays short, and so does the
// wait of a source that sends little (96 sources of 1 KB messages to a
// reader of 100 KB/s: a round of a quarter of a second, not one second).
constexpr size_t kTurnBytes = kNetRecordSize / 4;

using RelayTime = std::chrono::steady_clock::time_point;

// A source is left unread (TCP then slows it) only while each target of its
// recent relays holds kHoldBackBytes of them, and one of them at least has
// taken kHoldBackDrain of them within the last kHoldBackWindow, or its line
// began less than a window ago (its reader's pace is not known yet). The
// source is read again as soon as such a target has room, so everything it
// sent after, its requests too, waits behind what the systems hold unread
// for it (the host's receive buffer, and the sender's own send buffer, each
// doubled by the system) at that pace: a second or so. Readers all slower
// than that hold nobody back: what they do not take in time goes by the
// backlog's rules.
constexpr size_t kHoldBackBytes = 64 * 1024;
constexpr auto kHoldBackWindow = std::chrono::milliseconds(500);
constexpr size_t kHoldBackDrain = 2 * NL_PACKET_RECEIVE_BUFFER;
// Its recent relays: the last this many messages read from it (two passes'
// reads), counted in its own messages, so a pause of its own ages none.
constexpr uint64_t kHoldBackRelays = 2 * kNetMaxClientReadsPerPass;
static_assert(2 * (kHoldBackBytes + kNetMaxClientReadsPerPass * CostOf(kNetRecordSize) + kLineBookkeeping) <=
                  kNetMaxRelayBacklog,
              "a held line, with what a pass reads from its source before the hold is seen, fits in a "
              "reader's backlog twice: a source held back loses nothing, also beside another as heavy");

// Bytes taken in the last window, counted in slots of a tenth of it (the
// current one partly gone): fixed memory however often it is fed.
class DrainMeter {
 public:
  void Add(RelayTime now, size_t bytes);
  // What was added within the window before now, to a slot.
  size_t Within(RelayTime now) const;

 private:
  static constexpr int64_t kSlots = 10;
  static constexpr auto kSlot = kHoldBackWindow / kSlots;
  static int64_t SlotOf(RelayTime t) { return t.time_since_epoch() / kSlot; }
  static size_t Index(int64_t slot) { return static_cast<size_t>(((slot % kSlots) + kSlots) % kSlots); }
  std::array<size_t, kSlots> bytes_{};
  int64_t last_ = 0;  // the slot of the newest Add
  bool started_ = false;
};

// One source connection's relays for one target, oldest first. Its held
// cost includes its own bookkeeping while it has relays; empty, it costs
// nothing and its owner removes it.
class RelayLine {
 public:
  bool Empty() const { return relays_.empty(); }
  size_t Bytes() const { return bytes_; }
  size_t Held() const { return held_; }
  size_t CostIfAdded(size_t size) const { return CostOf(size) + (Empty() ? kLineBookkeeping : 0); }
  size_t FrontSize() { return relays_.front().Size(); }
  // What each call adds or frees in held cost; what goes out at now is
  // counted as taken.
  size_t Push(Relay relay, RelayTime now);
  size_t PopFront(Relay* out, RelayTime now);
  size_t DropNewest();
  // The newcomer's own line holds most: nothing else is shed for it.
  size_t ShedFor(size_t) { return 0; }
  // Whether it is full enough to hold its source back (kHoldBackBytes), and
  // whether it is taken at the pace that may (within the window, or begun
  // less than a window ago: a new line is judged once a window has shown
  // its reader's pace).
  bool Full() const { return bytes_ >= kHoldBackBytes; }
  bool AtPace(RelayTime now) const {
    return now - since_ < kHoldBackWindow || taken_.Within(now) >= kHoldBackDrain;
  }

 private:
  size_t Drop(bool oldest, Relay* out);
  std::deque<Relay> relays_;
  size_t bytes_ = 0;
  size_t held_ = 0;
  RelayTime since_{};  // when its first relay came
  DrainMeter taken_;
};

// Entries (machines, or a machine's connections) taking turns measured in
// bytes (deficit round robin), each holding a Sub: a RelayLine or another
// Rotation. Shares are bytes of relays, as the turns are: a sender of small
// messages is not made heavy by their bookkeeping. Where room must be made,
// the entry holding most loses its newest relay (within it, by the same rule
// again), unless that is the newcomer's own: then the newcomer is dropped,
// so a flood only ever costs its own sender. Ties: a newcomer whose own
// entry, with it, holds as much as the heaviest is dropped itself; of
// others holding equally most, the first in key order loses (the lower
// address, the older connection).
template <typename Key, typename Sub>
class Rotation {
 public:
  bool Empty() const { return entries_.empty(); }
  size_t Bytes() const { return bytes_; }
  size_t Held() const { return held_; }
  size_t Count() const { return entries_.size(); }
  const Sub* Find(const Key& key) const {
    auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second.sub;
  }

  template <typename... Rest>
  size_t CostIfAdded(size_t size, const Key& key, const Rest&... rest) const {
    auto found = entries_.find(key);
    return found == entries_.end() ? Sub().CostIfAdded(size, rest...)
                                   : found->second.sub.CostIfAdded(size, rest...);
  }

  template <typename... Rest>
  size_t Push(Relay relay, const Key& key, const Rest&... rest) {
    size_t size = relay.Size();
    size_t added = entries_[key].sub.Push(std::move(relay), rest...);
    bytes_ += size;
    held_ += added;
    return added;
  }

  // The size of the relay that goes next: the turn passes on until an entry
  // may send its next one. Not empty.
  size_t FrontSize() {
    for (;;) {
      auto entry = entries_.find(turn_);
      if (entry == entries_.end()) {
        PassTurn();
        continue;
      }
      size_t size = entry->second.sub.FrontSize();
      if (size <= entry->second.deficit) return size;
      PassTurn();
    }
  }

  // Takes the relay that goes next at now; what that freed.
  size_t PopFront(Relay* out, RelayTime now) {
    size_t size = FrontSize();
    auto entry = entries_.find(turn_);
    entry->second.deficit -= size;
    return Taken(entry, size, entry->second.sub.PopFront(out, now));
  }

  // Drops the newest relay of the entry holding most; what that freed.
  size_t DropNewest() {
    auto most = Heaviest();
    if (most == entries_.end()) return 0;
    size_t before = most->second.sub.Bytes();
    size_t freed = most->second.sub.DropNewest();
    return Taken(most, before - most->second.sub.Bytes(), freed);
  }

  // Frees room for a newcomer of share bytes from key (then rest, a level
  // down): the entry holding most loses its newest unless the newcomer's own
  // holds as much with it; then the rule applies a level down. What one drop
  // freed; 0 when the newcomer is the one to go.
  template <typename... Rest>
  size_t ShedFor(size_t share, const Key& key, const Rest&... rest) {
    auto mine = entries_.find(key);
    size_t own = mine == entries_.end() ? 0 : mine->second.sub.Bytes();
    auto most = Heaviest();
    if (most == entries_.end()) return 0;
    if (most->first != key && own + share < most->second.sub.Bytes()) {
      size_t before = most->second.sub.Bytes();
      size_t freed = most->second.sub.DropNewest();
      return Taken(most, before - most->second.sub.Bytes(), freed);
    }
    if (mine == entries_.end()) return 0;
    size_t before = mine->second.sub.Bytes();
    size_t freed = mine->second.sub.ShedFor(share, rest...);
    return Taken(mine, before - mine->second.sub.Bytes(), freed);
  }

  // Makes room for cost more within limit (see ShedFor); false when the
  // newcomer must go instead, or a drop freed nothing (never a loop without
  // end).
  template <typename... Rest>
  bool Admit(size_t limit, size_t cost, size_t share, const Key& key, const Rest&... rest) {
    while (held_ + cost > limit) {
      if (ShedFor(share, key, rest...) == 0) return false;
    }
    return true;
  }

 private:
  struct Entry {
    Sub sub;
    size_t deficit = 0;  // bytes it may still send in its turn
  };
  using Iterator = typename std::map<Key, Entry>::iterator;

  // The next in turn after the current one (the first after the last), and
  // a turn's worth more that it may send.
  void PassTurn() {
    auto next = entries_.upper_bound(turn_);
    if (next == entries_.end()) next = entries_.begin();
    turn_ = next->first;
    next->second.deficit += kTurnBytes;
  }

  Iterator Heaviest() {
    Iterator most = entries_.end();
    for (Iterator e = entries_.begin(); e != entries_.end(); ++e) {
      if (e->second.sub.Bytes() > 0 &&
          (most == entries_.end() || e->second.sub.Bytes() > most->second.sub.Bytes()))
        most = e;
    }
    return most;
  }

  // Books what an entry gave up; an emptied entry goes.
  size_t Taken(Iterator entry, size_t bytes, size_t freed) {
    bytes_ -= bytes;
    held_ -= freed;
    if (entry->second.sub.Empty()) entries_.erase(entry);
    return freed;
  }

  std::map<Key, Entry> entries_;
  size_t bytes_ = 0;
  size_t held_ = 0;
  Key turn_{};
};

// A source connection's number for the host: never given to another one, as
// the layer's socket numbers come round again.
using ConnectionSerial = uint64_t;
// A machine: the peer's IPv4 address (an unknown one is one machine of its
// own).
using MachineKey = uint32_t;

// A target's relays: machines first, then each machine's connections.
using MachineRelays = Rotation<ConnectionSerial, RelayLine>;
using Outbox = Rotation<MachineKey, MachineRelays>;

// Every target connection's outbox, at most `backlog` each, and `total` for
// all of them together with what the layer holds for each (its answers).
// Past a target's backlog its newest relays go by the rules of Rotation; past
// the total the target holding most loses first, its newest relays, or the
// connection itself (cut) when it holds only answers it does not read. Ties
// go as in Rotation: a newcomer's target that holds as much with it loses
// the newcomer; of others holding equally most, the older connection loses.
class RelayQueue {
 public:
  explicit RelayQueue(size_t backlog = kNetMaxRelayBacklog, size_t total = kNetMaxHostHeld)
      : backlog_(backlog), total_(total) {}

  void AddTarget(ConnectionSerial target) { targets_[target]; }
  // Forgets a target; what it held (freed).
  size_t RemoveTarget(ConnectionSerial target);

  // Holds a relay for target from connection source of machine host, read
  // at now; false when it was dropped (the target is cut or unknown, or the
  // rules drop it).
  bool Hold(ConnectionSerial target, Relay relay, MachineKey host, ConnectionSerial source, RelayTime now);

  // Takes the relay that goes next to target by the turns, at now; false
  // when none.
  bool Next(ConnectionSerial target, Relay* out, RelayTime now);
  // Drops everything held for target (its connection failed).
  void Clear(ConnectionSerial target);

  bool Empty(ConnectionSerial target) const;
  // What source's line to target says at now for holding the source back
  // (see RelayLine::Full): neither when there is none.
  struct LineHold {
    bool full = false;
    bool atPace = false;
  };
  LineHold HoldOf(ConnectionSerial target, MachineKey host, ConnectionSerial source, RelayTime now) const;

  // What the layer now holds for target's output (answers, and relays on
  // their way): it counts toward the total. Then Settle.
  void SetAnswers(ConnectionSerial target, size_t bytes);
  // Sheds while over the total: the target holding most loses first.
  void Settle();
  bool IsCut(ConnectionSerial target) const;
  // The targets cut since the last call.
  std::vector<ConnectionSerial> TakeCut();

  size_t Held(ConnectionSerial target) const;
  size_t Total() const { return held_; }

 private:
  struct Target {
    Outbox outbox;
    size_t answers = 0;
    bool cut = false;
  };
  static size_t HeldBy(const Target& t) { return t.outbox.Held() + t.answers; }
  const RelayLine* Line(ConnectionSerial target, MachineKey host, ConnectionSerial source) const;
  Target* HeaviestTarget();
  void Shed(Target& t);
  void Freed(size_t bytes) { held_ -= bytes; }

  size_t backlog_;
  size_t total_;
  std::map<ConnectionSerial, Target> targets_;
  size_t held_ = 0;
  std::vector<ConnectionSerial> cut_;
};

// The key of the host's own players among a source's targets: they are
// filed at once and never hold it back. No connection has serial 0.
constexpr ConnectionSerial kOwnPlayers = 0;

// Which sources are left unread: a source whose recent messages all went to
// full lines, one at least taken at pace (kHoldBackBytes). One target among
// them with room, or the host's own players, leave it read, and so do
// targets that all take slowly or have stopped: a slow reader never slows
// what the others receive, and a reader that keeps up gets a faster
// sender's bulk whole, also beside slower ones.
class HoldBack {
 public:
  // One more message read from source; SentTo names each of its targets.
  void Read(ConnectionSerial source) { ++sources_[source].read; }
  void SentTo(ConnectionSerial source, ConnectionSerial target) {
    Source& s = sources_[source];
    s.sentTo[target] = s.read;
  }
  // Whether source, of machine host, is to be left unread at now.
  bool Held(ConnectionSerial source, MachineKey host, const RelayQueue& relays, RelayTime now);
  // Forgets a source that left (its lines drain as any other).
  void Forget(ConnectionSerial source) { sources_.erase(source); }

 private:
  struct Source {
    uint64_t read = 0;                            // messages read from it
    std::map<ConnectionSerial, uint64_t> sentTo;  // recent targets: the number of the last one sent
  };
  std::map<ConnectionSerial, Source> sources_;
};

// When freed memory goes back to the system: once what is held has fallen
// `step` below its most since the last time, counting what connections that
// left freed beside it (their records and buffers in the layer). Relays that
// come and go at a steady level never run it, nor does an idle pass.
class GiveBack {
 public:
  explicit GiveBack(size_t step = 1024 * 1024) : step_(step) {}
  // Notes what is held now and what left with connections since the last
  // call; true when it is time to give memory back.
  bool Note(size_t held, size_t departed) {
    if (held > peak_) peak_ = held;
    departed_ += departed;
    if (peak_ - held + departed_ < step_) return false;
    peak_ = held;
    departed_ = 0;
    return true;
  }

 private:
  size_t step_;
  size_t peak_ = 0;
  size_t departed_ = 0;
};

inline void Relay::WriteInto(std::vector<uint8_t>& out) const {
  out.assign(wire->begin(), wire->end());
  uint32_t u = static_cast<uint32_t>(to);
  for (int i = 0; i < 4; ++i) out[9 + static_cast<size_t>(i)] = static_cast<uint8_t>(u >> (8 * i));
}

inline size_t RelayLine::Push(Relay relay, RelayTime now) {
  if (Empty()) since_ = now;
  size_t cost = CostIfAdded(relay.Size());
  bytes_ += relay.Size();
  held_ += cost;
  relays_.push_back(std::move(relay));
  return cost;
}

inline size_t RelayLine::Drop(bool oldest, Relay* out) {
  Relay& end = oldest ? relays_.front() : relays_.back();
  size_t cost = CostOf(end.Size());
  bytes_ -= end.Size();
  if (out) *out = std::move(end);
  if (oldest) {
    relays_.pop_front();
  } else {
    relays_.pop_back();
  }
  if (relays_.empty()) cost += kLineBookkeeping;
  held_ -= cost;
  return cost;
}

inline void DrainMeter::Add(RelayTime now, size_t bytes) {
  int64_t slot = SlotOf(now);
  if (!started_) {
    started_ = true;
    last_ = slot;
  }
  // Slots passed since the newest Add start empty (the clock never goes back).
  for (int64_t s = last_ + 1; s <= slot && s <= last_ + kSlots; ++s) bytes_[Index(s)] = 0;
  if (slot > last_) last_ = slot;
  bytes_[Index(last_)] += bytes;
}

inline size_t DrainMeter::Within(RelayTime now) const {
  if (!started_) return 0;
  int64_t newest = std::min(SlotOf(now), last_);
  size_t sum = 0;
  for (int64_t s = std::max(SlotOf(now), last_) - kSlots + 1; s <= newest; ++s) sum += bytes_[Index(s)];
  return sum;
}

inline size_t RelayLine::PopFront(Relay* out, RelayTime now) {
  taken_.Add(now, relays_.front().Size());
  return Drop(true, out);
}

inline size_t RelayLine::DropNewest() { return Empty() ? 0 : Drop(false, nullptr); }

inline size_t RelayQueue::RemoveTarget(ConnectionSerial target) {
  auto found = targets_.find(target);
  if (found == targets_.end()) return 0;
  size_t held = HeldBy(found->second);
  Freed(held);
  targets_.erase(found);
  return held;
}

inline bool RelayQueue::Hold(ConnectionSerial target, Relay relay, MachineKey host, ConnectionSerial source,
                             RelayTime now) {
  auto found = targets_.find(target);
  if (found == targets_.end() || found->second.cut) return false;
  Target& t = found->second;
  Outbox& o = t.outbox;
  size_t size = relay.Size();
  size_t cost = o.CostIfAdded(size, host, source);
  size_t before = o.Held();
  bool room = o.Admit(backlog_, cost, size, host, source);
  Freed(before - o.Held());
  if (!room) return false;
  while (held_ + cost > total_) {
    Target* most = HeaviestTarget();
    if (!most || most == &t || HeldBy(t) + cost >= HeldBy(*most)) {
      // This target holds most: it loses as it would at its own bound.
      size_t over = held_ + cost - total_;
      if (over > o.Held()) return false;
      before = o.Held();
      room = o.Admit(o.Held() + cost - over, cost, size, host, source);
      Freed(before - o.Held());
      if (!room) return false;
      break;
    }
    Shed(*most);
  }
  held_ += o.Push(std::move(relay), host, source, now);
  return true;
}

inline bool RelayQueue::Next(ConnectionSerial target, Relay* out, RelayTime now) {
  auto found = targets_.find(target);
  if (found == targets_.end() || found->second.outbox.Empty()) return false;
  Freed(found->second.outbox.PopFront(out, now));
  return true;
}

inline void RelayQueue::Clear(ConnectionSerial target) {
  auto found = targets_.find(target);
  if (found == targets_.end()) return;
  Freed(found->second.outbox.Held());
  found->second.outbox = Outbox();
}

inline bool RelayQueue::Empty(ConnectionSerial target) const {
  auto found = targets_.find(target);
  return found == targets_.end() || found->second.outbox.Empty();
}

inline const RelayLine* RelayQueue::Line(ConnectionSerial target, MachineKey host,
                                         ConnectionSerial source) const {
  auto found = targets_.find(target);
  if (found == targets_.end()) return nullptr;
  const MachineRelays* machine = found->second.outbox.Find(host);
  return machine ? machine->Find(source) : nullptr;
}

inline RelayQueue::LineHold RelayQueue::HoldOf(ConnectionSerial target, MachineKey host,
                                               ConnectionSerial source, RelayTime now) const {
  const RelayLine* line = Line(target, host, source);
  if (!line || !line->Full()) return {};
  return {true, line->AtPace(now)};
}

inline void RelayQueue::SetAnswers(ConnectionSerial target, size_t bytes) {
  auto found = targets_.find(target);
  if (found == targets_.end()) return;
  Target& t = found->second;
  if (t.cut) bytes = 0;
  if (bytes < t.answers) {
    Freed(t.answers - bytes);
  } else {
    held_ += bytes - t.answers;
  }
  t.answers = bytes;
  Settle();
}

inline void RelayQueue::Settle() {
  while (held_ > total_) {
    Target* most = HeaviestTarget();
    if (!most) break;
    Shed(*most);
  }
}

inline bool RelayQueue::IsCut(ConnectionSerial target) const {
  auto found = targets_.find(target);
  return found != targets_.end() && found->second.cut;
}

inline std::vector<ConnectionSerial> RelayQueue::TakeCut() {
  std::vector<ConnectionSerial> cut;
  cut.swap(cut_);
  return cut;
}

inline size_t RelayQueue::Held(ConnectionSerial target) const {
  auto found = targets_.find(target);
  return found == targets_.end() ? 0 : HeldBy(found->second);
}

inline RelayQueue::Target* RelayQueue::HeaviestTarget() {
  Target* most = nullptr;
  for (auto& entry : targets_) {
    Target& t = entry.second;
    if (!t.cut && HeldBy(t) > 0 && (!most || HeldBy(t) > HeldBy(*most))) most = &t;
  }
  return most;
}

// A target over the total loses the newest relay of the line holding most in
// the machine holding most; one that holds only answers it does not read is
// cut, as at the layer's hard bound.
inline void RelayQueue::Shed(Target& t) {
  if (!t.outbox.Empty()) {
    Freed(t.outbox.DropNewest());
    return;
  }
  t.cut = true;
  Freed(t.answers);
  t.answers = 0;
  for (auto& entry : targets_) {
    if (&entry.second == &t) cut_.push_back(entry.first);
  }
}

inline bool HoldBack::Held(ConnectionSerial source, MachineKey host, const RelayQueue& relays,
                           RelayTime now) {
  auto found = sources_.find(source);
  if (found == sources_.end()) return false;
  Source& s = found->second;
  bool atPace = false;
  for (auto sent = s.sentTo.begin(); sent != s.sentTo.end();) {
    if (s.read - sent->second >= kHoldBackRelays) {
      sent = s.sentTo.erase(sent);  // no longer recent
      continue;
    }
    if (sent->first == kOwnPlayers) return false;
    RelayQueue::LineHold line = relays.HoldOf(sent->first, host, source, now);
    if (!line.full) return false;
    atPace = atPace || line.atPace;
    ++sent;
  }
  return atPace;
}
