// Taking a game back after a dropped connection: each game has a secret
// token, which its page sends back as the WebSocket subprotocol
// "gridwit-resume.<token in hex>" (a header, so that no address with the
// token lands in a log). The server finds the game by its token and hands
// the new connection, with its upgrade request, to the game's process over a
// Unix socket of their own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace web {

using GameToken = std::array<uint8_t, 16>;

inline constexpr std::string_view kResumeProtocolPrefix = "gridwit-resume.";
// Close codes of a page that asked for a game back: no game has that token
// (it ended, or the token is wrong), or another page took the game.
inline constexpr uint16_t kCloseNoSuchGame = 4404;
inline constexpr uint16_t kCloseTakenElsewhere = 4409;
inline constexpr const char* kNoSuchGame = "The game is no longer there.";
inline constexpr const char* kTakenElsewhere = "The game went on in another page.";

// 128 random bits from the kernel; false when it has none to give.
bool make_game_token(GameToken& token);

// The token of a resume subprotocol among the comma-separated values of a
// Sec-WebSocket-Protocol header, and that value as it was offered.
bool find_resume_token(std::string_view protocols, GameToken& token, std::string& offered);

// Compares in a time that does not depend on where the tokens differ.
bool same_token(const GameToken& a, const GameToken& b);

// Sends a connection's socket and its upgrade request as one message over
// `channel` (an AF_UNIX SOCK_SEQPACKET socket).
bool send_connection(int channel, int socket_fd, const std::string& request);
// Takes one such message; false when none came whole (the channel is left
// as it is on EAGAIN).
bool receive_connection(int channel, int& socket_fd, std::string& request);

}  // namespace web
