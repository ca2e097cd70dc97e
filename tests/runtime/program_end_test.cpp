/*
 * Tests how the runtime ends a program. Most cases run the exit probe in a scratch folder through
 * ProbeFolder and compare its whole output. That output is the shutdown line, the folder search
 * ExitToMenu prints, the attempt to exec a menu program in a fixed order, and the exit handlers
 * that follow when none starts. The in-process cases call ShutdownRuntime directly on engine
 * objects, sound, a network session connected to a loopback peer, crate slots and library lists.
 * They check which globals end null and that mixer releases happen while the mixer is open.
 * Mix_FreeChunk and Mix_FreeMusic are redefined here to log each release before calling the
 * library's own version.
 */
#include <SDL/SDL_mixer.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine3d/Rainbows3D.h"
#include "files/Crate.h"
#include "gfx2d/InputDevice.h"
#include "gfx2d/OpenGLRainbows.h"
#include "gfx2d/Sound.h"
#include "gfx2d/SoundCommands.h"
#include "net/NetSession.h"
#include "net/RawPeer.h"
#include "probe_runner.h"
#include "runtime/RuntimeGlobals.h"
#include "tests/ScratchFolder.h"

namespace {

// The lines ExitToMenu prints from the directory change to its end when no
// menu program could be started.
std::string FailedChain(const std::string& dir) {
  // The process id and the link read under /proc give the probe's path. Changing into its folder
  // reports 1, the change into /usr/gp2x reports 0, and the chain prints exit.
  return "get pid\nread link\nexepath via /proc/ = " + dir + "/exit_probe\nchdir(\"" + dir +
         "\") = 1\nchdir(\"/usr/gp2x\") = 0\nexit\n";
}

// What the screen device's exit-time clean-up prints, after the exit handlers.
const std::string kScreenCleanUp = "Cleaning up...";

}  // namespace

// One pass comes from the end call and one from exit(0) running the registered handler, so the
// output holds two passes before the late handler.
TEST(ProgramEnd, NormalEndWithoutMenuProgramRunsTheRoadTwiceThenTheOtherHandlers) {
  ProbeFolder f;
  ProbeResult r = f.Run("end");
  // exit(0) runs the registered ExitToMenu once more; it finds nothing to
  // release and lets the remaining exit handlers run.
  std::string once = "shutdown\n" + FailedChain(f.dir());
  EXPECT_EQ(r.output, "probe start\n" + once + once + "late handler\n" + kScreenCleanUp);
  EXPECT_EQ(r.status, 0);
}

// Each mode puts a different report between shutdown and the chain: the "-End On Line" header,
// then four numbers. In huge-error the first three reach 2147483647 and the last -2147483648. The
// data mode reports 20 first.
TEST(ProgramEnd, DebugReport) {
  ProbeFolder f;
  const struct {
    const char* mode;
    const char* report;
  } cases[] = {
      {"debug-end", "-End On Line\n0\n-1\n0\n0\n"},
      {"error9", "-End On Line\n9\n16\n17\n2\n"},
      {"huge-error", "-End On Line\n2147483647\n2147483647\n2147483647\n-2147483648\n"},
      {"data", "-End On Line\n20\n-1\n0\n0\n"},
  };
  for (const auto& c : cases) {
    ProbeResult r = f.Run(c.mode);
    std::string once = std::string("shutdown\n") + c.report + FailedChain(f.dir());
    // Only the data mode prints something before its end: its read line.
    std::string start = strcmp(c.mode, "data") == 0 ? "probe start\nread 1\n" : "probe start\n";
    EXPECT_EQ(r.output, start + once + once + "late handler\n" + kScreenCleanUp) << c.mode;
    EXPECT_EQ(r.status, 0) << c.mode;
  }
}

// Each case uses a fresh folder holding exactly one menu program. For the last case the chain also
// changes into /usr/gp2x, where that program lies. The started program prints the argv[0] it got
// and its working folder, and the .pge and .pgu files get argv[0] ending in .gpe and .gpu.
TEST(ProgramEnd, ExecChainTriesEachMenuProgramInOrder) {
  const struct {
    const char* file;
    const char* argv0;
    const char* folder;  // relative to the probe's folder
  } cases[] = {
      {"gp2xmenu.pge", "gp2xmenu.gpe", ""},
      {"gp2xmenu.pgu", "gp2xmenu.gpu", ""},
      {"gp2xmenu", "gp2xmenu", ""},
      {"usr/gp2x/gp2xmenu", "gp2xmenu", "/usr/gp2x"},
  };
  for (const auto& c : cases) {
    ProbeFolder f;
    f.AddMenu(c.file);
    ProbeResult r = f.Run("end");
    std::string chain = "shutdown\nget pid\nread link\nexepath via /proc/ = " + f.dir() +
                        "/exit_probe\nchdir(\"" + f.dir() + "\") = 1\n";
    if (c.folder[0]) chain += "chdir(\"/usr/gp2x\") = 1\n";
    // Everything printed before the exec reaches the pipe before the menu's own line.
    EXPECT_EQ(r.output,
              "probe start\n" + chain + "menu argv0=" + c.argv0 + " cwd=" + f.dir() + c.folder + "\n")
        << c.file;
    EXPECT_EQ(r.status, 7) << c.file;  // the menu program's own status
  }
}

// With both gp2xmenu and gp2xmenu.pgu present, the .pgu one starts, since it comes earlier in the
// order shown above.
TEST(ProgramEnd, EarlierMenuProgramWins) {
  ProbeFolder f;
  f.AddMenu("gp2xmenu");
  f.AddMenu("gp2xmenu.pgu");
  ProbeResult r = f.Run("end");
  EXPECT_NE(r.output.find("menu argv0=gp2xmenu.gpu "), std::string::npos) << r.output;
}

// exit(42) from elsewhere runs ExitToMenu only once, as a handler. With no menu program to start,
// the process keeps status 42.
TEST(ProgramEnd, ExitElsewhereEndsThroughTheHandlerAndKeepsItsStatus) {
  ProbeFolder f;
  ProbeResult r = f.Run("exit42");
  EXPECT_EQ(r.output, "probe start\nshutdown\n" + FailedChain(f.dir()) + "late handler\n" + kScreenCleanUp);
  EXPECT_EQ(r.status, 42);
}

// Here the handler's exec replaces the process: no late handler or clean-up line appears, and the
// status is the menu program's 7.
TEST(ProgramEnd, ExitHandlerReachingTheMenuProgramReplacesTheProcess) {
  ProbeFolder f;
  f.AddMenu("gp2xmenu.pge");
  ProbeResult r = f.Run("exit42");
  EXPECT_EQ(r.output, "probe start\nshutdown\nget pid\nread link\nexepath via /proc/ = " + f.dir() +
                          "/exit_probe\nchdir(\"" + f.dir() +
                          "\") = 1\nmenu argv0=gp2xmenu.gpe cwd=" + f.dir() + "\n");
  EXPECT_EQ(r.status, 7);
}

// After the fatal line the output holds just one more pass and nothing else, no late handler and
// no clean-up, and the status stays 0.
TEST(ProgramEnd, FatalErrorInsideAnExitHandlerDoesNotReenterExit) {
  ProbeFolder f;
  ProbeResult r = f.Run("fatal-in-handler");
  std::string once = "shutdown\n" + FailedChain(f.dir());
  EXPECT_EQ(r.output, "probe start\n" + once + once + "fatal in handler\n" + once);
  EXPECT_EQ(r.status, 0);
}

// The call mode first prints shutdown, then execs the target with its full path as argv[0] from
// the working folder /. A missing target prints "failed to call:", and the program then ends as a
// normal end does, with two passes.
TEST(ProgramEnd, CallProgram) {
  ProbeFolder f;
  f.AddMenu("other");
  std::string target = f.dir() + "/other";
  ProbeResult r = f.Run("call '" + target + "'");
  EXPECT_EQ(r.output, "probe start\nshutdown\nmenu argv0=" + target + " cwd=/\n");
  EXPECT_EQ(r.status, 7);

  ProbeResult missing = f.Run("call /no/such/program");
  std::string once = "shutdown\n" + FailedChain(f.dir());
  EXPECT_EQ(missing.output, "probe start\nshutdown\nfailed to call: /no/such/program\n" + once + once +
                                "late handler\n" + kScreenCleanUp);
  EXPECT_EQ(missing.status, 0);
}

// Each argument is followed by one blank, and quoted words arrive as one argument, so the line
// ends with "x ]".
TEST(ProgramEnd, CommandLineHasEveryArgumentWithATrailingBlank) {
  ProbeFolder f;
  ProbeResult r = f.Run("cmdline 'two words' x");
  std::string expected = "[" + f.dir() + "/exit_probe cmdline two words x ]\n";
  EXPECT_EQ(r.output.substr(0, r.output.find("shutdown")), "probe start\n" + expected);
}

TEST(ProgramEnd, ExecutableFolderCut) {
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {
      {"/home/gp2x/game/zabbermaw", "/home/gp2x/game"},
      {"./", "."},
      {"zabbermaw", "zabbermaw"},    // no separator: the whole path
      {"/zabbermaw", "/zabbermaw"},  // index 0 is not examined
      {"C:\\games\\zm.exe", "C:\\games"},
      {"a/b/", "a/b"},
  };
  for (const auto& c : cases) {
    // The function writes into its argument, so each path is first copied into writable storage.
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%s", c.path);
    EXPECT_STREQ(ExecutableFolderCut(buffer), c.folder) << c.path;
  }
}

// ResolveExecutableFolder changes into the test binary's folder and returns it. Its trace starts
// with the /proc lookup and contains the successful chdir; the old working folder is restored at
// the end.
TEST(ProgramEnd, ResolveExecutableFolderChangesIntoTheTestsFolder) {
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  testing::internal::CaptureStdout();
  RuntimeString folder = ResolveExecutableFolder();
  std::string out = testing::internal::GetCapturedStdout();
  char now[4096];
  ASSERT_NE(getcwd(now, sizeof now), nullptr);
  EXPECT_STREQ(folder.CStr(), now);
  EXPECT_EQ(out.rfind("get pid\nread link\nexepath via /proc/ = ", 0), 0u) << out;
  EXPECT_NE(out.find(std::string("chdir(\"") + now + "\") = 1\n"), std::string::npos) << out;
  ASSERT_EQ(chdir(before), 0);
}

namespace {

// Builds a player with the given id and that many queued one-byte messages, each kept under the
// queue byte limit. It appends the player for ShutdownRuntime to free.
NetPlayer* AddPlayer(NetPlayerList& list, int32_t id, int queued) {
  NetPlayer* p = new NetPlayer;
  p->id = id;
  for (int i = 0; i < queued; ++i) p->messages.Keep(1, "m", 1, kNetMaxQueuedBytes);
  list.Append(p);
  return p;
}

// A layer connection to a scripted peer on loopback: the session's main
// socket, and the peer's end of it.
NLsocket ConnectToPeer(int* peer) {
  // Binds the network layer to loopback before it starts. A raw listener then accepts the layer's
  // reliable connection, so the test can read the bytes the session sends.
  setenv("KORVEX_NET_BIND", "127.0.0.1", 1);
  nlInit();
  uint16_t port;
  int listener = rawpeer::Listen(&port);
  NLsocket s = nlOpen(0, NL_RELIABLE_PACKETS);
  NLaddress a;
  nlStringToAddr("127.0.0.1", &a);
  nlSetAddrPort(&a, port);
  EXPECT_TRUE(nlConnect(s, &a));
  *peer = rawpeer::Accept(listener);
  close(listener);
  return s;
}

}  // namespace

// Each release of a sample or a music by the mixer, with whether the mixer
// was still open: this program's stand-ins record it and pass the call on.
std::vector<std::string> mixerReleases;

// Mix_QuerySpec returns nonzero only while the mixer is open, so each record says whether the
// release came before the mixer closed.
void RecordRelease(const char* what) {
  mixerReleases.push_back(std::string(what) +
                          (Mix_QuerySpec(nullptr, nullptr, nullptr) ? " open" : " closed"));
}

template <typename T>
void PassOn(const char* name, T* object) {
  // RTLD_NEXT finds the next definition after this program's, so SDL_mixer's own function still
  // frees the object.
  reinterpret_cast<void (*)(T*)>(dlsym(RTLD_NEXT, name))(object);
}

extern "C" void Mix_FreeChunk(Mix_Chunk* chunk) {
  RecordRelease("sample");
  PassOn("Mix_FreeChunk", chunk);
}

extern "C" void Mix_FreeMusic(Mix_Music* music) {
  RecordRelease("music");
  PassOn("Mix_FreeMusic", music);
}

// A sample loaded into slot 3 and music started from the same file must both be released before
// the mixer closes, music first. The dummy audio driver lets the mixer open without sound hardware
// unless a driver is already set.
TEST(Shutdown, ReleasesTheMusicAndTheSamplesWhileTheMixerIsOpen) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  soundSystem = new SoundSystem;
  soundSlots = new SoundSample[kSoundSlotCount];
  ASSERT_TRUE(soundSystem->opened);
  RuntimeString sample(GAME_SAMPLE_PATH);
  LOADSAMPLE(sample, 3, 0);
  ASSERT_NE(soundSlots[3].chunk, nullptr);
  testing::internal::CaptureStdout();
  PLAYMUSIC(RuntimeString(GAME_SAMPLE_PATH));
  ASSERT_NE(currentMusic, nullptr);
  mixerReleases.clear();
  ShutdownRuntime();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(currentMusic, nullptr);
  EXPECT_EQ(mixerReleases, (std::vector<std::string>{"music open", "sample open"}));
}

// Every engine global is set first. Two calls must each print shutdown and leave all but engine3D
// null, so the second call finds nothing to release; the test deletes the 3D engine itself.
TEST(Shutdown, ReleasesEveryEngineObjectButThe3DEngineAndIsSafeTwice) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  graphics = new OpenGLRainbows;
  inputDevice = new InputDevice;
  soundSystem = new SoundSystem;
  soundSlots = new SoundSample[kSoundSlotCount];
  netSession = new NetSession;
  Rainbows3D* engine = new Rainbows3D(graphics);
  engine3D = engine;

  testing::internal::CaptureStdout();
  ShutdownRuntime();
  ShutdownRuntime();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "shutdown\nshutdown\n");
  EXPECT_EQ(graphics, nullptr);
  EXPECT_EQ(inputDevice, nullptr);
  EXPECT_EQ(soundSystem, nullptr);
  EXPECT_EQ(soundSlots, nullptr);
  EXPECT_EQ(netSession, nullptr);
  EXPECT_EQ(currentMusic, nullptr);
  EXPECT_EQ(engine3D, engine);  // lives until the process ends
  engine3D = nullptr;
  delete engine;
}

// Local players 5 and 0x01020304 must get leave messages and player -1 none; the remote player and
// the message nodes are only freed. The thread clears threadRunning only after it sees
// stopRequested under the mutex, the handshake ShutdownRuntime must complete before returning.
TEST(Shutdown, NetSessionSendsLeaveMessagesStopsTheWorkerAndFreesEverything) {
  int peer;
  NetSession* s = new NetSession;
  s->mainSocket = ConnectToPeer(&peer);
  AddPlayer(s->localPlayers, 5, 2);
  AddPlayer(s->localPlayers, -1, 0);  // unregistered: no leave message
  AddPlayer(s->localPlayers, 0x01020304, 1);
  AddPlayer(s->remotePlayers, 9, 3);
  s->inbound.Append(new NetMessageNode);
  s->replies.Append(new NetMessageNode);

  // A worker that runs until it sees the stop request.
  s->stopRequested = 0;
  s->threadRunning = 1;
  std::atomic<bool> sawStop{false};
  std::thread worker([s, &sawStop] {
    for (;;) {
      nlMutexLock(&s->mutex);
      bool stop = s->stopRequested;
      if (stop) s->threadRunning = 0;
      nlMutexUnlock(&s->mutex);
      if (stop) break;
      usleep(100);
    }
    sawStop = true;
  });

  netSession = s;
  testing::internal::CaptureStdout();
  ShutdownRuntime();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "shutdown\n");
  worker.join();
  EXPECT_TRUE(sawStop);
  EXPECT_EQ(netSession, nullptr);

  // The two frames differ only in the four bytes from offset 13, which hold the player id low byte
  // first. They arrive in the order the players were added.
  const std::vector<uint8_t> first{'K', 'V', 'X', 'N', 4, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0};
  const std::vector<uint8_t> second{'K', 'V', 'X', 'N', 4, 0, 0, 0, 0, 0, 0, 0, 0, 4, 3, 2, 1, 0, 0, 0};
  EXPECT_EQ(rawpeer::ReadFrame(peer), first);
  EXPECT_EQ(rawpeer::ReadFrame(peer), second);
  // The main socket was closed: the peer reads the end of the stream.
  EXPECT_TRUE(rawpeer::SeesEnd(peer));
  close(peer);
}

// A local player with a negative id is not registered, so the peer's next read returns 0: the
// stream ended without a leave frame.
TEST(Shutdown, NoLeaveMessageWithoutRegisteredLocalPlayers) {
  int peer;
  NetSession* s = new NetSession;
  s->mainSocket = ConnectToPeer(&peer);
  AddPlayer(s->localPlayers, -3, 0);
  netSession = s;
  testing::internal::CaptureStdout();
  ShutdownRuntime();
  testing::internal::GetCapturedStdout();
  uint8_t extra;
  EXPECT_EQ(read(peer, &extra, 1), 0);
  close(peer);
}

// Shutdown still completes here and prints nothing beyond its own line.
TEST(Shutdown, LeaveMessageToAClosedSocketIsIgnored) {
  NetSession* s = new NetSession;
  s->mainSocket = -1;  // no connection: the write fails, once more, then on
  AddPlayer(s->localPlayers, 1, 0);
  netSession = s;
  testing::internal::CaptureStdout();
  ShutdownRuntime();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "shutdown\n");
  EXPECT_EQ(netSession, nullptr);
}

// The peer never reads, so the loop fills the send space until a write fails or 100000 writes
// pass. Shutdown must then give up on the leave message rather than block.
TEST(Shutdown, LeaveMessageToAPeerThatNeverReadsIsGivenUp) {
  int peer;
  NetSession* s = new NetSession;
  s->mainSocket = ConnectToPeer(&peer);
  std::vector<uint8_t> fill(1000, 0);
  for (int i = 0; i < 100000 && nlWrite(s->mainSocket, fill.data(), 1000) > 0; ++i) {
  }
  AddPlayer(s->localPlayers, 2, 0);
  netSession = s;
  testing::internal::CaptureStdout();
  ShutdownRuntime();  // returns although no byte of the message fits
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "shutdown\n");
  EXPECT_EQ(netSession, nullptr);
  close(peer);
}

// threadRunning stays 1 with no thread to clear it, so shutdown's wait ends on its own. The report
// line follows shutdown, and the global is still nulled.
TEST(Shutdown, AWorkerThatNeverStopsIsReportedAndTheEndGoesOn) {
  NetSession* s = new NetSession;
  s->stopRequested = 0;
  s->threadRunning = 1;         // nobody will ever clear it
  static NetSession* kept = s;  // the release keeps it for the lost worker
  netSession = kept;
  testing::internal::CaptureStdout();
  ShutdownRuntime();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "shutdown\nnetwork worker did not stop\n");
  EXPECT_EQ(netSession, nullptr);
}

// Each crate records a temporary file path. ShutdownRuntime nulls both slots, and neither file
// exists afterwards.
TEST(Shutdown, CrateSlotsAreResetWhichRemovesTheirTemporaryFiles) {
  const std::string firstFile = MakeScratchFile("korvex-crate-a");
  const std::string secondFile = MakeScratchFile("korvex-crate-b");
  const char* first = firstFile.c_str();
  const char* second = secondFile.c_str();
  firstCrate = new Crate;
  secondCrate = new Crate;
  snprintf(firstCrate->lastTempFile, Crate::kPathSize, "%s", first);
  snprintf(secondCrate->lastTempFile, Crate::kPathSize, "%s", second);
  testing::internal::CaptureStdout();
  ShutdownRuntime();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(firstCrate, nullptr);
  EXPECT_EQ(secondCrate, nullptr);
  EXPECT_NE(access(first, F_OK), 0);
  EXPECT_NE(access(second, F_OK), 0);
}

// The handle list here is one entry longer than the names list. CloseLibraries closes the libm
// handle, passes over the null one, and frees both arrays, leaving data null and capacity 0.
TEST(Shutdown, CloseLibrariesClosesEveryHandleAndEmptiesBothLists) {
  void* handle = dlopen("libm.so.6", RTLD_NOW);
  ASSERT_NE(handle, nullptr);
  libraryNames.Append(RuntimeString("libm"));
  libraryHandles.Append(handle);
  libraryHandles.Append(nullptr);  // a name without a handle is skipped
  CloseLibraries();
  EXPECT_EQ(libraryNames.data, nullptr);
  EXPECT_EQ(libraryNames.count, 0);
  EXPECT_EQ(libraryHandles.data, nullptr);
  EXPECT_EQ(libraryHandles.capacity, 0);
  CloseLibraries();  // again at exit: nothing left to close
  EXPECT_EQ(libraryHandles.count, 0);
}
