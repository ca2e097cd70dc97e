// HawkNL is not available as a package; this layer gives the network code the
// same calls over POSIX sockets and pthreads.
#include "net/HawkNL.h"

#include <cerrno>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

struct nl_mutex_t {
  pthread_mutex_t mutex;
};

NLboolean nlMutexInit(NLmutex* mutex) {
  if (!mutex) return NL_FALSE;
  NLmutex m = new nl_mutex_t;
  if (pthread_mutex_init(&m->mutex, nullptr) != 0) {
    delete m;
    return NL_FALSE;
  }
  *mutex = m;
  return NL_TRUE;
}

NLboolean nlMutexLock(NLmutex* mutex) {
  if (!mutex || !*mutex) return NL_FALSE;
  return pthread_mutex_lock(&(*mutex)->mutex) == 0 ? NL_TRUE : NL_FALSE;
}

NLboolean nlMutexUnlock(NLmutex* mutex) {
  if (!mutex || !*mutex) return NL_FALSE;
  return pthread_mutex_unlock(&(*mutex)->mutex) == 0 ? NL_TRUE : NL_FALSE;
}

NLboolean nlMutexDestroy(NLmutex* mutex) {
  if (!mutex || !*mutex) return NL_FALSE;
  pthread_mutex_destroy(&(*mutex)->mutex);
  delete *mutex;
  *mutex = nullptr;
  return NL_TRUE;
}

NLint nlWrite(NLsocket socket, const NLvoid* buffer, NLint nbytes) {
  if (socket < 0 || !buffer || nbytes < 0) return NL_INVALID;
  ssize_t n;
  do {
    n = send(socket, buffer, static_cast<size_t>(nbytes), MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && errno == ENOTSOCK) n = write(socket, buffer, static_cast<size_t>(nbytes));
  if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : NL_INVALID;
  return static_cast<NLint>(n);
}

NLboolean nlClose(NLsocket socket) {
  if (socket < 0) return NL_FALSE;
  return close(socket) == 0 ? NL_TRUE : NL_FALSE;
}

void nlShutdown(void) {}
