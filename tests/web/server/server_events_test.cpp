/*
 * Checks the lines ServerEvents writes and the totals it keeps. Where output matters, a test hands
 * it a temporary file, makes the calls and compares the whole text, so an extra line fails as
 * surely as a missing one. Refusals take their time as an argument, which lets a minute pass
 * without waiting.
 */
#include "web/server/server_events.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace web {
namespace {

// The lines an event set wrote, read back from its temporary file.
std::string written(std::FILE* f) {
  // The same stream was just written, so it must be flushed or repositioned before it is read;
  // rewinding then makes the text start at the first line.
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  return text;
}

TEST(ServerEventsTest, ExitStatusesNameHowAGameEnded) {
  // These are wait statuses built by hand: the exit code sits in the second byte, a killing
  // signal's number in the low bits. So 1 << 8 is an exit with code 1, and a bare SIGKILL is a
  // death by that signal.
  const struct {
    int status;
    const char* how;
  } cases[] = {
      {0 << 8, "quit"},      {kGameExitIdle << 8, "idle"},     {kGameExitClosed << 8, "closed"},
      {kGameExitStopped << 8, "stopped"}, {kGameExitNotStarted << 8, "not-started"}, {1 << 8, "fault"},
      {SIGKILL, "killed"},   {SIGSEGV, "killed"},
  };
  for (const auto& c : cases) EXPECT_STREQ(game_end_name(game_end_of_status(c.status)), c.how) << c.status;
}

TEST(ServerEventsTest, LinesOfTheVocabularyWithSafeValues) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ServerEvents events;
  events.set_output(f);
  events.game_started("192.0.2.7", 1);
  events.game_ended("192.0.2.7", std::chrono::seconds(734), GameEnd::kIdle, 0);
  // The blank and the line feed become "?", so a name cannot add a field or a line of its own.
  events.quiz_published("BAD NAME\n", "::1", true);
  // The tenth wrong key of ten reaches the limit, which adds the second line.
  events.workshop_wrong_key("192.0.2.9", 10, 10);
  EXPECT_EQ(written(f),
            "game-started address=192.0.2.7 games=1\n"
            "game-ended address=192.0.2.7 seconds=734 how=idle games=0\n"
            "quiz-published file=BAD?NAME? address=::1 replaced=yes\n"
            "workshop-wrong-key address=192.0.2.9 wrong=10 limit=10\n"
            "workshop-key-limit address=192.0.2.9\n");
  std::fclose(f);
}

TEST(ServerEventsTest, ARepeatedRefusalIsCountedThenSummed) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ServerEvents events;
  events.set_output(f);
  const auto t0 = ServerEvents::Clock::now();
  events.refused(Refusal::kGamesFull, "192.0.2.1", t0);
  // These five are counted without a line. The refusal at 61 s writes the next one with more=5,
  // not counting itself. Another reason or address has its own count, so those at 6 and 7 s are
  // written at once.
  for (int i = 1; i <= 5; ++i) events.refused(Refusal::kGamesFull, "192.0.2.1", t0 + std::chrono::seconds(i));
  events.refused(Refusal::kAddressGames, "192.0.2.1", t0 + std::chrono::seconds(6));
  events.refused(Refusal::kGamesFull, "192.0.2.2", t0 + std::chrono::seconds(7));
  events.refused(Refusal::kGamesFull, "192.0.2.1", t0 + std::chrono::seconds(61));
  EXPECT_EQ(written(f),
            "refused reason=games-full address=192.0.2.1\n"
            "refused reason=address-games address=192.0.2.1\n"
            "refused reason=games-full address=192.0.2.2\n"
            "refused reason=games-full address=192.0.2.1 more=5\n");
  const std::string metrics = events.metrics_text();
  // The total covers both addresses and the unwritten refusals: 1 + 5 + 1 + 1 = 8.
  EXPECT_NE(metrics.find("gridwit_refusals_total{reason=\"games-full\"} 8\n"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("gridwit_refusals_total{reason=\"address-games\"} 1\n"), std::string::npos);
  EXPECT_EQ(events.refusals_today(), 9u);
  std::fclose(f);
}

TEST(ServerEventsTest, QuietWritesNothingButCounts) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ServerEvents events;
  events.set_output(f);
  events.set_quiet(true);
  events.game_started("192.0.2.7", 1);
  // The lock figures come from a function, not from events, and appear as the three folder_lock
  // lines below.
  events.set_lock_figures([] { return LockFigures{3, 0.25, 1}; });
  EXPECT_EQ(written(f), "");
  const std::string metrics = events.metrics_text();
  for (const char* line : {"gridwit_games_started_total 1\n", "gridwit_games_running 1\n",
                           "gridwit_folder_lock_waits_total 3\n", "gridwit_folder_lock_wait_seconds_total 0.25\n",
                           "gridwit_folder_lock_timeouts_total 1\n"})
    EXPECT_NE(metrics.find(line), std::string::npos) << line << metrics;
  std::fclose(f);
}

}  // namespace
}  // namespace web
