// KVXN messages built and read by hand for the session tests, and a scripted
// machine that talks to a host over a plain loopback socket.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/NetCommands.h"
#include "net/RawPeer.h"
#include "runtime/RuntimeGlobals.h"

namespace nettest {

inline RuntimeString S(const std::string& text) { return RuntimeString(text.c_str()); }
inline std::string Str(const RuntimeString& text) { return text.CStr(); }

// The runtime's session hosts on loopback at an ephemeral port, and the
// host's own player "ann" (id 101) plays.
class HostedGame : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KORVEX_NET_BIND", "127.0.0.1", 1);
    netSession = new NetSession;
    ASSERT_EQ(HostSession(*netSession, 0), 1);
    NLaddress a;
    nlGetLocalAddr(netSession->listenSocket, &a);
    port = a.port;
    ann = Str(ADDPLAYER(S("ann")));
    ASSERT_EQ(ann, "101");
  }
  void TearDown() override {
    ReleaseNetSession(netSession);
    netSession = nullptr;
  }

  uint16_t port = 0;
  std::string ann;
};

using rawpeer::GetInt;
using rawpeer::Message;
using rawpeer::PutInt;
using rawpeer::Wire;

inline std::vector<uint8_t> Text(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

inline std::vector<uint8_t> Int(int32_t v) {
  std::vector<uint8_t> b(4);
  PutInt(b, 0, v);
  return b;
}

inline std::vector<uint8_t> Registration(const std::string& name, uint8_t isMachine) {
  std::vector<uint8_t> p(152, 0);
  PutInt(p, 0, -1);
  PutInt(p, 4, -1);
  p[8] = isMachine;
  std::copy(name.begin(), name.end(), p.begin() + 10);
  return p;
}

// A scripted machine connected to a host.
struct Peer {
  int fd = -1;
  int32_t id = -1;

  // With a receive window in bytes (a small one fills with little), else the
  // system's; from a loopback address of its own (another machine), else
  // the system's choice.
  explicit Peer(uint16_t port, int receiveWindow = 0, const char* from = nullptr)
      : fd(rawpeer::Connect(port, receiveWindow, from)) {}
  ~Peer() {
    if (fd >= 0) close(fd);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  bool Send(const std::vector<uint8_t>& wire) { return rawpeer::SendFrame(fd, wire); }
  Message Read() { return Message{rawpeer::ReadFrame(fd)}; }

  // Registers one player and returns its id (-1 without an answer).
  int32_t Register(const std::string& name, uint8_t isMachine = 0) {
    Send(Wire(1, 0, -1, Registration(name, isMachine)));
    Message m = Read();
    EXPECT_EQ(m.Type(), 2);
    EXPECT_EQ(m.raw.size(), 20u);
    EXPECT_EQ(m.From(), 0);
    if (id < 0) id = m.To();
    return m.Type() == 2 ? m.To() : -1;
  }

  Message Ask(uint8_t type, std::vector<uint8_t> payload = {}) {
    Send(Wire(type, 0, id, payload));
    return Read();
  }

  void Post(int32_t to, const std::string& text) { Send(Wire(3, to, id, Text(text))); }
};

// Peers that speak for machines (so that counts of players leave them out),
// each with a thread that posts 1000-byte messages to `to` until stopped; all
// from one loopback address when `from` is given.
struct Flood {
  Flood(uint16_t port, int senders, int32_t to, const char* from = nullptr) {
    for (int i = 0; i < senders; ++i) {
      peers.push_back(std::make_unique<Peer>(port, 0, from));
      peers.back()->Register("f", 1);
    }
    for (auto& p : peers) {
      threads.emplace_back([this, to, peer = p.get()] {
        const std::string big(1000, 'f');
        while (!done) peer->Post(to, big);
      });
    }
  }
  ~Flood() { Stop(); }
  void Stop() {
    done = true;
    for (std::thread& t : threads) t.join();
    threads.clear();
  }

  std::atomic<bool> done{false};
  std::vector<std::unique_ptr<Peer>> peers;
  std::vector<std::thread> threads;
};

}  // namespace nettest
