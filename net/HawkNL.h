// The project's own network layer, with the HawkNL calls the network code
// uses, over POSIX sockets and pthreads. Only this project talks to it, so its
// constants and semantics are its own (see the notes per call).
//
// Sockets are handles into the layer's table, never raw descriptors. Numbers
// are handed out in turn and come round again only after every other positive
// number, never while still open: a stale handle is refused instead of
// reaching a socket or file opened later. Closing a socket
// that another thread is using wakes that thread with an error; the descriptor
// goes when its last user leaves.
//
// Connection type 17 carries packets: every nlWrite is one packet, sent as a
// two-byte big-endian length (1 to NL_MAX_PACKET_LENGTH) followed by the
// bytes, and one nlRead returns one whole packet. Type 16 is a plain stream.
//
// Errors are per thread (nlGetError); every call that succeeds clears it.
#pragma once
#include <cstdint>

#include "net/ThreadSafety.h"

typedef int32_t NLint;
typedef uint8_t NLboolean;
typedef uint32_t NLenum;
typedef uint16_t NLushort;
typedef char NLchar;
typedef void NLvoid;
typedef NLint NLsocket;
struct KORVEX_CAPABILITY("mutex") nl_mutex_t;
typedef nl_mutex_t* NLmutex;
typedef NLint NLthreadID;
typedef void* (*NLThreadFunc)(void* data);

#define NL_TRUE ((NLboolean)1)
#define NL_FALSE ((NLboolean)0)
#define NL_INVALID (-1)

// Network type and connection types.
#define NL_IP 3
#define NL_TCP 16
#define NL_RELIABLE_PACKETS 17

// nlEnable options: blocking I/O for sockets opened afterwards; statistics.
#define NL_BLOCKING_IO 64
#define NL_SOCKET_STATS 65

// nlPollGroup status.
#define NL_READ_STATUS 80

// Errors. The four the callers test keep their fixed values.
#define NL_NO_ERROR 0
#define NL_SYSTEM_ERROR 262
#define NL_SOCK_DISCONNECT 263
#define NL_NOT_LISTEN 264
#define NL_MESSAGE_END 268
#define NL_NO_NETWORK 300
#define NL_INVALID_SOCKET 301
#define NL_NO_PENDING 302
#define NL_BAD_ADDR 303
#define NL_BUFFER_SIZE 304
#define NL_PACKET_SIZE 305
#define NL_INVALID_GROUP 306
#define NL_TIMED_OUT 307
#define NL_INVALID_ENUM 308
#define NL_CON_REFUSED 309
#define NL_GROUP_FULL 310

// Largest packet of connection type 17 (one session message record).
#define NL_MAX_PACKET_LENGTH 1044
// Sockets one group holds.
#define NL_MAX_GROUP_SOCKETS 128

// An IPv4 address and port; valid is false for an unset or failed address.
struct NLaddress {
  uint32_t host = 0;  // host byte order
  uint16_t port = 0;
  NLboolean valid = NL_FALSE;
};

// Set-up. nlInit is idempotent and turns blocking I/O off; nlShutdown closes
// every socket and group of the layer (threads inside a call on one of them
// get -1 and an error) and leaves mutexes alone.
NLboolean nlInit(void);
void nlShutdown(void);
NLboolean nlSelectNetwork(NLenum network);
NLboolean nlEnable(NLenum option);
NLenum nlGetError(void);

// Sockets. nlOpen binds all interfaces at port (0: an ephemeral one). nlRead
// and nlWrite in non-blocking mode never wait for data; a type 17 write waits
// for buffer space while the peer takes what waits for it: when the peer has
// taken nothing for NL_WRITE_WAIT_MS, or the write has waited
// NL_WRITE_LIMIT_MS in all, it marks the connection broken.
// A write on an accepted connection never waits: what the peer has not taken
// is kept (and sent on by later writes and polls of its group). Such a
// connection is cut when it takes no byte for the deaf time while output waits
// unsent for it (in the layer or in the system's buffer), or when a write
// would leave more than NL_MAX_QUEUED_BYTES waiting in the layer; callers that
// can drop what they send keep each connection well below that bound
// (nlGetUnsentBytes). A type 17 packet begun and not finished within the
// stall time ends its connection (263).
NLsocket nlOpen(NLushort port, NLenum type);
NLboolean nlListen(NLsocket socket);
NLsocket nlAcceptConnection(NLsocket socket);
NLboolean nlConnect(NLsocket socket, const NLaddress* address);
NLint nlRead(NLsocket socket, NLvoid* buffer, NLint nbytes);
NLint nlWrite(NLsocket socket, const NLvoid* buffer, NLint nbytes);
NLboolean nlClose(NLsocket socket);

// Blocking reads give up after this long without data (NL_TIMED_OUT).
void nlSetReadTimeout(NLint milliseconds);
#define NL_DEFAULT_READ_TIMEOUT_MS 10000
#define NL_WRITE_WAIT_MS 2000
#define NL_WRITE_LIMIT_MS 10000
#define NL_CONNECT_WAIT_MS 5000
#define NL_MAX_QUEUED_BYTES (320 * 1024)
// The system's send buffer of an accepted connection, apart from the queue.
#define NL_ACCEPTED_SEND_BUFFER (64 * 1024)
// The system's receive buffer of a type 17 socket (and so of the connections
// a listener accepts).
#define NL_PACKET_RECEIVE_BUFFER (64 * 1024)
// The system's send buffer of a type 17 socket that connects: a sender the
// host holds back waits behind this much of its own, not megabytes.
#define NL_PACKET_SEND_BUFFER (64 * 1024)
#define NL_DEFAULT_STALL_MS 5000
#define NL_DEFAULT_DEAF_MS 10000
void nlSetStallTimeout(NLint milliseconds);
NLint nlGetStallTimeout(void);
void nlSetDeafTimeout(NLint milliseconds);
// Bytes written to an accepted connection and not yet handed to the system
// (0 for other sockets, and -1 for an invalid handle).
NLint nlGetQueuedBytes(NLsocket socket);
// Bytes written to a connection and not yet sent to its peer: waiting in the
// layer, or in the system's send buffer (-1 for an invalid handle). What a
// packet written now would wait behind.
NLint nlGetUnsentBytes(NLsocket socket);
// Bytes of memory held for the layer's output.
NLint nlGetQueuedCapacity(NLsocket socket);
// The number the next socket gets if it is free (tests that wrap the numbers).
void nlSetNextHandle(NLsocket handle);

// Addresses: numeric "a.b.c.d[:port]" only. A socket bound to all interfaces
// reports 127.0.0.1 as its local address. nlAddrToString writes at most 22
// bytes with the terminator and omits a port of 0.
NLboolean nlGetLocalAddr(NLsocket socket, NLaddress* address);
NLboolean nlGetRemoteAddr(NLsocket socket, NLaddress* address);
NLaddress* nlGetAllLocalAddr(NLint* count);
NLboolean nlSetAddrPort(NLaddress* address, NLushort port);
NLushort nlGetPortFromAddr(const NLaddress* address);
NLboolean nlStringToAddr(const NLchar* text, NLaddress* address);
NLchar* nlAddrToString(const NLaddress* address, NLchar* text);

// Groups. nlPollGroup writes the sockets of the group that have a whole
// packet (type 17), data (type 16), or an ended connection, in the order
// they were added, at most max of them, and never fails for more than max.
NLint nlGroupCreate(void);
NLboolean nlGroupDestroy(NLint group);
NLboolean nlGroupAddSocket(NLint group, NLsocket socket);
NLboolean nlGroupDeleteSocket(NLint group, NLsocket socket);
NLint nlPollGroup(NLint group, NLenum name, NLsocket* sockets, NLint max, NLint timeout);

// Threads and mutexes (mutexes work before nlInit and survive nlShutdown).
NLthreadID nlThreadCreate(NLThreadFunc func, void* data, NLboolean joinable);
NLboolean nlMutexInit(NLmutex* mutex);
NLboolean nlMutexLock(NLmutex* mutex) KORVEX_ACQUIRE(*mutex);
NLboolean nlMutexUnlock(NLmutex* mutex) KORVEX_RELEASE(*mutex);
NLboolean nlMutexDestroy(NLmutex* mutex);
