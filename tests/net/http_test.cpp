// The download against scripted loopback servers (byte-level cases) and
// against a real HTTP server on loopback.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/HttpDownload.h"
#include "net/NetCommands.h"
#include "net/RawPeer.h"
#include "tests/FileProbes.h"
#include "runtime/RuntimeGlobals.h"
#include "tests/ScratchFolder.h"
#include "tests/SignalledChild.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

enum class End { kClose, kReset, kSilent };

class Download : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KORVEX_NET_BIND", "127.0.0.1", 1);
    folder = MakeScratchFolder("korvex-http");
    target = folder + "/target.bin";
    WriteFile(target, "old contents");
    listener = rawpeer::Listen(&port);
  }
  void TearDown() override {
    nlSetReadTimeout(NL_DEFAULT_READ_TIMEOUT_MS);
    close(listener);
    std::string command = "rm -rf '" + folder + "'";
    EXPECT_EQ(system(command.c_str()), 0);
  }

  // Serves one connection: reads the request, sends each chunk with its own
  // write, then ends as told. Returns the download's result.
  int Serve(const std::vector<std::string>& chunks, End end, const std::string& path = "/file") {
    // A silent server ends at a short read timeout; the others are given the
    // default one, so a server thread held up on a loaded machine is waited for.
    nlSetReadTimeout(end == End::kSilent ? 300 : NL_DEFAULT_READ_TIMEOUT_MS);
    std::atomic<bool> finished{false};
    std::thread server([&] {
      int c = rawpeer::Accept(listener);
      if (c < 0) return;
      request.clear();
      char buffer[8192];
      while (request.find("\r\n\r\n") == std::string::npos && rawpeer::WaitReadable(c)) {
        ssize_t n = recv(c, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
      }
      for (const std::string& chunk : chunks) {
        rawpeer::SendBytes(c, chunk.data(), chunk.size());
        usleep(20000);  // lets the chunks arrive as separate reads
      }
      if (end == End::kReset) {
        linger hard{1, 0};
        setsockopt(c, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      }
      while (end == End::kSilent && !finished) usleep(1000);
      close(c);
    });
    int result = HttpGetToFile("127.0.0.1", path.c_str(), port, target.c_str());
    finished = true;
    server.join();
    return result;
  }

  // True when nobody connected to the scripted server.
  bool NoConnection() {
    int flags = fcntl(listener, F_GETFL);
    fcntl(listener, F_SETFL, flags | O_NONBLOCK);
    int c = accept(listener, nullptr, nullptr);
    fcntl(listener, F_SETFL, flags);
    if (c >= 0) close(c);
    return c < 0;
  }

  std::string folder, target, request;
  int listener = -1;
  uint16_t port = 0;
};

TEST_F(Download, TheBodyAfterTheFirstEmptyLineIsStored) {
  struct Case {
    const char* what;
    std::vector<std::string> chunks;
    End end;
    int result;
    std::string file;
  };
  const std::string old = "old contents";
  const Case cases[] = {
      {"CR LF lines", {"HTTP/1.0 200 OK\r\nServer: s\r\n\r\nabc"}, End::kClose, 1, "abc"},
      {"bare LF lines", {"HTTP/1.0 200 OK\nServer: s\n\nabc"}, End::kClose, 1, "abc"},
      {"header split over reads",
       {"HTTP/1.0 200 OK\r", "\nServer: s\r\n", "\r", "\nab", "c"},
       End::kClose,
       1,
       "abc"},
      {"header ending with a read",
       {"HTTP/1.0 200 OK\r\n\r\n", "abc", "\r\n\r\ndef"},
       End::kClose,
       1,
       "abc\r\n\r\ndef"},
      {"header only", {"HTTP/1.0 200 OK\r\nServer: s\r\n\r\n"}, End::kClose, 1, ""},
      {"error page kept as the body", {"HTTP/1.0 404 Not Found\r\n\r\nmissing"}, End::kClose, 1, "missing"},
      {"reset in the body", {"HTTP/1.0 200 OK\r\n\r\npart of it"}, End::kReset, 0, old},
      {"silent server", {}, End::kSilent, 0, old},
      {"silent in the body", {"HTTP/1.0 200 OK\r\n\r\nab"}, End::kSilent, 0, old},
      {"endless header", {std::string(kHttpMaxHeader + 5000, 'h')}, End::kClose, 0, old},
      {"closed before any reply", {}, End::kClose, 0, old},
      {"closed inside the status line", {"HTTP/1.0 2"}, End::kClose, 0, old},
      {"closed inside the header", {"HTTP/1.0 200 OK\r\nServer: s"}, End::kClose, 0, old},
      {"closed without the empty line", {"HTTP/1.0 200 OK\r\nServer: s\r\n"}, End::kClose, 0, old},
      {"one line feed short, bare LF", {"HTTP/1.0 200 OK\n"}, End::kClose, 0, old},
  };
  for (const Case& c : cases) {
    WriteFile(target, old);
    EXPECT_EQ(Serve(c.chunks, c.end), c.result) << c.what;
    EXPECT_EQ(ReadFile(target), c.file) << c.what;
  }
  // No temporary file is left behind.
  std::string list = "ls -A '" + folder + "'";
  FILE* p = popen(list.c_str(), "r");
  char names[256] = {};
  size_t n = fread(names, 1, sizeof names - 1, p);
  pclose(p);
  EXPECT_EQ(std::string(names, n), "target.bin\n");
}

TEST_F(Download, TheBodySizeAndTheWholeTimeAreBounded) {
  const std::string old = "old contents";
  httpMaxBody = 10000;
  const std::string header = "HTTP/1.0 200 OK\r\n\r\n";
  EXPECT_EQ(Serve({header + std::string(6000, 'a'), std::string(4000, 'b')}, End::kClose), 1);
  EXPECT_EQ(ReadFile(target), std::string(6000, 'a') + std::string(4000, 'b'));  // just at the bound
  WriteFile(target, old);
  EXPECT_EQ(Serve({header + std::string(6000, 'a'), std::string(4001, 'b')}, End::kClose), 0);
  EXPECT_EQ(ReadFile(target), old);
  httpMaxBody = kHttpMaxBody;

  // A server that never stops sending, slowly enough that no read waits
  // long, is ended by the bound on the whole download.
  httpMaxSeconds = 1;
  std::vector<std::string> trickle{header};
  for (int i = 0; i < 40; ++i) trickle.push_back("x");  // 20 ms apart: 0.8 s
  trickle.resize(100, "y");                             // past the bound
  EXPECT_EQ(Serve(trickle, End::kClose), 0);
  EXPECT_EQ(ReadFile(target), old);
  httpMaxSeconds = kHttpMaxSeconds;
  // No temporary file is left behind.
  EXPECT_EQ(system(("test \"$(ls -A '" + folder + "')\" = target.bin").c_str()), 0);
}

TEST_F(Download, TheRequestIsExactAndLongOrUnsafeOnesAreRefused) {
  EXPECT_EQ(Serve({"HTTP/1.0 200 OK\r\n\r\nx"}, End::kClose, "/dir/a.bin?x=1"), 1);
  EXPECT_EQ(
      request,
      "GET /dir/a.bin?x=1 HTTP/1.0\r\nHost:127.0.0.1\r\nAccept: */*\r\nUser-Agent: Korvex game\r\n\r\n");
  // The longest request that fits: path and server take 4033 characters.
  std::string longest = "/" + std::string(4033 - 9 - 1, 'p');
  EXPECT_EQ(Serve({"HTTP/1.0 200 OK\r\n\r\nlong"}, End::kClose, longest), 1);
  EXPECT_EQ(request.size(), 4095u);
  EXPECT_EQ(ReadFile(target), "long");

  struct Case {
    std::string server, path;
  };
  const Case refused[] = {
      {"127.0.0.1", longest + "p"}, {"127.0.0.1", "no-slash"},
      {"127.0.0.1", "/a b"},        {"127.0.0.1", "/a\r\nX-Injected: 1"},
      {"127.0.0.1", "/a\tb"},       {"127.0.0.1", "/\x7f"},
      {"127.0.0.1\r\nX: 1", "/"},   {"", "/"},
      {"localhost", "/"},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(HttpGetToFile(c.server.c_str(), c.path.c_str(), port, target.c_str()), 0) << c.path.size();
    EXPECT_TRUE(NoConnection()) << c.server << c.path.substr(0, 20);
    EXPECT_EQ(ReadFile(target), "long");
  }
}

TEST_F(Download, AnUnwritableTargetIsReportedAndTheTransferStillRuns) {
  target = folder + "/no-such-folder/x.bin";
  testing::internal::CaptureStdout();
  int result = Serve({"HTTP/1.0 200 OK\r\n\r\nbody"}, End::kClose);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "can't write to file: " + target + "\n");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ReadFile(target), "<missing>");
}

// The target is found as every other file is, without regard to the letter
// case of its last name part, and any name a plain open takes also saves.
TEST_F(Download, TheTargetIsMatchedIgnoringCaseAndLongNamesSave) {
  unlink(target.c_str());
  WriteFile(folder + "/DATA.BIN", "old");
  target = folder + "/data.bin";
  EXPECT_EQ(Serve({"HTTP/1.0 200 OK\r\n\r\nnew"}, End::kClose), 1);
  EXPECT_EQ(ReadFile(folder + "/DATA.BIN"), "new");
  EXPECT_EQ(ReadFile(folder + "/data.bin"), "<missing>");
  for (size_t length : {244, 250, 255}) {
    target = folder + "/" + std::string(length, 'L');
    EXPECT_EQ(Serve({"HTTP/1.0 200 OK\r\n\r\nlong name"}, End::kClose), 1) << length;
    EXPECT_EQ(ReadFile(target), "long name") << length;
  }
  EXPECT_EQ(FolderEntries(folder).size(), 4u) << "no temporary file is left";
}

TEST_F(Download, ARunningSessionRefusesTheDownloadAndKeepsItsSockets) {
  netSession = new NetSession;
  ASSERT_EQ(HostSession(*netSession, 0), 1);
  EXPECT_EQ(DOWNLOADFILE(RuntimeString("127.0.0.1"), RuntimeString("/"), port, RuntimeString(target.c_str())),
            0);
  EXPECT_TRUE(NoConnection());
  EXPECT_EQ(std::string(ADDPLAYER(RuntimeString("still")).CStr()), "101");
  ReleaseNetSession(netSession);
  netSession = nullptr;
  EXPECT_EQ(Serve({"HTTP/1.0 200 OK\r\n\r\nafter"}, End::kClose), 1);  // afterwards it works
}

TEST_F(Download, AFileOfMegabytesFromARealServer) {
  std::string served = folder + "/www";
  ASSERT_EQ(mkdir(served.c_str(), 0755), 0);
  std::string data(3 * 1024 * 1024 + 777, '\0');
  std::mt19937 random(19);
  for (char& c : data) c = static_cast<char>(random());
  WriteFile(served + "/big.bin", data);

  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t server = fork();
  ASSERT_GE(server, 0);
  if (server == 0) {
    dup2(out[1], 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    DefaultEndSignals();
    execlp("python3", "python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
           served.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  // "Serving HTTP on 127.0.0.1 port N (...)": the port the system gave it.
  std::string line;
  char c;
  // Python may take long to start on a loaded machine: allow it a minute.
  while (line.find(')') == std::string::npos && rawpeer::WaitReadable(out[0], 60000) &&
         read(out[0], &c, 1) == 1)
    line += c;
  int serverPort = 0;
  size_t at = line.find(" port ");
  if (at != std::string::npos) serverPort = atoi(line.c_str() + at + 6);
  ASSERT_GT(serverPort, 0) << line;

  nlSetReadTimeout(NL_DEFAULT_READ_TIMEOUT_MS);
  EXPECT_EQ(HttpGetToFile("127.0.0.1", "/big.bin", serverPort, target.c_str()), 1);
  std::string got = ReadFile(target);
  EXPECT_EQ(got.size(), data.size());
  EXPECT_TRUE(got == data);
  EXPECT_EQ(HttpGetToFile("127.0.0.1", "/missing.bin", serverPort, target.c_str()), 1);  // its error page
  EXPECT_NE(ReadFile(target).find("404"), std::string::npos);

  kill(server, SIGTERM);
  int status;
  waitpid(server, &status, 0);
  close(out[0]);
}

}  // namespace
