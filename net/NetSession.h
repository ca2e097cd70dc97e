// A multiplayer session: players, message queues and the worker's flags,
// shared with the network worker thread under `mutex`.
#pragma once
#include <cstdint>

#include "net/HawkNL.h"

// Wire header of a KVXN message: magic, type, payload length, to, from.
constexpr int kNetHeaderSize = 17;
constexpr uint8_t kNetMessageLeave = 4;

struct NetMessageNode {
  NetMessageNode* next = nullptr;
  uint8_t* bytes = nullptr;  // the whole message (header and payload)
  int32_t size = 0;
};

struct NetMessageList {
  NetMessageNode* head = nullptr;
  NetMessageNode* tail = nullptr;
  int32_t count = 0;
};

struct NetPlayer {
  NetPlayer* next = nullptr;
  int32_t id = -1;  // 0 or more once registered
  NetMessageList queue;
};

struct NetPlayerList {
  NetPlayer* head = nullptr;
  NetPlayer* tail = nullptr;
  int32_t count = 0;
};

struct NetSession {
  // An empty session: stopped worker, closed sockets, initialised mutex.
  NetSession();
  NetSession(const NetSession&) = delete;
  NetSession& operator=(const NetSession&) = delete;

  int32_t nextPlayerId = 101;
  int32_t localId = -1;
  NLsocket listenSocket = -1;
  NLsocket mainSocket = -1;
  NetPlayerList localPlayers;
  NetPlayerList remotePlayers;
  NetMessageList inboundQueue;
  NetMessageList replyQueue;
  uint8_t stopRequested = 1;
  uint8_t threadRunning = 0;
  NLmutex mutex = nullptr;
};

// Builds a message of the given type with an empty payload into out (at least
// kNetHeaderSize + 3 bytes): "KVXN", type, payload length, to, from.
void BuildNetMessage(uint8_t* out, uint8_t type, int32_t to, int32_t from);
