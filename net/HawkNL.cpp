// The network layer over POSIX sockets and pthreads. Descriptors are always
// non-blocking; "blocking" sockets wait with poll() and a time limit, so no
// call can hang for ever and a close from another thread wakes every waiter.
#include "net/HawkNL.h"

#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <map>
#include <memory>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "net/PacketStream.h"
#include "platform/Settings.h"

namespace {

thread_local NLenum lastError = NL_NO_ERROR;

static_assert(netstream::kMaxPacket == NL_MAX_PACKET_LENGTH, "the stream frames the layer's packets");

// The error a read reports for how its stream ended.
NLenum ErrorOf(netstream::End how) {
  switch (how) {
    case netstream::End::kNone:
      return NL_NO_ERROR;
    case netstream::End::kClosed:
      return NL_MESSAGE_END;
    case netstream::End::kBroken:
      break;
  }
  return NL_SOCK_DISCONNECT;
}

struct Socket {
  explicit Socket(int descriptor, NLenum kind, bool blockingIo)
      : fd(descriptor), type(kind), blocking(blockingIo) {}
  ~Socket() { close(fd); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  const int fd;
  const NLenum type;
  const bool blocking;
  // Accepted connections never wait to write: what the peer has not taken
  // yet waits in out. A peer that takes nothing for the deaf time while
  // output waits, or lets more than the hard bound pile up, is cut.
  bool queued = false;
  bool listening = false;
  std::mutex readLock;   // framing state below
  std::mutex writeLock;  // one whole packet or stream write at a time
  // Set once the connection is gone: by nlClose/nlShutdown, or by a framing
  // error or a write that timed out. Read under readLock or writeLock only
  // where noted; the flags themselves are only ever set.
  bool closed = false;  // guarded by the table lock
  bool broken = false;  // guarded by writeLock
  // Packet reassembly (type 17) and how the connection ended, guarded by
  // readLock.
  netstream::PacketReader in;
  // Bytes written but not yet sent (queued sockets), guarded by writeLock.
  netstream::PacketWriter out{NL_MAX_QUEUED_BYTES};
};

using SocketRef = std::shared_ptr<Socket>;

struct Layer {
  std::mutex lock;
  bool initialised = false;
  bool blockingIo = false;
  uint32_t bindHost = INADDR_ANY;
  int readTimeoutMs = NL_DEFAULT_READ_TIMEOUT_MS;
  int stallMs = NL_DEFAULT_STALL_MS;
  int deafMs = NL_DEFAULT_DEAF_MS;
  // Never reset, and a number comes round again only after every other
  // positive one: a stale handle is refused for as long as can matter.
  NLsocket nextHandle = 1;
  std::map<NLsocket, SocketRef> sockets;
  NLint nextGroup = 1;
  std::map<NLint, std::vector<NLsocket>> groups;
  std::vector<NLaddress> localAddresses;
};

Layer& L() {
  static Layer* layer = new Layer;  // outlives every exit-time caller
  return *layer;
}

template <typename T>
T Fail(NLenum code, T result) {
  lastError = code;
  return result;
}

template <typename T>
T Ok(T result) {
  lastError = NL_NO_ERROR;
  return result;
}

SocketRef Find(NLsocket handle) {
  Layer& l = L();
  std::lock_guard<std::mutex> guard(l.lock);
  auto it = l.sockets.find(handle);
  if (it == l.sockets.end()) return nullptr;
  return it->second;
}

bool IsClosed(Socket& s) {
  std::lock_guard<std::mutex> guard(L().lock);
  return s.closed;
}

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Waits for events on fd until the deadline; 1 ready, 0 timed out.
int WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int r = poll(&p, 1, RemainingMs(deadline));
    if (r > 0) return 1;
    if (r == 0) return 0;
    if (errno != EINTR) return 1;  // let the next call report the error
  }
}

int StallMs() {
  std::lock_guard<std::mutex> guard(L().lock);
  return L().stallMs;
}

int DeafMs() {
  std::lock_guard<std::mutex> guard(L().lock);
  return L().deafMs;
}

NLint ReadPacket(Socket& s, NLvoid* buffer, NLint nbytes, int timeoutMs) {
  std::lock_guard<std::mutex> guard(s.readLock);
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int state = s.in.Pump(s.fd, StallMs());
    if (IsClosed(s)) return Fail(NL_INVALID_SOCKET, NL_INVALID);
    if (state < 0) return Fail(ErrorOf(s.in.Ended()), NL_INVALID);
    if (state == 1) break;
    if (!s.blocking) return Ok(0);
    if (!WaitFor(s.fd, POLLIN, deadline)) return Fail(NL_TIMED_OUT, NL_INVALID);
  }
  NLint length = s.in.Take(buffer, nbytes);
  if (length < 0) return Fail(NL_BUFFER_SIZE, NL_INVALID);  // packet dropped
  return Ok(length);
}

NLint ReadStream(Socket& s, NLvoid* buffer, NLint nbytes, int timeoutMs) {
  std::lock_guard<std::mutex> guard(s.readLock);
  if (s.in.Ended() != netstream::End::kNone) return Fail(ErrorOf(s.in.Ended()), NL_INVALID);
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    ssize_t r = recv(s.fd, buffer, static_cast<size_t>(nbytes), 0);
    if (IsClosed(s)) return Fail(NL_INVALID_SOCKET, NL_INVALID);
    if (r > 0) return Ok(static_cast<NLint>(r));
    if (r == 0) {
      s.in.SetEnded(netstream::End::kClosed);
      return Fail(NL_MESSAGE_END, NL_INVALID);
    }
    if (errno == EINTR) return Ok(0);
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      s.in.SetEnded(netstream::End::kBroken);
      return Fail(NL_SOCK_DISCONNECT, NL_INVALID);
    }
    if (!s.blocking) return Ok(0);
    if (!WaitFor(s.fd, POLLIN, deadline)) return Fail(NL_TIMED_OUT, NL_INVALID);
  }
}

// How often a write waiting for room looks whether its peer took anything.
constexpr int kWriteLookMs = 10;

// Marks a connection broken and wakes its reader, who then drops it.
// Caller holds s.writeLock.
bool Cut(Socket& s) {
  s.broken = true;
  shutdown(s.fd, SHUT_RDWR);
  return false;
}

// Sends every byte or fails. Waits for buffer space while the peer takes
// what waits for it: a host that holds this sender back reads it again at
// its reader's pace, and the write goes on. A peer that has taken nothing
// for NL_WRITE_WAIT_MS, or a write that has waited NL_WRITE_LIMIT_MS in all,
// marks the connection broken and shuts it down. Caller holds s.writeLock.
bool SendAll(Socket& s, const uint8_t* data, size_t size) {
  const Clock::time_point start = Clock::now();
  Clock::time_point lastTaken = start;
  size_t lastUnsent = netstream::SystemUnsent(s.fd);
  while (size > 0) {
    ssize_t n = send(s.fd, data, size, MSG_NOSIGNAL);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
      lastTaken = Clock::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      Clock::time_point now = Clock::now();
      size_t unsent = netstream::SystemUnsent(s.fd);
      if (unsent < lastUnsent) lastTaken = now;
      lastUnsent = unsent;
      Clock::time_point deadline = std::min(lastTaken + std::chrono::milliseconds(NL_WRITE_WAIT_MS),
                                            start + std::chrono::milliseconds(NL_WRITE_LIMIT_MS));
      if (now >= deadline) return Cut(s);
      // Room is reported only once much is free: look again now and then,
      // so a peer that takes slowly is seen taking.
      WaitFor(s.fd, POLLOUT, std::min(deadline, now + std::chrono::milliseconds(kWriteLookMs)));
      continue;
    }
    return Cut(s);
  }
  return true;
}

// Queues a packet behind what waits for an accepted connection; past the
// hard bound, or when its peer takes nothing for the deaf time while output
// waits, the peer is cut. The callers keep what others send it well below
// the bound, so only a peer that ignores its own answers gets there. Caller
// holds s.writeLock.
bool SendQueued(Socket& s, const uint8_t* data, size_t size) {
  return s.out.Send(s.fd, data, size, DeafMs()) || Cut(s);
}

bool HasQueued(Socket& s) {
  std::lock_guard<std::mutex> guard(s.writeLock);
  if (!s.queued || s.broken) return false;
  if (!s.out.Flush(s.fd, DeafMs())) return Cut(s);
  return s.out.Waiting() > 0;
}

void SetNoDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

NLsocket Register(const SocketRef& s) {
  Layer& l = L();
  std::lock_guard<std::mutex> guard(l.lock);
  if (!l.initialised) return NL_INVALID;
  // Past the largest number it starts again at 1, passing over the numbers
  // that are still open: no live number is ever handed out twice.
  for (;;) {
    NLsocket handle = l.nextHandle;
    l.nextHandle = handle == INT32_MAX ? 1 : handle + 1;
    if (handle > 0 && l.sockets.emplace(handle, s).second) return handle;
  }
}

}  // namespace

// --- set-up ---------------------------------------------------------------

NLboolean nlInit(void) {
  Layer& l = L();
  std::lock_guard<std::mutex> guard(l.lock);
  l.initialised = true;
  l.blockingIo = false;
  // The host's sockets listen on every interface unless this names one.
  l.bindHost = INADDR_ANY;
  uint32_t bind;
  if (const char* text = platform::SettingText(platform::Setting::kNetBind);
      text && platform::ReadBindAddress(text, &bind))
    l.bindHost = bind;
  return Ok(NL_TRUE);
}

void nlShutdown(void) {
  Layer& l = L();
  std::map<NLsocket, SocketRef> sockets;
  {
    std::lock_guard<std::mutex> guard(l.lock);
    sockets.swap(l.sockets);
    l.groups.clear();
    l.initialised = false;
    l.blockingIo = false;
    for (auto& entry : sockets) entry.second->closed = true;
  }
  // Wakes any thread waiting on one of them; each descriptor is released
  // when its last user returns.
  for (auto& entry : sockets) shutdown(entry.second->fd, SHUT_RDWR);
  lastError = NL_NO_ERROR;
}

NLboolean nlSelectNetwork(NLenum network) {
  if (network != NL_IP) return Fail(NL_INVALID_ENUM, NL_FALSE);
  return Ok(NL_TRUE);
}

NLboolean nlEnable(NLenum option) {
  Layer& l = L();
  if (option == NL_BLOCKING_IO) {
    std::lock_guard<std::mutex> guard(l.lock);
    l.blockingIo = true;
    return Ok(NL_TRUE);
  }
  if (option == NL_SOCKET_STATS) return Ok(NL_TRUE);  // nothing reads them
  return Fail(NL_INVALID_ENUM, NL_FALSE);
}

NLenum nlGetError(void) { return lastError; }

void nlSetReadTimeout(NLint milliseconds) {
  std::lock_guard<std::mutex> guard(L().lock);
  L().readTimeoutMs = milliseconds > 0 ? milliseconds : NL_DEFAULT_READ_TIMEOUT_MS;
}

void nlSetStallTimeout(NLint milliseconds) {
  std::lock_guard<std::mutex> guard(L().lock);
  L().stallMs = milliseconds > 0 ? milliseconds : NL_DEFAULT_STALL_MS;
}

NLint nlGetStallTimeout(void) { return StallMs(); }

void nlSetDeafTimeout(NLint milliseconds) {
  std::lock_guard<std::mutex> guard(L().lock);
  L().deafMs = milliseconds > 0 ? milliseconds : NL_DEFAULT_DEAF_MS;
}

void nlSetNextHandle(NLsocket handle) {
  std::lock_guard<std::mutex> guard(L().lock);
  L().nextHandle = handle > 0 ? handle : 1;
}

// --- sockets --------------------------------------------------------------

NLsocket nlOpen(NLushort port, NLenum type) {
  Layer& l = L();
  bool blocking;
  uint32_t bindHost;
  {
    std::lock_guard<std::mutex> guard(l.lock);
    if (!l.initialised) return Fail(NL_NO_NETWORK, NL_INVALID);
    blocking = l.blockingIo;
    bindHost = l.bindHost;
  }
  if (type != NL_TCP && type != NL_RELIABLE_PACKETS) return Fail(NL_INVALID_ENUM, NL_INVALID);
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(NL_SYSTEM_ERROR, NL_INVALID);
  if (port != 0) {
    // A new host can take the port again right after the last one closed.
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  }
  if (type == NL_RELIABLE_PACKETS) {
    SetNoDelay(fd);
    // A fixed receive buffer: the system would grow it to megabytes under a
    // flood, and every message behind those would come seconds late.
    int receiveBuffer = NL_PACKET_RECEIVE_BUFFER;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    // And a fixed send buffer: held back by its host, a sender's next
    // message would wait behind all the system let it write meanwhile.
    int sendBuffer = NL_PACKET_SEND_BUFFER;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(bindHost);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return Fail(NL_SYSTEM_ERROR, NL_INVALID);
  }
  NLsocket handle = Register(std::make_shared<Socket>(fd, type, blocking));
  if (handle == NL_INVALID) return Fail(NL_NO_NETWORK, NL_INVALID);
  return Ok(handle);
}

NLboolean nlListen(NLsocket socket) {
  SocketRef s = Find(socket);
  if (!s) return Fail(NL_INVALID_SOCKET, NL_FALSE);
  if (listen(s->fd, 128) != 0) return Fail(NL_SYSTEM_ERROR, NL_FALSE);
  std::lock_guard<std::mutex> guard(s->readLock);
  s->listening = true;
  return Ok(NL_TRUE);
}

NLsocket nlAcceptConnection(NLsocket socket) {
  SocketRef s = Find(socket);
  if (!s) return Fail(NL_NOT_LISTEN, NL_INVALID);
  {
    std::lock_guard<std::mutex> guard(s->readLock);
    if (!s->listening) return Fail(NL_NOT_LISTEN, NL_INVALID);
  }
  int fd = accept4(s->fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) {
    if (errno == EBADF || errno == EINVAL || errno == ENOTSOCK) {
      return Fail(IsClosed(*s) ? NL_NOT_LISTEN : NL_SYSTEM_ERROR, NL_INVALID);
    }
    // Nothing pending, or trouble with one connection (out of descriptors,
    // an aborted handshake): the listener itself is fine.
    return Fail(NL_NO_PENDING, NL_INVALID);
  }
  SetNoDelay(fd);
  // A fixed send buffer: with the layer's own queue it bounds what a peer
  // that does not read can hold (the system would grow it to megabytes).
  int sendBuffer = NL_ACCEPTED_SEND_BUFFER;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
  SocketRef accepted = std::make_shared<Socket>(fd, NL_RELIABLE_PACKETS, false);
  accepted->queued = true;
  NLsocket handle = Register(accepted);
  if (handle == NL_INVALID) {
    close(fd);
    return Fail(NL_NOT_LISTEN, NL_INVALID);
  }
  return Ok(handle);
}

NLboolean nlConnect(NLsocket socket, const NLaddress* address) {
  if (!address || !address->valid) return Fail(NL_BAD_ADDR, NL_FALSE);
  SocketRef s = Find(socket);
  if (!s) return Fail(NL_INVALID_SOCKET, NL_FALSE);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(address->port);
  a.sin_addr.s_addr = htonl(address->host);
  if (connect(s->fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    if (errno != EINPROGRESS && errno != EINTR) {
      return Fail(errno == ECONNREFUSED ? NL_CON_REFUSED : NL_SYSTEM_ERROR, NL_FALSE);
    }
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(NL_CONNECT_WAIT_MS);
    if (!WaitFor(s->fd, POLLOUT, deadline)) return Fail(NL_TIMED_OUT, NL_FALSE);
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(s->fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
      return Fail(error == ECONNREFUSED ? NL_CON_REFUSED : NL_SYSTEM_ERROR, NL_FALSE);
    }
  }
  if (IsClosed(*s)) return Fail(NL_INVALID_SOCKET, NL_FALSE);
  return Ok(NL_TRUE);
}

NLint nlRead(NLsocket socket, NLvoid* buffer, NLint nbytes) {
  if (!buffer || nbytes <= 0) return Fail(NL_BUFFER_SIZE, NL_INVALID);
  SocketRef s = Find(socket);
  if (!s) return Fail(NL_INVALID_SOCKET, NL_INVALID);
  int timeoutMs;
  {
    std::lock_guard<std::mutex> guard(L().lock);
    timeoutMs = L().readTimeoutMs;
  }
  if (s->type == NL_RELIABLE_PACKETS) return ReadPacket(*s, buffer, nbytes, timeoutMs);
  return ReadStream(*s, buffer, nbytes, timeoutMs);
}

NLint nlWrite(NLsocket socket, const NLvoid* buffer, NLint nbytes) {
  SocketRef s = Find(socket);
  if (!s) return Fail(NL_INVALID_SOCKET, NL_INVALID);
  if (!buffer || nbytes <= 0) return Fail(NL_PACKET_SIZE, NL_INVALID);
  std::lock_guard<std::mutex> guard(s->writeLock);
  if (s->broken) return Fail(NL_SOCK_DISCONNECT, NL_INVALID);
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  if (s->type == NL_RELIABLE_PACKETS) {
    if (nbytes > NL_MAX_PACKET_LENGTH) return Fail(NL_PACKET_SIZE, NL_INVALID);
    uint8_t frame[2 + NL_MAX_PACKET_LENGTH];
    frame[0] = static_cast<uint8_t>(nbytes >> 8);
    frame[1] = static_cast<uint8_t>(nbytes);
    memcpy(frame + 2, bytes, static_cast<size_t>(nbytes));
    bool sent = s->queued ? SendQueued(*s, frame, static_cast<size_t>(nbytes) + 2)
                          : SendAll(*s, frame, static_cast<size_t>(nbytes) + 2);
    if (!sent) return Fail(NL_SOCK_DISCONNECT, NL_INVALID);
  } else if (!SendAll(*s, bytes, static_cast<size_t>(nbytes))) {
    return Fail(NL_SOCK_DISCONNECT, NL_INVALID);
  }
  if (IsClosed(*s)) return Fail(NL_INVALID_SOCKET, NL_INVALID);
  return Ok(nbytes);
}

NLint nlGetQueuedBytes(NLsocket socket) {
  SocketRef s = Find(socket);
  if (!s) return Fail(NL_INVALID_SOCKET, NL_INVALID);
  std::lock_guard<std::mutex> guard(s->writeLock);
  return Ok(static_cast<NLint>(s->out.Waiting()));
}

NLint nlGetUnsentBytes(NLsocket socket) {
  SocketRef s = Find(socket);
  if (!s) return Fail(NL_INVALID_SOCKET, NL_INVALID);
  std::lock_guard<std::mutex> guard(s->writeLock);
  return Ok(static_cast<NLint>(s->out.Unsent(s->fd)));
}

NLint nlGetQueuedCapacity(NLsocket socket) {
  SocketRef s = Find(socket);
  if (!s) return Fail(NL_INVALID_SOCKET, NL_INVALID);
  std::lock_guard<std::mutex> guard(s->writeLock);
  return Ok(static_cast<NLint>(s->out.Held()));
}

NLboolean nlClose(NLsocket socket) {
  Layer& l = L();
  SocketRef s;
  {
    std::lock_guard<std::mutex> guard(l.lock);
    auto it = l.sockets.find(socket);
    if (it == l.sockets.end()) return Fail(NL_INVALID_SOCKET, NL_FALSE);
    s = it->second;
    s->closed = true;
    l.sockets.erase(it);
    for (auto& group : l.groups) {
      auto& members = group.second;
      for (size_t i = 0; i < members.size(); ++i) {
        if (members[i] == socket) {
          members.erase(members.begin() + static_cast<long>(i));
          break;
        }
      }
    }
  }
  shutdown(s->fd, SHUT_RDWR);
  return Ok(NL_TRUE);
}

// --- addresses ------------------------------------------------------------

namespace {

// The socket's own address (getsockname) or its peer's (getpeername).
NLboolean AddressOf(NLsocket socket, NLaddress* address, int (*get)(int, sockaddr*, socklen_t*)) {
  if (!address) return Fail(NL_BAD_ADDR, NL_FALSE);
  *address = NLaddress();
  SocketRef s = Find(socket);
  if (!s) return Fail(NL_INVALID_SOCKET, NL_FALSE);
  sockaddr_in a{};
  socklen_t size = sizeof a;
  if (get(s->fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) return Fail(NL_SYSTEM_ERROR, NL_FALSE);
  address->host = ntohl(a.sin_addr.s_addr);
  address->port = ntohs(a.sin_port);
  address->valid = NL_TRUE;
  return Ok(NL_TRUE);
}

}  // namespace

NLboolean nlGetLocalAddr(NLsocket socket, NLaddress* address) {
  if (!AddressOf(socket, address, getsockname)) return NL_FALSE;
  // Traffic to "this machine" stays on loopback.
  if (address->host == INADDR_ANY) address->host = INADDR_LOOPBACK;
  return NL_TRUE;
}

NLboolean nlGetRemoteAddr(NLsocket socket, NLaddress* address) {
  return AddressOf(socket, address, getpeername);
}

NLaddress* nlGetAllLocalAddr(NLint* count) {
  Layer& l = L();
  std::vector<NLaddress> found;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) == 0) {
    for (ifaddrs* i = list; i; i = i->ifa_next) {
      if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
      NLaddress a;
      a.host = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
      a.valid = NL_TRUE;
      found.push_back(a);
    }
    freeifaddrs(list);
  }
  if (found.empty()) {
    NLaddress a;
    a.host = INADDR_LOOPBACK;
    a.valid = NL_TRUE;
    found.push_back(a);
  }
  std::lock_guard<std::mutex> guard(l.lock);
  l.localAddresses.swap(found);
  if (count) *count = static_cast<NLint>(l.localAddresses.size());
  return Ok(l.localAddresses.data());
}

NLboolean nlSetAddrPort(NLaddress* address, NLushort port) {
  if (!address) return Fail(NL_BAD_ADDR, NL_FALSE);
  address->port = port;
  return Ok(NL_TRUE);
}

NLushort nlGetPortFromAddr(const NLaddress* address) {
  if (!address) return Fail(NL_BAD_ADDR, NLushort{0});
  return Ok(address->port);
}

namespace {

// Reads a decimal number of 1 to 5 digits at most limit; advances text.
bool ReadNumber(const char*& text, uint32_t limit, uint32_t* value) {
  uint32_t v = 0;
  int digits = 0;
  while (*text >= '0' && *text <= '9') {
    if (++digits > 5) return false;
    v = v * 10 + static_cast<uint32_t>(*text - '0');
    ++text;
  }
  if (digits == 0 || v > limit) return false;
  *value = v;
  return true;
}

}  // namespace

NLboolean nlStringToAddr(const NLchar* text, NLaddress* address) {
  if (!address) return Fail(NL_BAD_ADDR, NL_FALSE);
  *address = NLaddress();
  if (!text) return Fail(NL_BAD_ADDR, NL_FALSE);
  const char* p = text;
  uint32_t host = 0;
  for (int i = 0; i < 4; ++i) {
    uint32_t octet;
    if (!ReadNumber(p, 255, &octet)) return Fail(NL_BAD_ADDR, NL_FALSE);
    host = (host << 8) | octet;
    if (i < 3 && *p++ != '.') return Fail(NL_BAD_ADDR, NL_FALSE);
  }
  uint32_t port = 0;
  if (*p == ':') {
    ++p;
    if (!ReadNumber(p, 65535, &port)) return Fail(NL_BAD_ADDR, NL_FALSE);
  }
  if (*p != '\0') return Fail(NL_BAD_ADDR, NL_FALSE);
  address->host = host;
  address->port = static_cast<uint16_t>(port);
  address->valid = NL_TRUE;
  return Ok(NL_TRUE);
}

NLchar* nlAddrToString(const NLaddress* address, NLchar* text) {
  if (!address || !text) return Fail(NL_BAD_ADDR, static_cast<NLchar*>(nullptr));
  uint32_t h = address->host;
  if (address->port != 0) {
    snprintf(text, 22, "%u.%u.%u.%u:%u", h >> 24, (h >> 16) & 255, (h >> 8) & 255, h & 255,
             static_cast<unsigned>(address->port));
  } else {
    snprintf(text, 22, "%u.%u.%u.%u", h >> 24, (h >> 16) & 255, (h >> 8) & 255, h & 255);
  }
  return Ok(text);
}

// --- groups ---------------------------------------------------------------

NLint nlGroupCreate(void) {
  Layer& l = L();
  std::lock_guard<std::mutex> guard(l.lock);
  if (!l.initialised) return Fail(NL_NO_NETWORK, NL_INVALID);
  for (;;) {
    NLint group = l.nextGroup;
    l.nextGroup = group == INT32_MAX ? 1 : group + 1;
    if (l.groups.emplace(group, std::vector<NLsocket>()).second) return Ok(group);
  }
}

NLboolean nlGroupDestroy(NLint group) {
  Layer& l = L();
  std::lock_guard<std::mutex> guard(l.lock);
  if (l.groups.erase(group) == 0) return Fail(NL_INVALID_GROUP, NL_FALSE);
  return Ok(NL_TRUE);
}

NLboolean nlGroupAddSocket(NLint group, NLsocket socket) {
  Layer& l = L();
  std::lock_guard<std::mutex> guard(l.lock);
  auto g = l.groups.find(group);
  if (g == l.groups.end()) return Fail(NL_INVALID_GROUP, NL_FALSE);
  if (l.sockets.find(socket) == l.sockets.end()) return Fail(NL_INVALID_SOCKET, NL_FALSE);
  for (NLsocket member : g->second) {
    if (member == socket) return Ok(NL_TRUE);
  }
  if (g->second.size() >= NL_MAX_GROUP_SOCKETS) return Fail(NL_GROUP_FULL, NL_FALSE);
  g->second.push_back(socket);
  return Ok(NL_TRUE);
}

NLboolean nlGroupDeleteSocket(NLint group, NLsocket socket) {
  Layer& l = L();
  std::lock_guard<std::mutex> guard(l.lock);
  auto g = l.groups.find(group);
  if (g == l.groups.end()) return Fail(NL_INVALID_GROUP, NL_FALSE);
  auto& members = g->second;
  for (size_t i = 0; i < members.size(); ++i) {
    if (members[i] == socket) {
      members.erase(members.begin() + static_cast<long>(i));
      return Ok(NL_TRUE);
    }
  }
  return Fail(NL_INVALID_SOCKET, NL_FALSE);
}

namespace {

bool IsReady(Socket& s) {
  std::lock_guard<std::mutex> guard(s.readLock);
  if (s.type == NL_RELIABLE_PACKETS && !s.listening) return s.in.Pump(s.fd, StallMs()) != 0;
  if (s.in.Ended() != netstream::End::kNone) return true;
  pollfd p{s.fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

}  // namespace

NLint nlPollGroup(NLint group, NLenum name, NLsocket* sockets, NLint max, NLint timeout) {
  if (name != NL_READ_STATUS) return Fail(NL_INVALID_ENUM, NL_INVALID);
  if (!sockets || max <= 0) return Fail(NL_BUFFER_SIZE, NL_INVALID);
  Layer& l = L();
  std::vector<std::pair<NLsocket, SocketRef>> members;
  {
    std::lock_guard<std::mutex> guard(l.lock);
    auto g = l.groups.find(group);
    if (g == l.groups.end()) return Fail(NL_INVALID_GROUP, NL_INVALID);
    for (NLsocket handle : g->second) {
      auto it = l.sockets.find(handle);
      if (it != l.sockets.end()) members.emplace_back(handle, it->second);
    }
  }
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout > 0 ? timeout : 0);
  for (;;) {
    NLint count = 0;
    std::vector<pollfd> fds;
    for (auto& member : members) {
      // Queued output moves on here too, and room for it ends a wait.
      bool waiting = HasQueued(*member.second);
      if (count < max && IsReady(*member.second)) sockets[count++] = member.first;
      fds.push_back(pollfd{member.second->fd, static_cast<short>(POLLIN | (waiting ? POLLOUT : 0)), 0});
    }
    if (count > 0 || timeout <= 0 || members.empty() || RemainingMs(deadline) == 0) return Ok(count);
    poll(fds.data(), fds.size(), RemainingMs(deadline));
  }
}

// --- threads and mutexes ----------------------------------------------------

struct nl_mutex_t {
  pthread_mutex_t mutex;
};

NLthreadID nlThreadCreate(NLThreadFunc func, void* data, NLboolean joinable) {
  static std::atomic<NLthreadID> nextThread{1};
  pthread_attr_t attr;
  if (!func || pthread_attr_init(&attr) != 0) return Fail(NL_SYSTEM_ERROR, NL_INVALID);
  if (!joinable) pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  int r = pthread_create(&thread, &attr, func, data);
  pthread_attr_destroy(&attr);
  if (r != 0) return Fail(NL_SYSTEM_ERROR, NL_INVALID);
  return Ok(nextThread++);
}

NLboolean nlMutexInit(NLmutex* mutex) {
  if (!mutex) return Fail(NL_SYSTEM_ERROR, NL_FALSE);
  NLmutex m = new nl_mutex_t;
  if (pthread_mutex_init(&m->mutex, nullptr) != 0) {
    delete m;
    return Fail(NL_SYSTEM_ERROR, NL_FALSE);
  }
  *mutex = m;
  return Ok(NL_TRUE);
}

NLboolean nlMutexLock(NLmutex* mutex) KORVEX_NO_THREAD_SAFETY_ANALYSIS {
  if (!mutex || !*mutex) return Fail(NL_SYSTEM_ERROR, NL_FALSE);
  return pthread_mutex_lock(&(*mutex)->mutex) == 0 ? NL_TRUE : NL_FALSE;
}

NLboolean nlMutexUnlock(NLmutex* mutex) KORVEX_NO_THREAD_SAFETY_ANALYSIS {
  if (!mutex || !*mutex) return Fail(NL_SYSTEM_ERROR, NL_FALSE);
  return pthread_mutex_unlock(&(*mutex)->mutex) == 0 ? NL_TRUE : NL_FALSE;
}

NLboolean nlMutexDestroy(NLmutex* mutex) {
  if (!mutex || !*mutex) return Fail(NL_SYSTEM_ERROR, NL_FALSE);
  pthread_mutex_destroy(&(*mutex)->mutex);
  delete *mutex;
  *mutex = nullptr;
  return Ok(NL_TRUE);
}
