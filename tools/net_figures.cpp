// Figures for the host under flooding peers, all on loopback in this one
// process (the host is a session here; the peers are plain sockets):
//
//   net_figures share FLOODERS RATE SECONDS
//     A client reading RATE bytes a second (with the receive buffer a
//     session's socket has) gets a message every 33 ms from the host's player
//     and from an honest peer (from 127.0.0.3), while FLOODERS connections,
//     all from one machine (127.0.0.2), post it 1000-byte messages as fast
//     as they can; it asks for the count of players every 250 ms. Prints the
//     share of the honest messages that arrived within 2.5 s, their largest
//     delay, and the answers' largest delay.
//   net_figures bulk MESSAGES
//     One machine posts MESSAGES of 1000 bytes to another that reads as fast
//     as it can: the time, the rate, how many arrived and whether in order.
//   net_figures lockwait CONNECTIONS SECONDS
//     CONNECTIONS players, a connection each, broadcast 1000-byte messages
//     as fast as the host takes them and read what comes to them, while the
//     host's own player takes a message once a millisecond: how long those
//     TAKEMESSAGE calls took (median, 99th percentile, longest).
//   net_figures paced RATE SECONDS
//     The game's own client posts 1000-byte messages as fast as its posts
//     return to a reader that takes RATE bytes a second (with a session's
//     receive buffer), for SECONDS: how many arrived, how late (median,
//     99th percentile), how many posts failed and whether the sender was
//     cut.
//   net_figures hold PEERS MESSAGES
//     PEERS machines post MESSAGES broadcasts of 1000 bytes each and read
//     nothing; then they all leave. Prints the resident memory before, at the
//     end of the flood and after they left.
//
// Built by tools/net-figures.sh; a measuring tool, not a test.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/NetCommands.h"
#include "net/RawPeer.h"
#include "net/ResidentMemory.h"
#include "runtime/RuntimeGlobals.h"

namespace {

using Clock = std::chrono::steady_clock;
using rawpeer::Message;
using rawpeer::Wire;

Clock::time_point start;

long Micros() { return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count(); }

std::vector<uint8_t> Text(const std::string& t) { return std::vector<uint8_t>(t.begin(), t.end()); }

std::vector<uint8_t> Registration(uint8_t isMachine) {
  std::vector<uint8_t> p(152, 0);
  p[8] = isMachine;
  p[10] = 'x';
  return p;
}

// Connects and registers one player; its id, or -1.
int32_t Join(int fd, uint8_t isMachine) {
  if (fd < 0 || !rawpeer::SendFrame(fd, Wire(1, 0, -1, Registration(isMachine)))) return -1;
  Message m{rawpeer::ReadFrame(fd)};
  return m.Type() == 2 ? m.To() : -1;
}

size_t ResidentKiB() { return residentmemory::ResidentBytes() / 1024; }

uint16_t Host() {
  setenv("KORVEX_NET_BIND", "127.0.0.1", 1);
  netSession = new NetSession;
  if (!HostSession(*netSession, 0)) {
    fprintf(stderr, "cannot host\n");
    exit(1);
  }
  NLaddress a;
  nlGetLocalAddr(netSession->listenSocket, &a);
  return a.port;
}

struct Machine {
  int fd;
  int32_t id;
};

Machine Connect(uint16_t port, uint8_t isMachine, int receiveWindow = 0, const char* from = nullptr) {
  int fd = rawpeer::Connect(port, receiveWindow, from);
  int32_t id = Join(fd, isMachine);
  if (id < 0) fprintf(stderr, "a peer was not registered\n");
  // Sends give up after a while, so a stopped host cannot hold a sender.
  timeval limit{0, 200000};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  return {fd, id};
}

// Frames out of a byte stream read in pieces.
struct Framer {
  std::vector<uint8_t> bytes;
  template <typename Each>
  void Add(const uint8_t* data, size_t n, Each each) {
    bytes.insert(bytes.end(), data, data + n);
    size_t at = 0;
    while (at + 2 <= bytes.size()) {
      size_t length = static_cast<size_t>(bytes[at] << 8 | bytes[at + 1]);
      if (at + 2 + length > bytes.size()) break;
      each(Message{std::vector<uint8_t>(bytes.begin() + static_cast<long>(at) + 2,
                                        bytes.begin() + static_cast<long>(at + 2 + length))});
      at += 2 + length;
    }
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(at));
  }
};

int Share(int flooders, long rate, int seconds) {
  uint16_t port = Host();
  std::string ann = ADDPLAYER(RuntimeString("ann")).CStr();
  int32_t annId = atoi(ann.c_str());
  Machine victim = Connect(port, 0, NL_PACKET_RECEIVE_BUFFER);
  Machine honest = Connect(port, 0, 0, "127.0.0.3");
  std::vector<Machine> flood;
  for (int i = 0; i < flooders; ++i) flood.push_back(Connect(port, 1, 0, "127.0.0.2"));
  start = Clock::now();
  const long floodEnd = (seconds + 3) * 1000000L, postEnd = seconds * 1000000L;
  std::vector<std::thread> threads;
  for (const Machine& f : flood) {
    threads.emplace_back([&, f] {
      std::vector<uint8_t> big = Wire(3, victim.id, f.id, Text(std::string(1000, 'f')));
      while (Micros() < floodEnd) rawpeer::SendFrame(f.fd, big);
    });
  }
  std::atomic<int> sent{0};
  threads.emplace_back([&] {
    for (long next = 0; next < postEnd; next += 33000) {
      while (Micros() < next) usleep(1000);
      std::string stamp = std::to_string(Micros());
      POSTMESSAGE(RuntimeString(ann.c_str()), RuntimeString(std::to_string(victim.id).c_str()),
                  RuntimeString(("h" + stamp).c_str()));
      rawpeer::SendFrame(honest.fd, Wire(3, victim.id, honest.id, Text("p" + stamp)));
      sent += 2;
    }
  });
  std::vector<long> asked;  // when each count request went
  std::atomic<int> askedCount{0};
  asked.reserve(1000);
  threads.emplace_back([&] {
    for (long next = 250000; next < postEnd; next += 250000) {
      while (Micros() < next) usleep(1000);
      asked.push_back(Micros());
      askedCount = static_cast<int>(asked.size());
      rawpeer::SendFrame(victim.fd, Wire(101, 0, victim.id));
    }
  });
  // The client: rate bytes a second, taken every 10 ms.
  int arrived = 0, inTime = 0, answered = 0, answersInTime = 0;
  long worst = 0, worstAnswer = 0;
  Framer framer;
  double allowance = 0;
  fcntl(victim.fd, F_SETFL, fcntl(victim.fd, F_GETFL) | O_NONBLOCK);
  std::vector<uint8_t> buffer(1 << 16);
  while (Micros() < floodEnd) {
    usleep(10000);
    allowance += static_cast<double>(rate) / 100;
    while (allowance >= 1) {
      size_t want =
          static_cast<size_t>(allowance) < buffer.size() ? static_cast<size_t>(allowance) : buffer.size();
      ssize_t n = recv(victim.fd, buffer.data(), want, 0);
      if (n <= 0) {
        if (allowance > rate) allowance = static_cast<double>(rate);  // no credit for idle time
        break;
      }
      allowance -= static_cast<double>(n);
      long now = Micros();
      framer.Add(buffer.data(), static_cast<size_t>(n), [&](const Message& m) {
        if (m.Type() == 3 && (m.From() == annId || m.From() == honest.id)) {
          std::string text = m.Text();
          long delay = now - atol(text.c_str() + 1);
          ++arrived;
          inTime += delay <= 2500000;
          if (delay > worst) worst = delay;
        } else if (m.Type() == 101 && answered < askedCount) {
          long delay = now - asked[static_cast<size_t>(answered++)];
          answersInTime += delay <= 1500000;
          if (delay > worstAnswer) worstAnswer = delay;
        }
      });
    }
  }
  for (std::thread& t : threads) t.join();
  printf(
      "flooders %3d, reader %6ld B/s: %4d of %4d honest messages within 2.5 s (%5.1f%%, %d arrived, "
      "slowest %.2f s); %2d of %2d answers, %2d within 1.5 s, slowest %.2f s\n",
      flooders, rate, inTime, sent.load(), 100.0 * inTime / (sent > 0 ? sent.load() : 1), arrived,
      worst / 1e6, answered, askedCount.load(), answersInTime, worstAnswer / 1e6);
  ReleaseNetSession(netSession);
  return 0;
}

int Hold(int peers, int messages) {
  uint16_t port = Host();
  nlSetDeafTimeout(600000);  // the worst case: nobody is cut meanwhile
  Machine watcher = Connect(port, 1);
  size_t before = ResidentKiB();
  std::vector<Machine> flood;
  for (int i = 0; i < peers; ++i) flood.push_back(Connect(port, 0));
  std::atomic<size_t> peak{before};
  std::atomic<bool> done{false};
  std::thread sampler([&] {
    while (!done) {
      size_t now = ResidentKiB();
      if (now > peak) peak = now;
      usleep(20000);
    }
  });
  std::vector<uint8_t> text = Text(std::string(1000, 'b'));
  for (int n = 0; n < messages; ++n) {
    for (const Machine& m : flood) rawpeer::SendFrame(m.fd, Wire(3, -1, m.id, text));
  }
  for (const Machine& m : flood) rawpeer::SendFrame(m.fd, Wire(3, watcher.id, m.id, Text("done")));
  for (int got = 0; got < peers;) {
    Message m{rawpeer::ReadFrame(watcher.fd)};
    if (m.raw.empty()) break;
    got += m.Text() == "done";
  }
  size_t flooded = ResidentKiB();
  for (const Machine& m : flood) close(m.fd);
  for (int i = 0; i < 3000; ++i) {
    rawpeer::SendFrame(watcher.fd, Wire(101, 0, watcher.id));
    Message m{rawpeer::ReadFrame(watcher.fd)};
    if (m.Type() == 101 && m.Value() == 0) break;
    usleep(10000);
  }
  rawpeer::SendFrame(watcher.fd, Wire(101, 0, watcher.id));
  rawpeer::ReadFrame(watcher.fd);
  done = true;
  sampler.join();
  size_t after = ResidentKiB();
  printf(
      "%d peers, %d broadcasts each: resident %zu KiB before, %zu at the flood's end (+%zu, peak +%zu), %zu "
      "after all left (+%ld)\n",
      peers, messages, before, flooded, flooded - before, peak - before, after,
      static_cast<long>(after) - static_cast<long>(before));
  ReleaseNetSession(netSession);
  return 0;
}

// One machine posts `messages` of 1000 bytes to another that reads as fast as
// it can: how long until the last arrived, and how many did.
int Bulk(int messages) {
  uint16_t port = Host();
  Machine sender = Connect(port, 1), reader = Connect(port, 0);
  start = Clock::now();
  std::thread post([&] {
    for (int i = 0; i < messages; ++i) {
      std::string text = std::to_string(i) + ".";
      text.resize(1000, 'b');
      rawpeer::SendFrame(sender.fd, Wire(3, reader.id, sender.id, Text(text)));
    }
    rawpeer::SendFrame(sender.fd, Wire(3, reader.id, sender.id, Text("end")));
  });
  int got = 0, last = -1;
  bool inOrder = true;
  for (;;) {
    Message m{rawpeer::ReadFrame(reader.fd)};
    if (m.raw.empty() || m.Text() == "end") break;
    int i = atoi(m.Text().c_str());
    inOrder = inOrder && i > last;
    last = i;
    ++got;
  }
  long took = Micros();
  post.join();
  printf("bulk: %d of %d messages of 1000 bytes (%.2f%%, %s) in %.3f s (%.1f MB/s)\n", got, messages,
         100.0 * got / messages, inOrder ? "in order" : "OUT OF ORDER", took / 1e6, got * 1020.0 / took);
  ReleaseNetSession(netSession);
  return 0;
}

int Paced(long rate, int seconds) {
  uint16_t port = Host();
  Machine reader = Connect(port, 0, NL_PACKET_RECEIVE_BUFFER);
  // The sender is a session's own client, on the layer, as a game posts.
  NetSession* client = new NetSession;
  client->mainSocket = nlOpen(0, NL_RELIABLE_PACKETS);
  NLaddress address;
  nlGetLocalAddr(client->mainSocket, &address);
  nlSetAddrPort(&address, port);
  if (!nlConnect(client->mainSocket, &address)) return 1;
  StartWorker(*client);
  int32_t sender = AddLocalPlayer(*client, "s", 0);
  if (sender < 0) return 1;
  start = Clock::now();
  const long end = seconds * 1000000L;
  std::atomic<bool> done{false};
  std::atomic<long> posted{0}, failed{0};
  std::thread post([&] {
    NetMessage m;
    while (!done && Micros() < end) {
      m.Clear();
      m.SetType(NetMsgData);
      m.SetFrom(sender);
      m.SetTo(reader.id);
      std::string text = std::to_string(Micros()) + ".";
      text.resize(1000, 'p');
      memcpy(m.Payload(), text.data(), text.size());
      m.SetPayloadLength(static_cast<int32_t>(text.size()));
      if (SendMessage(client->mainSocket, m)) {
        ++failed;
      } else {
        ++posted;
      }
    }
  });
  std::vector<long> late;
  long bytes = 0;
  while (Micros() < end + 30000000L) {
    Message m{rawpeer::ReadFrame(reader.fd)};
    if (m.raw.empty()) break;
    late.push_back(Micros() - atol(m.Text().c_str()));
    bytes += static_cast<long>(m.raw.size()) + 2;
    // Never ahead of the pace.
    long due = bytes * 1000000L / rate;
    if (due > Micros()) usleep(static_cast<useconds_t>(due - Micros()));
    if (Micros() > end && static_cast<long>(late.size()) >= posted) break;  // all that went
  }
  done = true;
  post.join();
  std::sort(late.begin(), late.end());
  auto at = [&](double q) {
    return late.empty() ? 0.0 : late[static_cast<size_t>(q * (late.size() - 1))] / 1e6;
  };
  bool cut = failed > 0;  // a failed write gives the connection up
  printf(
      "paced %ld B/s: %zu of %ld posts arrived (%.1f%% lost), late p50 %.2f s p99 %.2f s; %ld posts "
      "failed%s\n",
      rate, late.size(), posted.load(),
      posted ? 100.0 * (posted - static_cast<long>(late.size())) / posted : 0.0, at(0.5), at(0.99),
      failed.load(), cut ? ", the sender cut" : "");
  StopSession(*client);
  ReleaseNetSession(netSession);
  return 0;
}

int LockWait(int connections, int seconds) {
  uint16_t port = Host();
  std::string ann = ADDPLAYER(RuntimeString("ann")).CStr();
  std::vector<Machine> players;
  for (int i = 0; i < connections; ++i) players.push_back(Connect(port, 0));
  std::atomic<bool> done{false};
  std::atomic<long> sent{0};
  std::vector<std::thread> threads;
  for (const Machine& p : players) {
    threads.emplace_back([&, p] {
      std::vector<uint8_t> big = Wire(3, -1, p.id, Text(std::string(1000, 'w')));
      while (!done) {
        if (rawpeer::SendFrame(p.fd, big)) ++sent;
      }
    });
  }
  threads.emplace_back([&] {
    std::vector<pollfd> fds;
    for (const Machine& p : players) fds.push_back({p.fd, POLLIN, 0});
    std::vector<uint8_t> sink(1 << 16);
    while (!done) {
      if (poll(fds.data(), fds.size(), 10) <= 0) continue;
      for (pollfd& f : fds) {
        if (f.revents & POLLIN) recv(f.fd, sink.data(), sink.size(), MSG_DONTWAIT);
      }
    }
  });
  start = Clock::now();
  std::vector<long> waits;
  long taken = 0;
  for (long next = 0; next < seconds * 1000000L; next += 1000) {
    while (Micros() < next) usleep(100);
    long before = Micros();
    taken += TAKEMESSAGE(RuntimeString(ann.c_str())).CStr()[0] != 0;
    waits.push_back(Micros() - before);
  }
  done = true;
  for (std::thread& t : threads) t.join();
  std::sort(waits.begin(), waits.end());
  auto at = [&](double q) {
    return waits[static_cast<size_t>(q * static_cast<double>(waits.size() - 1))] / 1000.0;
  };
  printf(
      "lockwait: %d broadcasting connections, %zu TAKEMESSAGE calls (%ld with a message): median %.3f ms, "
      "99th percentile %.3f ms, longest %.3f ms; %ld broadcasts sent\n",
      connections, waits.size(), taken, at(0.5), at(0.99), waits.back() / 1000.0, sent.load());
  for (const Machine& p : players) close(p.fd);
  ReleaseNetSession(netSession);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string what = argv[1];
  if (what == "share" && argc == 5) return Share(atoi(argv[2]), atol(argv[3]), atoi(argv[4]));
  if (what == "bulk" && argc == 3) return Bulk(atoi(argv[2]));
  if (what == "hold" && argc == 4) return Hold(atoi(argv[2]), atoi(argv[3]));
  if (what == "lockwait" && argc == 4) return LockWait(atoi(argv[2]), atoi(argv[3]));
  if (what == "paced" && argc == 4) return Paced(atol(argv[2]), atoi(argv[3]));
  return 2;
}
