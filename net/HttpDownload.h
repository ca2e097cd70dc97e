// DOWNLOADFILE: one HTTP/1.0 GET whose response body is stored in a file.
#pragma once
#include <cstdint>

#include "runtime/RuntimeString.h"

// 1 when the server ended the transfer by closing the connection after a
// whole header, else 0.
// The body goes to a temporary file beside the target, which replaces the
// target only on success: a failed download leaves the old file as it was.
// Refused without connecting: a path not starting with "/", control
// characters or spaces in the path or server, a request over 4096 bytes, a
// server that is not a numeric address, and a running network session.
// The HTTP status is not examined: an error page is stored like a body; nor
// is the length header: a body cut short by an orderly close is stored too.
int HttpGetToFile(const char* server, const char* path, int port, const char* file);

double DOWNLOADFILE(const RuntimeString& server, const RuntimeString& path, double port,
                    const RuntimeString& file);

// A header longer than this ends the download with 0.
constexpr int kHttpMaxHeader = 65536;
// The whole download may take at most this long.
constexpr int kHttpMaxSeconds = 600;
// A longer body ends the download with 0, the old file kept.
constexpr int64_t kHttpMaxBody = int64_t{1} << 30;
// The bounds in force: the two above unless a test lowers them.
extern int httpMaxSeconds;
extern int64_t httpMaxBody;
