// One connection's packet stream over a non-blocking descriptor, apart from
// the layer's handles and locks: the reassembly of incoming packets (a
// two-byte big-endian length, then the bytes) with its stall rule, and the
// output a peer has not taken yet with its deaf clock. The layer guards the
// reading half and the writing half with a lock each.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "net/HawkNL.h"

namespace netstream {

using Clock = std::chrono::steady_clock;

// Output waiting for a peer, in blocks that go as they are sent: a queue
// that drains gives its memory back.
class OutputQueue {
 public:
  size_t Size() const { return size_; }
  size_t Capacity() const { return blocks_.size() * kBlock; }
  void Append(const uint8_t* data, size_t n);
  // The first run of waiting bytes that lies in one block.
  const uint8_t* Front(size_t* n) const;
  // Drops n bytes from the front (n at most the front run).
  void Consume(size_t n);

 private:
  static constexpr size_t kBlock = 16 * 1024;
  std::deque<std::unique_ptr<uint8_t[]>> blocks_;
  size_t head_ = 0;  // first waiting byte, in the first block
  size_t size_ = 0;
};

// Incoming packets of one connection.
class PacketReader {
 public:
  // Receives more of the current packet without waiting. 1 when a whole
  // packet is buffered, 0 when more is needed, -1 when the connection has
  // ended (Ended() tells how). A packet begun and not finished within
  // stallMs, or a length no packet has, ends it and shuts fd down.
  int Pump(int fd, int stallMs);
  // Takes the whole packet buffered (Pump gave 1) into buffer: its length,
  // or -1 when it is longer than nbytes (it is dropped then).
  NLint Take(void* buffer, NLint nbytes);
  NLenum Ended() const { return ended_; }
  // For plain streams, which keep only how they ended.
  void End(NLenum error) { ended_ = error; }

 private:
  uint8_t head_[2] = {0, 0};
  int headGot_ = 0;
  int bodyLength_ = 0;
  int bodyGot_ = 0;
  uint8_t body_[NL_MAX_PACKET_LENGTH] = {};
  Clock::time_point packetStart_;  // first byte of the packet in progress
  NLenum ended_ = NL_NO_ERROR;     // error every later read reports
};

// Output of one connection that never waits to be written: what the peer
// has not taken waits here. The peer is to be cut (the calls return false)
// when it has taken no byte for deafMs while output waited, when more than
// maxQueued bytes would wait, or when the connection failed.
class PacketWriter {
 public:
  explicit PacketWriter(size_t maxQueued) : maxQueued_(maxQueued) {}
  size_t Waiting() const { return queue_.Size(); }
  size_t Held() const { return queue_.Capacity(); }
  // Sends what waits, without waiting.
  bool Flush(int fd, int deafMs);
  // Queues data behind what waits and sends what it can.
  bool Send(int fd, const uint8_t* data, size_t size, int deafMs);

 private:
  const size_t maxQueued_;
  OutputQueue queue_;
  // When the peer last took a byte, or output began to wait for it.
  Clock::time_point lastTaken_;
};

}  // namespace netstream
