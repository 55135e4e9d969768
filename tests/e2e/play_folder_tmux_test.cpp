// scripts/play (make play) keeps its data folder from one run to the next:
// the sample quizzes are copied in only when the folder is missing or
// --fresh asks for it, so a high score and a quiz's place in its shuffled
// order survive. The script runs in tmux on a build folder of links to the
// real programs, so the build tree's own play folder is left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/tmux_session.h"
#include "signals/tmux_game.h"

namespace {

namespace fs = std::filesystem;
using gwtest::shell_quoted;
using gwtest::TmuxSession;

const std::string kPlayScript = std::string(GRIDWIT_SOURCE_DIR) + "/scripts/play";
const std::string kAuthorsSource = std::string(GRIDWIT_SOURCE_DIR) + "/data/authors.quiz";

// The answer ("NAME1 NAME2") of the item of a quiz source whose clue line
// the screen shows; the longest clue line found wins. Empty when none is.
std::string answer_on_screen(const std::string& source_path, const std::string& screen) {
  std::ifstream source(source_path);
  std::string line, answer, best_answer;
  size_t best_length = 0;
  while (std::getline(source, line)) {
    if (line.rfind("item:", 0) == 0) {
      answer = line.substr(5);
      const size_t bar = answer.find('|');
      if (bar != std::string::npos) answer.replace(bar, 1, "");
      std::string words, word;
      std::istringstream split(answer);
      while (split >> word) words += (words.empty() ? "" : " ") + word;
      answer = words;
    } else if (!answer.empty() && line.size() > best_length && screen.find(line) != std::string::npos) {
      best_length = line.size();
      best_answer = answer;
    }
  }
  return best_answer;
}

// The pane's text with its rows joined, so that a line the terminal wrapped
// reads as it was written.
std::string joined_screen(const TmuxSession& pane) {
  std::string text = pane.screen();
  std::erase(text, '\n');
  return text;
}

class PlayFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gwtest::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    if (!fs::exists(gwtest::kGridwitBinary) || !fs::exists(gwtest::kQuizToolBinary))
      GTEST_SKIP() << "the game is not built";
    ASSERT_FALSE(folder_.path().empty());
    fs::create_directories(build() + "/tools/gridwit-quiz");
    fs::create_symlink(gwtest::kGridwitBinary, build() + "/gridwit");
    fs::create_symlink(gwtest::kQuizToolBinary, build() + "/tools/gridwit-quiz/gridwit-quiz");
  }

  std::string build() const { return folder_.path() + "/build"; }
  std::string data() const { return build() + "/play/data"; }

  // scripts/play in the pane, with a time limit of its own, up to the title.
  void start(const TmuxSession& pane, const std::string& options) const {
    pane.start(folder_.path(), "timeout --foreground 120 " + shell_quoted(kPlayScript) + " " + options + " " +
                                   shell_quoted(build()) + "; echo \"exit=$?\"; sleep 60");
    ASSERT_TRUE(pane.shows("G R I D W I T")) << pane.screen();
  }

  // From the title to the menu, and out of the game with Esc; the line the
  // script printed, seen again on the main screen once the game is over.
  void quit_from_menu(const TmuxSession& pane, const std::string& said) const {
    pane.keys("Enter");
    ASSERT_TRUE(pane.shows("Select Quiz")) << pane.screen();
    pane.keys("Escape");
    ASSERT_TRUE(pane.shows("exit=0")) << pane.screen();
    EXPECT_NE(joined_screen(pane).find("Playing from " + data() + " (" + said), std::string::npos) << pane.screen();
  }

  gwtest::ScratchFolder folder_;
};

TEST_F(PlayFolder, ScoresAndPlacesLastUntilAFreshCopyIsAskedFor) {
  // First run: the samples are copied in; one right answer in the first
  // quiz of the menu, which is also the catalogue's first record.
  {
    gwtest::Pane pane;
    ASSERT_NO_FATAL_FAILURE(start(pane, ""));
    pane.keys("Enter");
    ASSERT_TRUE(pane.shows("Select Quiz")) << pane.screen();
    pane.keys("Enter");
    ASSERT_TRUE(pane.shows("Press Any Key To Continue...")) << pane.screen();  // the introduction
    pane.keys("Enter");
    ASSERT_TRUE(pane.shows("Name Of Player 1")) << pane.screen();
    pane.type("ann");
    pane.keys("Enter Enter");
    pane.type("YYN");
    ASSERT_TRUE(pane.shows("F1=Help")) << pane.screen();
    ASSERT_TRUE(pane.shows("Authors and Their Books")) << pane.screen();
    pane.keys("Enter");
    ASSERT_TRUE(pane.shows("100 Pts.")) << pane.screen();
    const std::string answer = answer_on_screen(kAuthorsSource, pane.screen());
    ASSERT_FALSE(answer.empty()) << pane.screen();
    pane.keys("Enter");
    ASSERT_TRUE(pane.shows("Answer:")) << pane.screen();
    pane.type(answer);
    pane.keys("Enter");
    ASSERT_TRUE(pane.shows("Ann   100")) << answer << "\n" << pane.screen();
    pane.keys("Escape");
    ASSERT_TRUE(pane.shows("Quiz Over!")) << pane.screen();
    pane.keys("Enter");
    ASSERT_TRUE(pane.shows("Select Quiz")) << pane.screen();
    pane.keys("Escape");
    ASSERT_TRUE(pane.shows("exit=0")) << pane.screen();
    EXPECT_NE(joined_screen(pane).find("Playing from " + data() + " (a new copy of the sample quizzes)"),
              std::string::npos)
        << pane.screen();
  }
  const gwtest::CatalogueRecord played = gwtest::first_catalogue_record(data());
  EXPECT_EQ(played.high_score, 100);
  EXPECT_GT(played.next_item, 0);

  // Second run: the same folder, and the game leaves both values as they
  // were.
  {
    gwtest::Pane pane;
    ASSERT_NO_FATAL_FAILURE(start(pane, ""));
    ASSERT_NO_FATAL_FAILURE(quit_from_menu(pane, "scores and places kept"));
  }
  const gwtest::CatalogueRecord kept = gwtest::first_catalogue_record(data());
  EXPECT_EQ(kept.high_score, played.high_score);
  EXPECT_EQ(kept.next_item, played.next_item);

  // --fresh (make play-fresh): a new copy, scores and places back to 0.
  {
    gwtest::Pane pane;
    ASSERT_NO_FATAL_FAILURE(start(pane, "--fresh"));
    ASSERT_NO_FATAL_FAILURE(quit_from_menu(pane, "a new copy of the sample quizzes"));
  }
  const gwtest::CatalogueRecord fresh = gwtest::first_catalogue_record(data());
  EXPECT_EQ(fresh.high_score, 0);
  EXPECT_EQ(fresh.next_item, 0);
}

}  // namespace
