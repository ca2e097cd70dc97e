#include "runtime/RuntimeGlobals.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

#include "platform/SystemPaths.h"
#include "runtime/Convert.h"
#include "runtime/InitOrder.h"

namespace {

// Storage for a global whose destruction is an explicit exit handler, so no
// compiler-registered destructor runs at a link-order-dependent moment.
template <typename T>
union NoDestroy {
  T value;
  constexpr NoDestroy() : value() {}
  ~NoDestroy() {}
};

NoDestroy<RuntimeString> windowTitleStore;
NoDestroy<RuntimeString> commandLineStore;
NoDestroy<GrowArray<RuntimeString>> libraryNamesStore;
NoDestroy<GrowArray<void*>> libraryHandlesStore;

// Set once exit has begun (our own exit(0) or the exit handler running), so
// nothing calls exit again from inside an exit handler.
bool insideExit = false;

}  // namespace

int32_t screenWidth = 0;
int32_t screenHeight = 0;
int32_t framesPerSecond = 0;
int32_t fullScreen = 0;
int32_t screenOption = 0;
int32_t inputOption = 0;
int32_t inputMode = 0;
int32_t inputHandle = 0;
int32_t debugMode = 0;

RuntimeString& windowTitle = windowTitleStore.value;
RuntimeString& commandLine = commandLineStore.value;

double errorNumber = 0;
double errorLine = 0;
double currentLine = 0;
double lineTag = 0;

uint8_t exitComboEnabled = 1;
uint8_t runtimeFlag = 0;
double thisFrameTime = 0;
double previousFrameTime = 0;
double timerOrigin = 0;
int32_t currentFont = 0;
Mix_Music* currentMusic = nullptr;
DataBlock* currentData = nullptr;
int32_t lastSenderId = 0;

OpenGLRainbows* graphics = nullptr;
Rainbows3D* engine3D = nullptr;
NetSession* netSession = nullptr;
InputDevice* inputDevice = nullptr;
SoundSystem* soundSystem = nullptr;
SoundSample* soundSlots = nullptr;
Crate* firstCrate = nullptr;
Crate* secondCrate = nullptr;

GrowArray<RuntimeString>& libraryNames = libraryNamesStore.value;
GrowArray<void*>& libraryHandles = libraryHandlesStore.value;

// Static initialisation of the runtime unit, after the renderer, the 2D and
// 3D engines and before the game (see runtime/InitOrder.h). The exit handlers
// registered here run in the reverse order.
namespace {

void InitRuntimeGlobals() {
  libraryHandles.growStep = 128;
  libraryHandles.minCapacity = 512;
  libraryNames.growStep = 128;
  libraryNames.minCapacity = 512;
  atexit(CloseLibraries);
  atexit(FlushLineFile);
  atexit(CloseAllChannels);
  atexit(FlushIniTable);
  atexit(DestroyCommandLine);
}

void InitWindowTitle() { atexit(DestroyWindowTitle); }

}  // namespace

KORVEX_STATIC_INIT(KORVEX_INIT_RUNTIME, RuntimeStaticInit) {
  InitRuntimeGlobals();
  InitWindowTitle();
}

void DestroyCommandLine() { commandLine.~RuntimeString(); }
void DestroyWindowTitle() { windowTitle.~RuntimeString(); }

void BuildCommandLine(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    commandLine += argv[i];
    commandLine += " ";
  }
}

void SetErrorNumber(double number) {
  errorNumber = number;
  errorLine = currentLine;
}

void SetCurrentLine(double tag, double line) {
  lineTag = tag;
  currentLine = line;
}

double ENDPROGRAM() {
  SetErrorNumber(NoError);
  ExitToMenu();
}

namespace {

int ChangeFolder(const char* path, const char* shown) {
  int ok = chdir(path) == 0 ? 1 : 0;
  printf("chdir(\"%s\") = %d\n", shown, ok);
  return ok;
}

void PrintReport() {
  puts("-End On Line");
  printf("%d\n", SaturateToInt(errorNumber));
  printf("%d\n", SaturateToInt(errorLine - 1));
  printf("%d\n", SaturateToInt(currentLine));
  printf("%d\n", SaturateToInt(lineTag));
}

// Writes back what the exit handlers would, for an exec that skips them.
void WriteBackStores() {
  FlushIniTable();
  CloseAllChannels();
  FlushLineFile();
}

void Exec(const char* path, const char* arg0) {
  fflush(stdout);  // an exec that succeeds drops whatever is still buffered
  execl(path, arg0, static_cast<char*>(nullptr));
}

// Everything ExitToMenu does up to its exit call; returns only when no menu
// program could be started.
void RunExitSequence() {
  ShutdownRuntime();
  if (debugMode) PrintReport();
  WriteBackStores();
  ResolveExecutableFolder();
  fflush(stdout);
  if (system("sync") == -1) {
    // Nothing to do: the file systems are synced by the kernel eventually.
  }
  Exec("gp2xmenu.pge", "gp2xmenu.gpe");
  Exec("gp2xmenu.pgu", "gp2xmenu.gpu");
  Exec("gp2xmenu", "gp2xmenu");
  std::string menuFolder = platform::HostPath("/usr/gp2x");
  ChangeFolder(menuFolder.c_str(), "/usr/gp2x");
  Exec("gp2xmenu", "gp2xmenu");
  puts("exit");
  fflush(stdout);
}

// The registered exit handler: the same road, but it returns so that exit
// goes on with the remaining handlers.
void ExitToMenuAtExit() {
  insideExit = true;
  RunExitSequence();
}

}  // namespace

void RegisterExitToMenu() { atexit(ExitToMenuAtExit); }

void ExitToMenu() {
  if (insideExit) {
    // A fatal error while the exit handlers run: exit must not be re-entered.
    RunExitSequence();
    _exit(0);
  }
  RunExitSequence();
  insideExit = true;
  exit(0);
}

void CALLPROGRAM(const RuntimeString& path) {
  ShutdownRuntime();
  WriteBackStores();
  fflush(stdout);
  execl(path.CStr(), path.CStr(), static_cast<char*>(nullptr));
  printf("failed to call: %s\n", path.CStr());
  ENDPROGRAM();
}

const char* ExecutableFolderCut(char* path) {
  for (size_t i = strlen(path); i >= 1; --i) {
    if (path[i] == '/' || path[i] == '\\') {
      path[i] = 0;
      break;
    }
  }
  return path;
}

RuntimeString ResolveExecutableFolder() {
  puts("get pid");
  int pid = static_cast<int>(getpid());
  char linkName[64];
  snprintf(linkName, sizeof linkName, "/proc/%d/exe", pid);
  puts("read link");
  char linkPath[513];
  char resolved[PATH_MAX + 1];
  char* path;
  ssize_t n = readlink(linkName, linkPath, 512);
  if (n != -1) {
    linkPath[n] = 0;
    printf("exepath via /proc/ = %s\n", linkPath);
    path = linkPath;
  } else {
    puts("exepath via /proc/ failed");
    const char* underscore = getenv("_");
    if (underscore && realpath(underscore, resolved) && resolved[0]) {
      printf("getenv(\"_\") returns: %s\n", resolved);
      path = resolved;
    } else {
      puts("exepath totally failed");
      snprintf(linkPath, sizeof linkPath, "./");
      path = linkPath;
    }
  }
  ExecutableFolderCut(path);
  ChangeFolder(path, path);
  return RuntimeString(path);
}
