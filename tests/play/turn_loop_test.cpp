// Whole games through the harness: turns, the block cursor, reveals, the end
// of a game and of a quiz.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "harness/game_harness.h"
#include "play/game_script.h"

namespace {

using namespace harness;
using play_script::block_left;
using play_script::block_top;
using play_script::first_frame;
using play_script::Options;
using play_script::start;
using play_script::Turns;

constexpr int kStatusRow = 23;

std::string status_score(const ScreenView& v, int column) { return v.text(kStatusRow, column, 5); }

// The text of a block's first name row (17 cells).
std::string block_name_row(const ScreenView& v, int block) {
  return v.text(block_top(block) + 1, block_left(block), 17);
}

bool cursor_on(const ScreenView& v, int block) {
  return v.all_attr(block_top(block), block_left(block), block_top(block) + 3, block_left(block) + 16,
                    0x0F);
}

TEST(TurnLoop, FullOnePlayerGameThenTheNextGame) {
  DataDir dir;
  const auto items = play_script::filled({}, 20);
  auto q = play_script::quiz("Rome", items);
  q.high_score = 50;
  dir.write({q});

  Turns t(items);
  t.win(1);
  for (int b = 2; b <= 16; ++b) t.reveal(b);  // the last reveal ends the game
  t.key(keys(Enter));                         // the result pop-up
  // The second game goes on with records 17 to 20, then 1 to 12.
  std::vector<Item> second(items.begin() + 16, items.end());
  second.insert(second.end(), items.begin(), items.begin() + 12);
  t.new_game(second).win(1).esc().key(keys(Enter));

  GameRun run(dir, keys(start(), t.keys(), Esc));

  // A won block shows its names in the player's colour once the cursor left.
  const int over = run.find_frame_at(11, 35, "Quiz Over!");
  ASSERT_GE(over, 0);
  const ScreenView end = run.frame(over);
  EXPECT_EQ(end.attr(11, 35), 0xF5);
  EXPECT_EQ(block_name_row(end, 1), "     Name 01     ");
  EXPECT_EQ(end.attr(block_top(1) + 1, block_left(1) + 5), 0x50);
  // Revealed blocks: their names in yellow on blue; the cursor is gone.
  EXPECT_EQ(block_name_row(end, 16), "     Name 16     ");
  EXPECT_EQ(end.attr(block_top(16) + 1, block_left(16) + 5), 0x1E);
  EXPECT_EQ(end.attr(block_top(16), block_left(16)), 0x1F);
  EXPECT_EQ(status_score(end, 7), "  100");
  // The status line keeps the old high score until the next game starts, as
  // the player's guide says.
  EXPECT_EQ(end.text(23, 32, 15), "High Score   50");

  // The next game: scores 0, the new high score, the cursor on block 1.
  const int next = first_frame(
      run, [](const ScreenView& v) { return v.text(23, 32, 15) == "High Score  100" && cursor_on(v, 1); },
      over + 1);
  ASSERT_GE(next, 0);
  EXPECT_EQ(status_score(run.frame(next), 7), "    0");
  // Block 1 of the second game holds record 17: its answer won it.
  const int second_over = run.find_frame_at(11, 35, "Quiz Over!", next);
  ASSERT_GE(second_over, 0);
  EXPECT_EQ(block_name_row(run.frame(second_over), 1), "     Name 17     ");

  const auto catalogue = dir.read_catalogue();
  ASSERT_EQ(catalogue.size(), 1u);
  EXPECT_EQ(catalogue[0].high_score, 100);
  EXPECT_EQ(catalogue[0].next_item, 0);  // the second game wrapped
}

TEST(TurnLoop, ThePlayersGuideSaysWhenTheHighScoreRises) {
  std::ifstream in(std::string(GRIDWIT_SOURCE_DIR) + "/data/GW.DOC");
  std::string guide((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::replace(guide.begin(), guide.end(), '\n', ' ');
  EXPECT_NE(guide.find("shows the new high score when the next game starts"), std::string::npos);
  EXPECT_EQ(guide.find("as soon as a game ends"), std::string::npos);
}

TEST(TurnLoop, TwoPlayersTakeTurnsAndTheNameToMoveBlinks) {
  DataDir dir;
  const auto items = play_script::filled({});
  dir.write({play_script::quiz("Rome", items)});

  Options o;
  o.name2 = "bob";
  Turns t(items);
  t.reveal(5).win(1);  // Ann: a reveal does not end her turn
  t.miss(2);           // Bob
  t.miss(2);           // Ann misses the same block
  t.win(2);            // Bob wins it, still worth 100
  t.esc();             // Ann
  t.key(keys(Enter));  // It's A Tie!

  GameRun run(dir, keys(start(o), t.keys(), Esc));

  auto names = [](uint8_t ann, uint8_t bob) {
    return [=](const ScreenView& v) {
      return v.text(23, 3, 3) == "Ann" && v.attr(23, 3) == ann && v.text(23, 62, 3) == "Bob" &&
             v.attr(23, 62) == bob;
    };
  };
  const int ann1 = first_frame(run, names(0x85, 0x03));
  ASSERT_GE(ann1, 0);
  const int bob1 = first_frame(run, names(0x05, 0x83), ann1);
  ASSERT_GE(bob1, 0);
  EXPECT_EQ(status_score(run.frame(bob1), 7), "  100");
  const int ann2 = first_frame(run, names(0x85, 0x03), bob1);
  ASSERT_GE(ann2, 0);
  const int bob2 = first_frame(run, names(0x05, 0x83), ann2);
  ASSERT_GE(bob2, 0);
  const int ann3 = first_frame(run, names(0x85, 0x03), bob2);
  ASSERT_GE(ann3, 0);
  EXPECT_EQ(status_score(run.frame(ann3), 66), "  100");
  EXPECT_EQ(run.frame(ann3).attr(23, 70), 0x03);

  // Esc ended Ann's turn; the turn passed to Bob before the end of the game,
  // which takes the blink off Ann's name.
  const int tie = run.find_frame_at(11, 35, "It's A Tie!");
  ASSERT_GE(tie, 0);
  EXPECT_EQ(run.frame(tie).attr(23, 3), 0x05);
  EXPECT_EQ(run.frame(tie).attr(23, 62), 0x03);
  // Block 2 is Bob's.
  EXPECT_EQ(run.frame(tie).attr(block_top(2), block_left(2)), 0x30);
}

TEST(TurnLoop, EscOnTheBoardFinishesTheTurnThenTheGameAndTheQuiz) {
  DataDir dir;
  const auto items = play_script::filled({}, 20);
  dir.write({play_script::quiz("Rome", items)});

  Options o;
  o.name2 = "bob";
  o.study_sheet = 'Y';
  Turns t(items);
  t.win(1).miss(3).esc();
  t.key(keys(Enter));  // the winner
  t.key(keys('N'));    // no study sheet

  GameRun run(dir, keys(start(o), t.keys(), Esc));

  const ScreenView winner = run.frame_with("The Winner Is - Ann!");
  EXPECT_EQ(winner.text(11, 30, 20), "The Winner Is - Ann!");
  EXPECT_EQ(winner.attr(11, 30), 0xF5);
  // The rest of Ann's turn ran: the cursor block redrawn, then the turn
  // passed to Bob, so Ann's name lost its blink.
  EXPECT_EQ(winner.attr(23, 3), 0x05);
  EXPECT_EQ(winner.attr(block_top(3), block_left(3)), 0x1F);  // the cursor taken away
  EXPECT_GE(run.find_frame("Print Study Sheet?:"), run.find_frame("The Winner Is - Ann!"));
  EXPECT_EQ(run.printer().bytes(), "");

  const auto catalogue = dir.read_catalogue();
  ASSERT_EQ(catalogue.size(), 1u);
  EXPECT_EQ(catalogue[0].high_score, 100);
  EXPECT_EQ(catalogue[0].next_item, 17);
}

TEST(TurnLoop, HighScoreIsNotLowered) {
  DataDir dir;
  const auto items = play_script::filled({});
  auto q = play_script::quiz("Rome", items);
  q.high_score = 150;
  dir.write({q});
  Turns t(items);
  t.win(1).esc().key(keys(Enter));
  GameRun run(dir, keys(start(), t.keys(), Esc));
  EXPECT_EQ(dir.read_catalogue()[0].high_score, 150);
}

TEST(TurnLoop, CursorMovesWrapAround) {
  struct Case {
    std::vector<int> moves;
    int block;
  };
  const Case cases[] = {
      {{Up}, 13},
      {{Right, Up}, 14},
      {{Down, Left}, 8},
      {{Left}, 4},
      {{Left, Up, Right}, 13},
      {{Left, Up, Down}, 4},
      {{Up, Up, Up, Up}, 1},
      {{Right, Right, Right, Right}, 1},
      {{Down, Down, Right, Down}, 14},
  };
  const auto items = play_script::filled({});
  for (const Case& c : cases) {
    DataDir dir;
    dir.write({play_script::quiz("Rome", items)});
    Keys k = start();
    for (int m : c.moves) k.add(m);
    k.add('?').add(Esc).add(Esc);
    GameRun run(dir, k);
    char name[24];
    std::snprintf(name, sizeof name, "Name %02d", c.block);
    // The board waiting for Esc: the revealed block under the cursor shows
    // its names, no other block does.
    const ScreenView v = run.frame(play_script::last_frame_with(run, "High Score"));
    int revealed = 0;
    for (int b = 1; b <= 16; ++b) {
      if (block_name_row(v, b) != std::string(17, ' ')) ++revealed;
    }
    EXPECT_EQ(revealed, 1) << "block " << c.block;
    EXPECT_EQ(block_name_row(v, c.block).substr(5, 7), name)
        << "block " << c.block;
  }
}

TEST(TurnLoop, EnterOnAUsedBlockBeepsAndARepeatedRevealIsSilent) {
  DataDir dir;
  const auto items = play_script::filled({});
  dir.write({play_script::quiz("Rome", items)});
  // Reveal block 1, Enter on it (beep), reveal it again (nothing), Esc.
  GameRun run(dir, keys(start(), '?', Enter, F2, '?', Esc, Esc));
  int beeps = 0;
  for (const auto& tone : run.console().tones()) {
    EXPECT_EQ(tone.hz, 100);
    EXPECT_EQ(tone.ms, 100);
    ++beeps;
  }
  EXPECT_EQ(beeps, 1);
  // The revealed block under the cursor shows its names in the cursor's
  // colour until the cursor moves away.
  const int f = first_frame(run, [](const ScreenView& v) {
    return v.text(2, 10, 7) == "Name 01" && v.attr(2, 10) == 0x0F;
  });
  EXPECT_GE(f, 0);
}

TEST(TurnLoop, OtherKeysOnTheBoardAreIgnored) {
  DataDir dir;
  const auto items = play_script::filled({});
  dir.write({play_script::quiz("Rome", items)});
  GameRun run(dir, keys(start(), 'x', ' ', PgDn, Home, Esc, Esc));
  EXPECT_TRUE(run.console().tones().empty());
}

TEST(TurnLoop, RevealingTheLastOpenBlockEndsTheGameAtOnce) {
  DataDir dir;
  const auto items = play_script::filled({});
  dir.write({play_script::quiz("Rome", items)});
  Options o;
  o.name2 = "bob";
  Turns t(items);
  for (int b = 1; b <= 16; ++b) t.reveal(b);
  // Nobody scored: no result; the next game starts with Ann to move.
  t.new_game(items).esc();
  GameRun run(dir, keys(start(o), t.keys(), Esc));
  EXPECT_EQ(run.find_frame("It's A Tie!"), -1);
  // In the second game Ann moves first again, on block 1.
  const int all_revealed = first_frame(run, [](const ScreenView& v) {
    return v.text(block_top(15) + 1, block_left(15) + 5, 7) == "Name 15" &&
           v.attr(block_top(15) + 1, block_left(15) + 5) == 0x1E;
  });
  ASSERT_GE(all_revealed, 0);
  const int second = first_frame(
      run, [](const ScreenView& v) { return v.attr(23, 3) == 0x85 && cursor_on(v, 1); }, all_revealed);
  EXPECT_GE(second, 0);
}

// The deal of the next game first draws every block as the cursor would, so
// the faces left by the last game show in the board colour (revealed ones
// too), then blanks them all.
TEST(TurnLoop, TheNextDealDrawsTheOldFacesInTheBoardColourThenBlanks) {
  for (bool colour : {true, false}) {
    SCOPED_TRACE(colour);
    const uint8_t board = colour ? 0x1F : 0x70;
    DataDir dir;
    const auto items = play_script::filled({});
    dir.write({play_script::quiz("Rome", items)});
    Turns t(items);
    for (int b = 1; b <= 16; ++b) t.reveal(b);
    t.new_game(items).esc();
    RunOptions o;
    o.colour = colour;
    o.trace_changes = true;
    GameRun run(dir, keys(start(), t.keys(), Esc), o);

    auto faces = [&](const ScreenView& v, bool shown) {
      for (int b = 1; b <= 16; ++b) {
        char name[24];
        std::snprintf(name, sizeof name, "     Name %02d     ", b);
        if (block_name_row(v, b) != (shown ? std::string(name) : std::string(17, ' '))) return false;
        if (!v.all_attr(block_top(b), block_left(b), block_top(b) + 3, block_left(b) + 16, board)) return false;
      }
      return true;
    };
    int old_faces = -1;
    for (size_t i = 0; i < run.changes().size() && old_faces < 0; ++i)
      if (faces(ScreenView(run.changes()[i]), true)) old_faces = static_cast<int>(i);
    ASSERT_GE(old_faces, 0);
    bool blanked = false;
    for (size_t i = static_cast<size_t>(old_faces); i < run.changes().size() && !blanked; ++i)
      blanked = faces(ScreenView(run.changes()[i]), false);
    EXPECT_TRUE(blanked);
  }
}

TEST(TurnLoop, OnePlayerNeverBlinks) {
  DataDir dir;
  const auto items = play_script::filled({});
  dir.write({play_script::quiz("Rome", items)});
  Turns t(items);
  t.miss(1).miss(2).esc();
  GameRun run(dir, keys(start(), t.keys(), Esc));
  EXPECT_EQ(first_frame(run, [](const ScreenView& v) { return (v.attr(23, 3) & 0x80) != 0; }), -1);
}

TEST(TurnLoop, OnlyTheSecondNameEntered) {
  DataDir dir;
  const auto items = play_script::filled({});
  dir.write({play_script::quiz("Rome", items)});
  Options o;
  o.name1 = "";
  o.name2 = "bob";
  Turns t(items);
  t.win(1).esc().key(keys(Enter));
  GameRun run(dir, keys(start(o), t.keys(), Esc));
  // Played as player 1: the score stands after an empty first name, and
  // the second name is shown on the right without blinking.
  const ScreenView over = run.frame_with("Quiz Over!");
  EXPECT_EQ(status_score(over, 4), "  100");
  EXPECT_EQ(over.text(23, 62, 3), "Bob");
  EXPECT_EQ(over.attr(23, 62), 0x03);
}

// F1 in each of the four places: the help comes and goes, and the screen
// under it is back cell for cell.
TEST(TurnLoop, HelpRestoresTheScreenInEachPlace) {
  const auto items = play_script::filled({});
  Options no_help_list;
  no_help_list.help_list = 'N';
  struct Case {
    const char* place;
    Keys script;
  };
  const Case cases[] = {
      {"set-up screen", keys(Enter, Enter, F1, Esc, "ann", Enter, Enter, 'Y', 'Y', 'N', Esc, Esc)},
      {"board", keys(start(), F1, Esc, Esc, Esc)},
      {"clue window", keys(start(), Enter, F1, Esc, Esc, Esc, Esc)},
      // Esc in the answer box submits the blank answer (wrong); the next
      // line waits, and Esc leaves the block.
      {"answer box", keys(start(no_help_list), Enter, Enter, F1, Esc, Esc, Esc, Esc, Esc)},
  };
  for (const Case& c : cases) {
    DataDir dir;
    dir.write({play_script::quiz("Rome", items)});
    GameRun run(dir, c.script);
    const int help = run.find_frame(" Gridwit Help ");
    ASSERT_GT(help, 0) << c.place;
    ASSERT_LT(help + 1, static_cast<int>(run.frames().size())) << c.place;
    const auto& before = run.frames()[help - 1].cells;
    const auto& after = run.frames()[help + 1].cells;
    for (int r = 0; r < 25; ++r) {
      for (int col = 0; col < 80; ++col) {
        EXPECT_EQ(before[r][col], after[r][col]) << c.place << " at " << r << "," << col;
      }
    }
  }
}

}  // namespace
