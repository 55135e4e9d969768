/*
 * Checks the access keys, sessions and wrong-key counts of the workshop. Key files are written to
 * a scratch folder and given a mode before they are read back. The session and wrong-key tests
 * hand in their own times, counted from one t0, so hours pass without waiting. Each of those tests
 * makes its own object, and the order of calls within a test matters, because each call changes
 * what the next one finds.
 */
#include "workshop/workshop_access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "quizrules/quiz_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(WorkshopKey, RandomKeysAreLongAndDiffer) {
  const std::string a = workshop::make_key(), b = workshop::make_key();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, b);
  // Only lower-case hexadecimal digits may appear, so the 64 characters stand for 32 bytes.
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
}

// A key is taken only when neither group nor others can read the file and its text is long enough,
// with no blank inside. A line end of either style is dropped, so both forms give the same 40
// characters.
TEST(WorkshopKey, KeyFileMustBeTheOwnersAloneAndHoldAKey) {
  quiztest::ScratchDir dir;
  const std::string good(40, 'k');
  struct Case {
    std::string bytes;
    unsigned mode;
    bool ok;
  } cases[] = {
      {good + "\n", 0600, true},
      {good + "\r\n", 0400, true},
      {good, 0640, false},                   // the group may read it
      {good, 0604, false},                   // anyone may read it
      {std::string(31, 'k'), 0600, false},   // too short
      {std::string(40, 'k') + " x", 0600, false},
      {"", 0600, false},
  };
  for (const Case& c : cases) {
    const std::string path = dir.write("key", c.bytes);
    ::chmod(path.c_str(), c.mode);
    // Fresh strings for each case, so a message left by an earlier refusal cannot pass for this
    // one.
    std::string key, error;
    EXPECT_EQ(workshop::read_key_file(path, &key, &error), c.ok) << c.bytes << " " << std::oct << c.mode;
    if (c.ok) {
      EXPECT_EQ(key, good);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
  std::string key, error;
  EXPECT_FALSE(workshop::read_key_file(dir.file("missing"), &key, &error));
  EXPECT_FALSE(workshop::read_key_file(dir.path(), &key, &error));  // a folder
}

TEST(WorkshopKey, SecretsCompareWhole) {
  EXPECT_TRUE(workshop::same_secret("abc", "abc"));
  EXPECT_FALSE(workshop::same_secret("abc", "abd"));
  EXPECT_FALSE(workshop::same_secret("abc", "ab"));
  EXPECT_FALSE(workshop::same_secret("", "a"));
}

TEST(WorkshopSessions, ASessionLapsesAfterTwelveHoursUnused) {
  workshop::Sessions sessions;
  const Clock::time_point t0 = Clock::now();
  const std::string id = sessions.open(t0);
  ASSERT_FALSE(id.empty());
  const workshop::Session* s = sessions.use(id, t0 + std::chrono::hours(11));
  ASSERT_NE(s, nullptr);
  const std::string csrf = s->csrf;
  EXPECT_NE(csrf, id);
  // Each use moves the lapse on.
  EXPECT_NE(sessions.use(id, t0 + std::chrono::hours(22)), nullptr);
  // The last use was at hour 22, so hour 35 is 13 hours later and past the limit of twelve.
  EXPECT_EQ(sessions.use(id, t0 + std::chrono::hours(35)), nullptr);
  EXPECT_EQ(sessions.use(id, t0 + std::chrono::hours(22)), nullptr);  // gone for good
  EXPECT_EQ(sessions.use("", t0), nullptr);
  EXPECT_EQ(sessions.use(id.substr(1), t0), nullptr);
}

TEST(WorkshopSessions, TheOldestGoesWhenThereAreTooMany) {
  workshop::Sessions sessions;
  const Clock::time_point t0 = Clock::now();
  const std::string first = sessions.open(t0);
  // Starts at 1 because the first session counts too: the table is exactly full after the loop.
  for (size_t i = 1; i < workshop::Sessions::kMostSessions; ++i) sessions.open(t0 + std::chrono::seconds(i));
  EXPECT_NE(sessions.use(first, t0 + std::chrono::minutes(5)), nullptr);  // now the newest use
  // One session over the limit. The first was opened earliest but used last, so it must stay: age
  // goes by use, not by opening.
  const std::string next = sessions.open(t0 + std::chrono::minutes(6));
  EXPECT_NE(sessions.use(first, t0 + std::chrono::minutes(7)), nullptr);
  EXPECT_NE(sessions.use(next, t0 + std::chrono::minutes(7)), nullptr);
}

TEST(WorkshopWrongKeys, AnAddressIsBlockedAfterTenWrongKeysForTenMinutes) {
  workshop::WrongKeys wrong;
  const Clock::time_point t0 = Clock::now();
  // The check comes before each wrong key, so the address must still be free with one fewer than
  // kMostWrong counted.
  for (int i = 0; i < workshop::WrongKeys::kMostWrong; ++i) {
    EXPECT_FALSE(wrong.blocked("127.0.0.2", t0));
    wrong.wrong("127.0.0.2", t0 + std::chrono::seconds(i));
  }
  EXPECT_TRUE(wrong.blocked("127.0.0.2", t0 + std::chrono::minutes(1)));
  EXPECT_FALSE(wrong.blocked("127.0.0.3", t0 + std::chrono::minutes(1)));
  EXPECT_FALSE(wrong.blocked("127.0.0.2", t0 + std::chrono::minutes(11)));
}

}  // namespace
