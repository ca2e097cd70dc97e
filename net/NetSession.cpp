#include "net/NetSession.h"

#include <cstring>

NetSession::NetSession() { nlMutexInit(&mutex); }

namespace {
void PutInt32(uint8_t* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}
}  // namespace

void BuildNetMessage(uint8_t* out, uint8_t type, int32_t to, int32_t from) {
  memset(out, 0, kNetHeaderSize + 3);
  memcpy(out, "KVXN", 4);
  out[4] = type;
  PutInt32(out + 5, 0);
  PutInt32(out + 9, to);
  PutInt32(out + 13, from);
}
