// The project's own thin HawkNL layer over POSIX sockets and pthreads: the
// calls and types the network code uses, named as HawkNL names them.
#pragma once
#include <cstdint>

typedef int32_t NLint;
typedef uint8_t NLboolean;
typedef void NLvoid;
typedef NLint NLsocket;
typedef struct nl_mutex_t* NLmutex;

#define NL_TRUE ((NLboolean)1)
#define NL_FALSE ((NLboolean)0)
#define NL_INVALID (-1)

// Mutexes: Init allocates one, Destroy frees it and sets it to null.
NLboolean nlMutexInit(NLmutex* mutex);
NLboolean nlMutexLock(NLmutex* mutex);
NLboolean nlMutexUnlock(NLmutex* mutex);
NLboolean nlMutexDestroy(NLmutex* mutex);

// Sockets (here a socket is the system's descriptor). nlWrite returns the
// bytes written, 0 when the socket would block, NL_INVALID on error.
NLint nlWrite(NLsocket socket, const NLvoid* buffer, NLint nbytes);
NLboolean nlClose(NLsocket socket);
// Shuts the library down; later calls need no set-up of their own.
void nlShutdown(void);
