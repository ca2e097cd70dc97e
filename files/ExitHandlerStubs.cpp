// Temporary: empty exit handlers for the file channels, the line-file cache
// and the INI store until their own definitions are in; weak, so the real
// ones win wherever they are linked. Delete this file when they land.
#include "runtime/RuntimeGlobals.h"

__attribute__((weak)) void CloseAllChannels() {}
__attribute__((weak)) void FlushLineFile() {}
__attribute__((weak)) void FlushIniTable() {}
