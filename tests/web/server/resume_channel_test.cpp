/*
 * Checks the resume token, from its making to its finding in a list of offered subprotocols, and
 * the channel that hands an open descriptor and its request text to another holder. Both ends of
 * the channel live in this one thread, so each send must come before its receive.
 */
#include "web/game/resume_channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace web {
namespace {

TEST(ResumeChannelTest, TokensAreRandomAndFoundOnlyInTheirOwnSubprotocol) {
  GameToken a{};
  GameToken b{};
  ASSERT_TRUE(make_game_token(a));
  ASSERT_TRUE(make_game_token(b));
  EXPECT_NE(a, b);
  EXPECT_TRUE(same_token(a, a));
  EXPECT_FALSE(same_token(a, b));
  GameToken last_byte_differs = a;
  // Flipping one bit of the last of the 16 bytes catches a comparison that stops early.
  last_byte_differs[15] ^= 1;
  EXPECT_FALSE(same_token(a, last_byte_differs));

  const std::string hex = "00112233445566778899aabbccddeeff";
  GameToken found{};
  std::string offered;
  ASSERT_TRUE(find_resume_token("chat, gridwit-resume." + hex, found, offered));
  EXPECT_EQ(offered, "gridwit-resume." + hex);
  EXPECT_EQ(found, (GameToken{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd,
                              0xee, 0xff}));
  // The digits must be exactly 32, in lower case, right after the full prefix. The
  // "gridwit-resum." row has 33 digits, so its total length equals that of a good offer.
  const std::vector<std::string> bad = {"", "gridwit-resume.", "gridwit-resume." + hex + "0",
                                       "gridwit-resume." + hex.substr(1),
                                       "gridwit-resume.0g112233445566778899aabbccddeeff", "gridwit-resum." + hex + "0",
                                       "gridwit-resume.00112233445566778899AABBCCDDEEFF",
                                       "x-gridwit-resume." + hex};
  for (const std::string& bad_offer : bad) {
    EXPECT_FALSE(find_resume_token(bad_offer, found, offered)) << bad_offer;
  }
}

TEST(ResumeChannelTest, AConnectionAndItsRequestCrossTheChannelWhole) {
  int channel[2];
  // SOCK_SEQPACKET keeps message boundaries, so one receive takes one whole request.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, channel), 0);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const std::string request = "GET /game HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  int got = -1;
  std::string text;
  EXPECT_FALSE(receive_connection(channel[1], got, text));  // nothing waiting
  ASSERT_TRUE(send_connection(channel[0], pipe_fds[1], request));
  ASSERT_TRUE(receive_connection(channel[1], got, text));
  EXPECT_EQ(text, request);
  // The descriptor that came is the same pipe's writing end.
  ASSERT_EQ(write(got, "x", 1), 1);
  char c = 0;
  ASSERT_EQ(read(pipe_fds[0], &c, 1), 1);
  EXPECT_EQ(c, 'x');
  EXPECT_FALSE(send_connection(channel[0], pipe_fds[1], std::string(20000, 'a')));
  // The received descriptor is a new one beside pipe_fds[1], so both need closing.
  for (int fd : {channel[0], channel[1], pipe_fds[0], pipe_fds[1], got}) close(fd);
}

}  // namespace
}  // namespace web
