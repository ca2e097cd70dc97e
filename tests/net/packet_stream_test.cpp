// The packet stream apart from the layer, over a local socket pair.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "net/PacketStream.h"

namespace {

struct Pair {
  Pair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fd), 0); }
  ~Pair() {
    close(fd[0]);
    close(fd[1]);
  }
  void Put(std::vector<uint8_t> bytes) {
    ASSERT_EQ(write(fd[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  int fd[2];
};

TEST(PacketStream, PacketsComeWholeAndABegunOneStallsOut) {
  Pair p;
  netstream::PacketReader in;
  p.Put({0, 3, 'a'});
  EXPECT_EQ(in.Pump(p.fd[0], 1000), 0);
  p.Put({'b', 'c', 0});
  EXPECT_EQ(in.Pump(p.fd[0], 1000), 1);
  uint8_t got[4];
  EXPECT_EQ(in.Take(got, 2), -1);  // longer than the buffer: dropped
  p.Put({2, 'd'});
  EXPECT_EQ(in.Pump(p.fd[0], 50), 0);
  usleep(100000);
  EXPECT_EQ(in.Pump(p.fd[0], 50), -1);
  EXPECT_EQ(in.Ended(), netstream::End::kBroken);

  Pair q;
  netstream::PacketReader framing;
  q.Put({0xFF, 0xFF});  // a length no packet has
  EXPECT_EQ(framing.Pump(q.fd[0], 1000), -1);
  EXPECT_EQ(framing.Ended(), netstream::End::kBroken);
}

TEST(PacketStream, OutputWaitsUntilTakenAndItsPeerIsCutOnlyWhenDeaf) {
  Pair p;
  netstream::PacketWriter out(256 * 1024);
  std::vector<uint8_t> packet(1000, 'x');
  while (out.Waiting() == 0) ASSERT_TRUE(out.Send(p.fd[1], packet.data(), packet.size(), 1000));
  EXPECT_GE(out.Held(), out.Waiting());
  // Past the bound: cut at once.
  std::vector<uint8_t> huge(256 * 1024, 'h');
  EXPECT_FALSE(out.Send(p.fd[1], huge.data(), huge.size(), 1000));
  // Nothing taken for the deaf time while output waits: cut.
  usleep(100000);
  EXPECT_FALSE(out.Flush(p.fd[1], 50));
  // Once the peer takes everything, all of it goes and the memory with it.
  std::vector<uint8_t> sink(1 << 16);
  for (int i = 0; i < 1000 && out.Waiting() > 0; ++i) {
    while (read(p.fd[0], sink.data(), sink.size()) > 0) {
    }
    EXPECT_TRUE(out.Flush(p.fd[1], 1000));
  }
  EXPECT_EQ(out.Waiting(), 0u);
  EXPECT_EQ(out.Held(), 0u);
}

}  // namespace
