#include "net/HttpDownload.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "files/FileAccess.h"
#include "net/HawkNL.h"
#include "net/NetSession.h"
#include "runtime/Convert.h"
#include "runtime/RuntimeGlobals.h"

int httpMaxSeconds = kHttpMaxSeconds;
int64_t httpMaxBody = kHttpMaxBody;

namespace {

// Only printable bytes other than the blank: nothing can end the request
// line or add a header.
bool Printable(const char* text) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p < 0x21 || *p == 0x7F) return false;
  }
  return true;
}

bool SessionRunning() {
  NetSession* s = netSession;
  if (!s || !s->mutex) return false;
  nlMutexLock(&s->mutex);
  bool running = s->threadRunning != 0;
  nlMutexUnlock(&s->mutex);
  return running;
}

}  // namespace

int HttpGetToFile(const char* server, const char* path, int port, const char* file) {
  if (SessionRunning()) return 0;  // its sockets would be closed under its worker
  char request[4096];
  if (path[0] != '/' || !Printable(path) || !Printable(server)) return 0;
  int length =
      snprintf(request, sizeof request,
               "GET %s HTTP/1.0\r\nHost:%s\r\nAccept: */*\r\nUser-Agent: Korvex game\r\n\r\n", path, server);
  if (length < 0 || length >= static_cast<int>(sizeof request)) return 0;

  int result = 0;
  NLsocket socket = NL_INVALID;
  FILE* out = nullptr;
  std::optional<ReplacingFile> saved;
  NLaddress address;
  if (!nlInit() || !nlSelectNetwork(NL_IP) || !nlEnable(NL_BLOCKING_IO) || !nlEnable(NL_SOCKET_STATS) ||
      !nlStringToAddr(server, &address)) {
    goto end;
  }
  nlSetAddrPort(&address, static_cast<NLushort>(port));
  socket = nlOpen(0, NL_TCP);
  if (socket == NL_INVALID || !nlConnect(socket, &address)) goto end;

  out = saved.emplace(file).stream();
  if (!out) printf("can't write to file: %s\n", file);
  if (nlWrite(socket, request, length) == NL_INVALID) goto end;

  {
    // The body starts after the first empty line, whether lines end in CR LF
    // or in LF alone.
    char buffer[4096];
    int lineFeeds = 0;
    long headerBytes = 0;
    int64_t bodyBytes = 0;
    bool failed = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(httpMaxSeconds);
    for (;;) {
      NLint n = nlRead(socket, buffer, 4095);
      if (n < 0) break;
      if (std::chrono::steady_clock::now() > deadline) {
        failed = true;
        break;
      }
      int start = 0;
      if (lineFeeds < 2) {
        while (start < n && lineFeeds < 2) {
          char c = buffer[start++];
          if (c == '\n')
            ++lineFeeds;
          else if (c != '\r')
            lineFeeds = 0;
        }
        headerBytes += start;
        if (lineFeeds < 2 && headerBytes > kHttpMaxHeader) {
          failed = true;
          break;
        }
      }
      bodyBytes += n - start;
      if (bodyBytes > httpMaxBody) {
        failed = true;
        break;
      }
      if (start < n && out &&
          fwrite(buffer + start, 1, static_cast<size_t>(n - start), out) != static_cast<size_t>(n - start)) {
        failed = true;
        break;
      }
    }
    // A reply whose header never ended is no reply: the old file stays.
    if (!failed && lineFeeds >= 2 && nlGetError() == NL_MESSAGE_END) result = 1;
  }

end:
  if (socket != NL_INVALID) nlClose(socket);
  nlShutdown();
  // Anything but a complete reply leaves the old file as it was.
  if (out && result == 1 && !saved->Commit()) result = 0;
  return result;
}

double DOWNLOADFILE(const RuntimeString& server, const RuntimeString& path, double port,
                    const RuntimeString& file) {
  return HttpGetToFile(server.CStr(), path.CStr(), SaturateToInt(port), file.CStr());
}
