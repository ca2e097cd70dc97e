// Scripted peers and servers for the network tests: plain loopback sockets
// that speak the layer's packet framing (two-byte big-endian length, then the
// bytes) by hand, so they can send what the layer itself never would. They
// live outside the layer, so its shut-down does not close them. Every wait is
// bounded; a wait that runs out fails the test instead of hanging it.
#pragma once
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace rawpeer {

// Bound of every wait of a scripted peer: generous, only reached on a fault
// (or on a machine stalled by other loads, which must not fail a test).
constexpr int kWaitMs = 30000;

inline uint16_t PortOf(int fd) {
  sockaddr_in a{};
  socklen_t size = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  return ntohs(a.sin_port);
}

// A listening socket on 127.0.0.1 at an ephemeral port.
inline int Listen(uint16_t* port) {
  *port = 0;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 256) != 0) {
    close(fd);
    return -1;
  }
  *port = PortOf(fd);
  return fd;
}

inline bool WaitReadable(int fd, int ms = kWaitMs) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) > 0;
}

// Accepts one connection, waiting at most kWaitMs; -1 when none came.
inline int Accept(int listener) {
  if (!WaitReadable(listener)) return -1;
  return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

// A connection to 127.0.0.1:port; with a receive window in bytes (a small
// one fills with little), else the system's; from a loopback address of its
// own (another machine, as the host sees it), else the system's choice.
inline int Connect(uint16_t port, int receiveWindow = 0, const char* from = nullptr) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (receiveWindow > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveWindow, sizeof receiveWindow);
  if (from) {
    sockaddr_in own{};
    own.sin_family = AF_INET;
    if (inet_pton(AF_INET, from, &own.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0) {
      close(fd);
      return -1;
    }
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A connection with a small receive window, so that little fills it.
inline int ConnectSmallWindow(uint16_t port) { return Connect(port, 4096); }

inline bool SendBytes(int fd, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Waits until this side's system holds nothing it sent that the far end has
// not acknowledged: every byte written is then in the far end's receive
// queue. false after kWaitMs.
inline bool Delivered(int fd) {
  for (int i = 0; i < kWaitMs; ++i) {
    int unacknowledged = 0;
    if (ioctl(fd, SIOCOUTQ, &unacknowledged) != 0) return false;
    if (unacknowledged == 0) return true;
    usleep(1000);
  }
  return false;
}

inline bool SendFrame(int fd, const std::vector<uint8_t>& packet) {
  std::vector<uint8_t> frame{static_cast<uint8_t>(packet.size() >> 8), static_cast<uint8_t>(packet.size())};
  frame.insert(frame.end(), packet.begin(), packet.end());
  return SendBytes(fd, frame.data(), frame.size());
}

// Reads exactly size bytes; false on end, error or kWaitMs of silence.
inline bool ReadExact(int fd, uint8_t* out, size_t size) {
  while (size > 0) {
    if (!WaitReadable(fd)) return false;
    ssize_t n = recv(fd, out, size, 0);
    if (n <= 0) return false;
    out += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// One framed packet; empty on end, error or silence.
inline std::vector<uint8_t> ReadFrame(int fd) {
  uint8_t head[2];
  if (!ReadExact(fd, head, 2)) return {};
  std::vector<uint8_t> packet(static_cast<size_t>((head[0] << 8) | head[1]));
  if (!ReadExact(fd, packet.data(), packet.size())) return {};
  return packet;
}

// True when the peer has closed: reading gives the end of the stream.
inline bool SeesEnd(int fd) {
  uint8_t bytes[4096];
  for (;;) {
    if (!WaitReadable(fd)) return false;
    ssize_t n = recv(fd, bytes, sizeof bytes, 0);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return true;
    if (n < 0) continue;
  }
}

inline void PutInt(std::vector<uint8_t>& b, size_t at, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(u >> (8 * i));
}

inline int32_t GetInt(const std::vector<uint8_t>& b, size_t at) {
  if (b.size() < at + 4) return INT32_MIN;
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(b[at + static_cast<size_t>(i)]) << (8 * i);
  return static_cast<int32_t>(u);
}

// One record as read: its fields decoded from the bytes (INT32_MIN for an
// int field the record is too short to hold).
struct Message {
  std::vector<uint8_t> raw;
  uint8_t Type() const { return raw.size() > 4 ? raw[4] : 0; }
  int32_t Length() const { return GetInt(raw, 5); }
  int32_t To() const { return GetInt(raw, 9); }
  int32_t From() const { return GetInt(raw, 13); }
  int32_t Value() const { return GetInt(raw, 17); }
  std::string Text() const {
    if (raw.size() < 20) return "";
    return std::string(raw.begin() + 17, raw.end() - 3);
  }
};

// The whole packets of a framed stream, in order (a cut-off last one left out).
inline std::vector<std::vector<uint8_t>> Frames(const std::vector<uint8_t>& stream) {
  std::vector<std::vector<uint8_t>> packets;
  for (size_t at = 0; at + 2 <= stream.size();) {
    size_t length = static_cast<size_t>(stream[at] << 8 | stream[at + 1]);
    if (at + 2 + length > stream.size()) break;
    packets.emplace_back(stream.begin() + static_cast<long>(at) + 2,
                         stream.begin() + static_cast<long>(at + 2 + length));
    at += 2 + length;
  }
  return packets;
}

// A message on the wire: header, payload, zero padding; payloadLength + 20
// bytes unless length or size say otherwise (for hostile messages).
inline std::vector<uint8_t> Wire(uint8_t type, int32_t to, int32_t from,
                                 const std::vector<uint8_t>& payload = {}, int32_t length = INT32_MIN,
                                 size_t size = 0) {
  if (length == INT32_MIN) length = static_cast<int32_t>(payload.size());
  if (size == 0) size = static_cast<size_t>(length) + 20;
  std::vector<uint8_t> b(std::max(size, payload.size() + 17), 0);
  b[0] = 'K', b[1] = 'V', b[2] = 'X', b[3] = 'N', b[4] = type;
  PutInt(b, 5, length);
  PutInt(b, 9, to);
  PutInt(b, 13, from);
  std::copy(payload.begin(), payload.end(), b.begin() + 17);
  b.resize(size);
  return b;
}

}  // namespace rawpeer
