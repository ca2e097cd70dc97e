/*
 * Holds relayed messages for each target connection and tracks the host-wide total of what those
 * messages and each target's layer-held answers cost. Relay and RelayLine book each message's cost
 * when it is pushed or dropped. RelayQueue passes every change in an outbox's held cost on to
 * held_, either through Freed or by adding what Push returns, so held_ stays the sum over all
 * targets. Hold first fits a newcomer within the target's backlog, then within the total by
 * shedding from the heaviest target. SetAnswers and Settle shed the same way, and targets cut
 * along the way wait in cut_ until TakeCut.
 */
#include "net/RelayQueue.h"

void Relay::WriteInto(std::vector<uint8_t>& out) const {
  out.assign(wire->begin(), wire->end());
  uint32_t u = static_cast<uint32_t>(to);
  // Writes `to` little-endian into bytes 9 to 12 of the copy only, so the shared wire bytes stay
  // the same for every target; the wire must hold at least 13 bytes.
  for (int i = 0; i < 4; ++i) out[9 + static_cast<size_t>(i)] = static_cast<uint8_t>(u >> (8 * i));
}

size_t RelayLine::Push(Relay relay) {
  // The first relay of an empty line also pays kLineBookkeeping, so a 100-byte relay there costs
  // 100 + 64 + 1024 = 1188.
  size_t cost = CostIfAdded(relay.Size());
  bytes_ += relay.Size();
  held_ += cost;
  relays_.push_back(std::move(relay));
  return cost;
}

size_t RelayLine::Drop(bool oldest, Relay* out) {
  Relay& end = oldest ? relays_.front() : relays_.back();
  size_t cost = CostOf(end.Size());
  bytes_ -= end.Size();
  if (out) *out = std::move(end);
  if (oldest) {
    relays_.pop_front();
  } else {
    relays_.pop_back();
  }
  // Emptying the line gives back the bookkeeping its first Push charged, so an empty line holds 0.
  if (relays_.empty()) cost += kLineBookkeeping;
  held_ -= cost;
  return cost;
}

size_t RelayLine::PopFront(Relay* out) { return Drop(true, out); }

size_t RelayLine::DropNewest() { return Empty() ? 0 : Drop(false, nullptr); }

size_t RelayQueue::RemoveTarget(ConnectionSerial target) {
  auto found = targets_.find(target);
  if (found == targets_.end()) return 0;
  // Includes the target's answers, so the total drops by everything this target was charged.
  size_t held = HeldBy(found->second);
  Freed(held);
  targets_.erase(found);
  return held;
}

bool RelayQueue::Hold(ConnectionSerial target, Relay relay, MachineKey host, ConnectionSerial source) {
  auto found = targets_.find(target);
  if (found == targets_.end() || found->second.cut) return false;
  Target& t = found->second;
  Outbox& o = t.outbox;
  size_t size = relay.Size();
  size_t cost = o.CostIfAdded(size, host, source);
  size_t before = o.Held();
  bool room = o.Admit(backlog_, cost, size, host, source);
  // Admit may have dropped this target's own relays, and the total must lose what they held.
  Freed(before - o.Held());
  if (!room) return false;
  while (held_ + cost > total_) {
    Target* most = HeaviestTarget();
    // Ties go against the newcomer's target: when it holds as much as the heaviest, it sheds from
    // itself, not another.
    if (!most || most == &t || HeldBy(t) + cost >= HeldBy(*most)) {
      // This target holds most: it loses as it would at its own bound.
      size_t over = held_ + cost - total_;
      if (over > o.Held()) return false;
      before = o.Held();
      // Lowers this outbox's own limit by the overshoot: with total 1000, held 950 and cost 100,
      // over is 50, so the outbox must free 50 of its own before the push.
      room = o.Admit(o.Held() + cost - over, cost, size, host, source);
      Freed(before - o.Held());
      if (!room) return false;
      break;
    }
    Shed(*most);
  }
  // Push returns the cost it actually added, which includes a new line's bookkeeping.
  held_ += o.Push(std::move(relay), host, source);
  return true;
}

bool RelayQueue::Next(ConnectionSerial target, Relay* out) {
  auto found = targets_.find(target);
  if (found == targets_.end() || found->second.outbox.Empty()) return false;
  Freed(found->second.outbox.PopFront(out));
  return true;
}

void RelayQueue::Clear(ConnectionSerial target) {
  auto found = targets_.find(target);
  if (found == targets_.end()) return;
  Freed(found->second.outbox.Held());
  // Only the outbox is reset; the target's answers stay counted in held_.
  found->second.outbox = Outbox();
}

bool RelayQueue::Empty(ConnectionSerial target) const {
  auto found = targets_.find(target);
  return found == targets_.end() || found->second.outbox.Empty();
}

size_t RelayQueue::LineBytes(ConnectionSerial target, MachineKey host, ConnectionSerial source) const {
  auto found = targets_.find(target);
  if (found == targets_.end()) return 0;
  const MachineRelays* machine = found->second.outbox.Find(host);
  const RelayLine* line = machine ? machine->Find(source) : nullptr;
  return line ? line->Bytes() : 0;
}

void RelayQueue::SetAnswers(ConnectionSerial target, size_t bytes) {
  auto found = targets_.find(target);
  if (found == targets_.end()) return;
  Target& t = found->second;
  // A cut target is charged no answers, so it never weighs in the total again.
  if (t.cut) bytes = 0;
  if (bytes < t.answers) {
    Freed(t.answers - bytes);
  } else {
    held_ += bytes - t.answers;
  }
  t.answers = bytes;
  Settle();
}

void RelayQueue::Settle() {
  // Stops when no uncut target holds anything, even while still over the total.
  while (held_ > total_) {
    Target* most = HeaviestTarget();
    if (!most) break;
    Shed(*most);
  }
}

bool RelayQueue::IsCut(ConnectionSerial target) const {
  auto found = targets_.find(target);
  return found != targets_.end() && found->second.cut;
}

std::vector<ConnectionSerial> RelayQueue::TakeCut() {
  std::vector<ConnectionSerial> cut;
  // Swapping leaves cut_ empty, so each cut target is reported once.
  cut.swap(cut_);
  return cut;
}

size_t RelayQueue::Held(ConnectionSerial target) const {
  auto found = targets_.find(target);
  return found == targets_.end() ? 0 : HeldBy(found->second);
}

RelayQueue::Target* RelayQueue::HeaviestTarget() {
  Target* most = nullptr;
  for (auto& entry : targets_) {
    Target& t = entry.second;
    // Strict > keeps the first in key order on ties, which is the older connection.
    if (!t.cut && HeldBy(t) > 0 && (!most || HeldBy(t) > HeldBy(*most))) most = &t;
  }
  return most;
}

// A target over the total loses the newest relay of the line holding most in
// the machine holding most; one that holds only answers it does not read is
// cut, as at the layer's hard bound.
void RelayQueue::Shed(Target& t) {
  if (!t.outbox.Empty()) {
    Freed(t.outbox.DropNewest());
    return;
  }
  t.cut = true;
  Freed(t.answers);
  t.answers = 0;
  for (auto& entry : targets_) {
    // Target stores no key, so its serial is found by matching addresses in the map.
    if (&entry.second == &t) cut_.push_back(entry.first);
  }
}
