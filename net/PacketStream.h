// One connection's packet stream over a non-blocking descriptor, apart from
// the layer's handles and locks: the reassembly of incoming packets (a
// two-byte big-endian length, then the bytes) with its stall rule, and the
// output a peer has not taken yet with its deaf clock. The layer guards the
// reading half and the writing half with a lock each. It knows nothing of the
// layer's handles or error numbers: the layer maps how a stream ended.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

namespace netstream {

using Clock = std::chrono::steady_clock;

// The longest packet (the layer's NL_MAX_PACKET_LENGTH).
constexpr int kMaxPacket = 1044;

// How a stream ended: not yet, by the peer closing between packets, or
// broken (a reset, a framing error, a packet that stalled).
enum class End { kNone, kClosed, kBroken };

// Bytes the system holds for fd that it has not sent yet (0 where it cannot
// tell).
size_t SystemUnsent(int fd);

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
  int32_t Take(void* buffer, int32_t nbytes);
  End Ended() const { return ended_; }
  // For plain streams, which keep only how they ended.
  void SetEnded(End how) { ended_ = how; }

 private:
  uint8_t head_[2] = {0, 0};
  int headGot_ = 0;
  int bodyLength_ = 0;
  int bodyGot_ = 0;
  uint8_t body_[kMaxPacket] = {};
  Clock::time_point packetStart_;  // first byte of the packet in progress
  End ended_ = End::kNone;         // what every later read reports
};

// Output of one connection that never waits to be written: what the system
// has no room for waits here. The peer is to be cut (the calls return false)
// when it has taken no byte for deafMs while output waited unsent, here or
// in the system's buffer; when more than maxQueued bytes would wait here; or
// when the connection failed.
class PacketWriter {
 public:
  explicit PacketWriter(size_t maxQueued) : maxQueued_(maxQueued) {}
  // Bytes waiting here, and the memory they hold.
  size_t Waiting() const { return queue_.Size(); }
  size_t Held() const { return queue_.Capacity(); }
  // Bytes not yet sent to the peer: waiting here or in the system's buffer.
  size_t Unsent(int fd) const { return queue_.Size() + SystemUnsent(fd); }
  // Sends what waits, without waiting.
  bool Flush(int fd, int deafMs);
  // Queues data behind what waits and sends what it can.
  bool Send(int fd, const uint8_t* data, size_t size, int deafMs);

 private:
  const size_t maxQueued_;
  OutputQueue queue_;
  // When the peer last took a byte, or output began to wait for it, and what
  // was unsent then.
  Clock::time_point lastTaken_;
  size_t lastUnsent_ = 0;
};

}  // namespace netstream
