/*
 * Walks one TCP socket from created to listening to closed and compares it with a connected
 * socket, a pipe end and a file; IsListeningSocket must accept only the listening state.
 */
#include "platform/listening_socket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zelto::platform {
namespace {

TEST(ListeningSocketTest, OnlyAListeningSocketCounts) {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  // The descriptor already passes the S_ISSOCK check here, so this false comes from SO_ACCEPTCONN
  // being 0.
  EXPECT_FALSE(IsListeningSocket(listener)) << "a socket that does not listen yet";
  sockaddr_in loopback{};
  loopback.sin_family = AF_INET;
  loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // port 0: any free one
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  EXPECT_TRUE(IsListeningSocket(listener));

  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_FALSE(IsListeningSocket(pair[0])) << "a connected socket";
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  EXPECT_FALSE(IsListeningSocket(pipeEnds[0])) << "a pipe, as under CGI";
  int file = ::open("/dev/null", O_RDONLY);
  EXPECT_FALSE(IsListeningSocket(file)) << "a file";
  for (int fd : {listener, pair[0], pair[1], pipeEnds[0], pipeEnds[1], file}) ::close(fd);
  // Nothing here is opened after the loop, so the number is still unused and fstat fails.
  EXPECT_FALSE(IsListeningSocket(listener)) << "a closed descriptor";
}

}  // namespace
}  // namespace zelto::platform
