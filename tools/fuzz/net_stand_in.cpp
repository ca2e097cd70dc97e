// The runtime globals the network library reads, for programs built from
// the network sources without the engine (the thread-sanitizer tests and the
// receive-path fuzz target).
#include "runtime/RuntimeGlobals.h"

NetSession* netSession = nullptr;
int32_t lastSenderId = 0;
