#include "net/PacketStream.h"

#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>
#include <sys/socket.h>
#if defined(__linux__)
#include <linux/sockios.h>
#endif

namespace netstream {

size_t SystemUnsent(int fd) {
#if defined(SIOCOUTQNSD)
  int unsent = 0;
  if (ioctl(fd, SIOCOUTQNSD, &unsent) == 0 && unsent > 0) return static_cast<size_t>(unsent);
#else
  (void)fd;
#endif
  return 0;
}

void OutputQueue::Append(const uint8_t* data, size_t n) {
  while (n > 0) {
    size_t end = head_ + size_;
    if (end / kBlock == blocks_.size()) blocks_.emplace_back(new uint8_t[kBlock]);
    size_t room = kBlock - end % kBlock;
    size_t part = n < room ? n : room;
    memcpy(blocks_[end / kBlock].get() + end % kBlock, data, part);
    data += part;
    n -= part;
    size_ += part;
  }
}

const uint8_t* OutputQueue::Front(size_t* n) const {
  size_t run = kBlock - head_;
  *n = size_ < run ? size_ : run;
  return size_ > 0 ? blocks_.front().get() + head_ : nullptr;
}

void OutputQueue::Consume(size_t n) {
  head_ += n;
  size_ -= n;
  if (size_ == 0) {
    blocks_.clear();
    head_ = 0;
  } else if (head_ == kBlock) {
    blocks_.pop_front();
    head_ = 0;
  }
}

int PacketReader::Pump(int fd, int stallMs) {
  if (ended_ != End::kNone) return -1;
  for (;;) {
    if (headGot_ == 2 && bodyGot_ == bodyLength_) return 1;
    ssize_t r;
    if (headGot_ < 2) {
      r = recv(fd, head_ + headGot_, static_cast<size_t>(2 - headGot_), 0);
    } else {
      r = recv(fd, body_ + bodyGot_, static_cast<size_t>(bodyLength_ - bodyGot_), 0);
    }
    if (r < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // A packet begun and not finished in time holds its connection for
        // nothing: the peer is cut.
        if (headGot_ > 0 && Clock::now() - packetStart_ > std::chrono::milliseconds(stallMs)) {
          ended_ = End::kBroken;
          shutdown(fd, SHUT_RDWR);
          return -1;
        }
        return 0;
      }
      ended_ = End::kBroken;
      return -1;
    }
    if (r == 0) {
      // An orderly end between packets is the peer closing; inside one it is
      // a broken connection.
      ended_ = (headGot_ == 0) ? End::kClosed : End::kBroken;
      return -1;
    }
    if (headGot_ < 2) {
      if (headGot_ == 0) packetStart_ = Clock::now();
      headGot_ += static_cast<int>(r);
      if (headGot_ == 2) {
        bodyLength_ = (head_[0] << 8) | head_[1];
        bodyGot_ = 0;
        if (bodyLength_ == 0 || bodyLength_ > kMaxPacket) {
          // A framing error: nothing after it can be trusted.
          ended_ = End::kBroken;
          shutdown(fd, SHUT_RDWR);
          return -1;
        }
      }
    } else {
      bodyGot_ += static_cast<int>(r);
    }
  }
}

int32_t PacketReader::Take(void* buffer, int32_t nbytes) {
  int32_t length = bodyLength_;
  headGot_ = 0;
  bodyGot_ = 0;
  bodyLength_ = 0;
  if (length > nbytes) return -1;
  memcpy(buffer, body_, static_cast<size_t>(length));
  return length;
}

bool PacketWriter::Flush(int fd, int deafMs) {
  while (queue_.Size() > 0) {
    size_t run;
    const uint8_t* front = queue_.Front(&run);
    ssize_t n = send(fd, front, run, MSG_NOSIGNAL);
    if (n > 0) {
      queue_.Consume(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return false;
  }
  // What the system holds unsent counts too: a peer that reads nothing is
  // cut even when the caller keeps this queue empty.
  size_t unsent = Unsent(fd);
  Clock::time_point now = Clock::now();
  if (unsent < lastUnsent_) lastTaken_ = now;
  lastUnsent_ = unsent;
  if (unsent == 0) return true;
  // Only a peer that has stopped reading is cut for its backlog: one that
  // reads, however slowly, keeps its connection.
  return now - lastTaken_ < std::chrono::milliseconds(deafMs);
}

bool PacketWriter::Send(int fd, const uint8_t* data, size_t size, int deafMs) {
  if (!Flush(fd, deafMs)) return false;
  if (queue_.Size() + size > maxQueued_) return false;
  if (lastUnsent_ == 0) lastTaken_ = Clock::now();  // output begins to wait
  queue_.Append(data, size);
  lastUnsent_ += size;
  return Flush(fd, deafMs);
}

}  // namespace netstream
