// Dealing the items of each game from the shuffled order, NEXT_ITEM, the
// clue lines, the help list and the busy flashing, with select_items called
// directly on an opened quiz.
#include "quizdata/item_selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "harness/game_harness.h"
#include "harness/program_rig.h"
#include "platform/console/random.h"
#include "platform/text/blanks.h"
#include "play/deal.h"

namespace harness {
namespace {

using namespace quizdata;
using namespace play;

// Opens the first quiz of the catalogue.
void open_first(ProgramRig& rig) {
  ASSERT_TRUE(rig.start());
  ASSERT_TRUE(rig.open_quiz(keys(Enter)));
}

std::vector<int32_t> dealt(const app::Program& s) {
  std::vector<int32_t> records;
  for (int i = 1; i <= 16; ++i) records.push_back(s.game.blocks[i].record_number);
  return records;
}

int16_t next_item(const app::Program& s) { return s.data.quizzes.quiz_next_items[s.data.quizzes.chosen_quiz]; }

std::vector<int32_t> order_of(const DataDir& dir) { return dir.index_order("ROME1.DBF", "ROME3.NTX"); }

std::vector<int32_t> take(const std::vector<int32_t>& order,
                          std::initializer_list<std::pair<int, int>> ranges) {
  std::vector<int32_t> out;
  for (auto [from, to] : ranges)
    for (int i = from; i < to; ++i) out.push_back(order[static_cast<size_t>(i)]);
  return out;
}

TEST(ItemSelection, TwentyItemsTwoGamesPerShuffle) {
  DataDir dir;
  dir.write({numbered_quiz("Rome", "ROME", 20)});
  ProgramRig rig(dir);
  open_first(rig);
  app::Program& s = rig.state();

  deal_onto_board(s.session());
  const std::vector<int32_t> order = order_of(dir);
  ASSERT_EQ(order.size(), 20u);
  for (int32_t v : dir.read_numbers("ROME1.DBF", "SEQUENCE")) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 999);
  }
  EXPECT_EQ(dealt(s), take(order, {{0, 16}}));
  EXPECT_EQ(next_item(s), order[16]);

  deal_onto_board(s.session());
  EXPECT_EQ(dealt(s), take(order, {{16, 20}, {0, 12}}));
  EXPECT_EQ(next_item(s), 0);
  EXPECT_EQ(order_of(dir), order);  // no shuffle in the second game

  s.console.sleep_ms(5000);  // another seed
  deal_onto_board(s.session());
  const std::vector<int32_t> reshuffled = order_of(dir);
  EXPECT_EQ(dir.index_faults("ROME1.DBF", "ROME3.NTX"), std::vector<std::string>{});
  EXPECT_EQ(dealt(s), take(reshuffled, {{0, 16}}));
  EXPECT_EQ(next_item(s), reshuffled[16]);
  EXPECT_EQ(rig.kit_errors(), 0);
}

TEST(ItemSelection, SixteenItemsEveryGameUsesAllAndReshuffles) {
  DataDir dir;
  dir.write({numbered_quiz("Rome", "ROME", 16)});
  ProgramRig rig(dir);
  open_first(rig);
  for (int game = 0; game < 3; ++game) {
    deal_onto_board(rig.state().session());
    std::vector<int32_t> records = dealt(rig.state());
    std::sort(records.begin(), records.end());
    EXPECT_EQ(records,
              take(std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {{0, 16}}));
    EXPECT_EQ(dealt(rig.state()), order_of(dir));
    EXPECT_EQ(next_item(rig.state()), 0);
  }
}

// The block records of one item: names, answer, ID, clue lines, state.
TEST(ItemSelection, BlocksHoldTheirItemAndItsClueLines) {
  DataDir dir;
  Quiz quiz = numbered_quiz("Rome", "ROME", 16);
  quiz.clue_width = 80;
  quiz.name_width = 20;
  quiz.items[0].name1 = "A very long first name";  // 22 characters: cut to 15
  quiz.items[1].clues.clear();
  for (int c = 1; c <= 25; ++c) quiz.items[1].clues.push_back("Line " + std::to_string(c));
  quiz.items[2].clues = {std::string(70, 'x') + "     ", std::string(75, 'y'), "short"};
  quiz.items[3].name2 = "";
  // Cut to 15 and 70 characters, the blanks then at the end are removed too.
  quiz.items[4].name1 = "Leonardo da    Vinci";
  quiz.items[4].clues = {std::string(66, 'z') + "    tail"};
  // A text ends at its first zero byte.
  quiz.items[5].name2 = std::string("Mona\0Lisa", 9);
  quiz.items[5].clues = {std::string("Seen\0 in Paris", 14)};
  dir.write({quiz});
  ProgramRig rig(dir);
  open_first(rig);
  app::Program& s = rig.state();
  deal_onto_board(s.session());

  for (int i = 1; i <= 16; ++i) {
    const BlockRecord& b = s.game.blocks[i];
    SCOPED_TRACE(b.record_number);
    EXPECT_EQ(b.item_id, b.record_number);
    EXPECT_EQ(b.state, BlockState::kOpen);
    EXPECT_EQ(b.attribute, 0x1F);
    switch (b.record_number) {
      case 1:
        EXPECT_EQ(b.name1, "A very long fir");
        EXPECT_EQ(b.answer, "A very long fir Item");
        break;
      case 2:
        EXPECT_EQ(b.clue_count, 20);
        EXPECT_EQ(b.clue_lines[19], "Line 20");
        EXPECT_EQ(b.clue_width, 7);
        break;
      case 3:
        EXPECT_EQ(b.clue_count, 3);
        EXPECT_EQ(b.clue_lines[0], std::string(70, 'x'));
        EXPECT_EQ(b.clue_lines[1], std::string(70, 'y'));
        EXPECT_EQ(b.clue_width, 70);
        break;
      case 4:
        EXPECT_EQ(b.answer, "Name 04");
        break;
      case 5:
        EXPECT_EQ(b.name1, "Leonardo da");
        EXPECT_EQ(b.answer, "Leonardo da Item");
        EXPECT_EQ(b.clue_lines[0], std::string(66, 'z'));
        EXPECT_EQ(b.clue_width, 66);
        break;
      case 6:
        EXPECT_EQ(b.name2, "Mona");
        EXPECT_EQ(b.answer, "Name 06 Mona");
        EXPECT_EQ(b.clue_lines[0], "Seen");
        EXPECT_EQ(b.clue_width, 4);
        break;
      default: {
        char name[16];
        std::snprintf(name, sizeof name, "Name %02d", b.record_number);
        EXPECT_EQ(b.name1, name);
        EXPECT_EQ(b.name2, "Item");
        EXPECT_EQ(b.answer, std::string(name) + " Item");
        EXPECT_EQ(b.clue_count, 3);
        EXPECT_EQ(b.clue_lines[2], "Clue 3 of item " + std::to_string(b.record_number));
      }
    }
  }
}

TEST(ItemSelection, BuildAnswerJoinsTheNames) {
  DataDir dir;
  dir.write_catalogue({});
  ProgramRig rig(dir);
  struct Case {
    const char *name1, *name2, *answer;
  };
  const Case cases[] = {{"Julius", "Caesar", "Julius Caesar"},
                        {"Nero", "", "Nero"},
                        {"", "Augustus", " Augustus"},
                        {"", "", ""}};
  for (const Case& c : cases) {
    rig.state().game.blocks[5].name1 = c.name1;
    rig.state().game.blocks[5].name2 = c.name2;
    EXPECT_EQ(build_answer(rig.state().game.blocks[5]), c.answer);
  }
  std::string t = "abc";
  text::pad_with_blanks(t, 5);
  EXPECT_EQ(t, "abc  ");
  text::pad_with_blanks(t, 2);
  EXPECT_EQ(t, "ab");
}

// Ten of twenty records deleted: each game takes the ten live items and then
// six of them again; a NEXT_ITEM on a deleted record goes on to the next one.
TEST(ItemSelection, DeletedRecordsArePassedOverAndTheWalkWraps) {
  DataDir dir;
  Quiz quiz = numbered_quiz("Rome", "ROME", 20);
  for (size_t i = 1; i < 20; i += 2) quiz.items[i].deleted = true;  // even records
  dir.write({quiz});
  ProgramRig rig(dir);
  open_first(rig);
  app::Program& s = rig.state();

  deal_onto_board(s.session());
  const std::vector<int32_t> records = dealt(s);
  std::set<int32_t> live(records.begin(), records.begin() + 10);
  EXPECT_EQ(live.size(), 10u);
  for (int32_t r : live) EXPECT_EQ(r % 2, 1) << r;
  for (size_t i = 10; i < 16; ++i) EXPECT_EQ(records[i], records[i - 10]);
  EXPECT_EQ(next_item(s), 0);

  // The help list offers each answer once.
  int distinct = 0;
  for (int a = 1; a <= 16; ++a)
    if (a == 1 || xbase::strip_trailing_blanks(s.data.help.help_list[a]) !=
                      xbase::strip_trailing_blanks(s.data.help.help_list[a - 1]))
      ++distinct;
  EXPECT_EQ(distinct, 10);

  // Whatever order the shuffle made, start a game on a deleted record.
  const std::vector<int32_t> order = dir.index_order("ROME1.DBF", "ROME3.NTX");
  const size_t at = static_cast<size_t>(std::find(order.begin(), order.end(), 2) - order.begin());
  s.data.quizzes.quiz_next_items[0] = 2;
  deal_onto_board(s.session());
  int32_t expected_first = 0;
  for (size_t k = at + 1; k <= order.size(); ++k) {
    const int32_t r = order[k % order.size()];
    if (r % 2 == 1) {
      expected_first = r;
      break;
    }
  }
  EXPECT_EQ(s.game.blocks[1].record_number, expected_first);
  EXPECT_EQ(rig.kit_errors(), 0);
}

TEST(ItemSelection, EveryRecordDeletedGivesEmptyBlocksAndTheCluesOfIdZero) {
  DataDir dir;
  Quiz quiz = numbered_quiz("Rome", "ROME", 16);
  for (Item& item : quiz.items) item.deleted = true;
  quiz.extra_clues = {{0, "The clue of nothing"}};
  dir.write({quiz});
  ProgramRig rig(dir);
  open_first(rig);
  app::Program& s = rig.state();
  deal_onto_board(s.session());
  for (int i = 1; i <= 16; ++i) {
    const BlockRecord& b = s.game.blocks[i];
    EXPECT_EQ(b.name1, "");
    EXPECT_EQ(b.answer, "");
    EXPECT_EQ(b.item_id, 0);
    ASSERT_EQ(b.clue_count, 1);
    EXPECT_EQ(b.clue_lines[0], "The clue of nothing");
  }
  EXPECT_EQ(s.data.help.help_list[1], std::string(13, ' '));
  EXPECT_EQ(rig.kit_errors(), 0);
}

TEST(ItemSelection, NextItemBeyondTheTableStartsANewOrder) {
  DataDir dir;
  Quiz quiz = numbered_quiz("Rome", "ROME", 20);
  quiz.next_item = 45;
  dir.write({quiz});
  ProgramRig rig(dir);
  open_first(rig);
  deal_onto_board(rig.state().session());
  const std::vector<int32_t> order = order_of(dir);
  EXPECT_EQ(dealt(rig.state()), take(order, {{0, 16}}));
  EXPECT_EQ(next_item(rig.state()), order[16]);
  EXPECT_EQ(rig.kit_errors(), 0);
}

// The shuffle walks the live records in record order, each value drawn after
// the two draws of its flash (none on a monochrome display); a deleted
// record keeps its SEQUENCE.
TEST(ItemSelection, ShuffleValuesFollowTheFlashesAndSkipDeletedRecords) {
  for (bool colour : {true, false}) {
    SCOPED_TRACE(colour);
    DataDir dir;
    Quiz quiz = numbered_quiz("Rome", "ROME", 20);
    const std::set<size_t> deleted = {2, 7, 19};
    for (size_t i : deleted) quiz.items[i].deleted = true;
    dir.write({quiz});
    ProgramRig rig(dir, colour);
    open_first(rig);
    app::Program& s = rig.state();
    s.console.sleep_ms(30000 * 1000);  // 20:20, past 65535 seconds: the low 16 bits seed
    ASSERT_GT(s.console.time_of_day_seconds(), 65535);
    console::Random expected;
    expected.seed(static_cast<uint32_t>(s.console.time_of_day_seconds()) & 0xFFFF);
    deal_onto_board(s.session());

    const std::vector<int32_t> seq = dir.read_numbers("ROME1.DBF", "SEQUENCE");
    ASSERT_EQ(seq.size(), 20u);
    for (size_t i = 0; i < 20; ++i) {
      SCOPED_TRACE(i);
      if (deleted.count(i) != 0) {
        EXPECT_EQ(seq[i], static_cast<int32_t>(i + 1));
        continue;
      }
      if (colour) {
        expected.next();
        expected.next();
      }
      EXPECT_EQ(seq[i], expected.next() % 1000);
    }
    EXPECT_EQ(dir.index_faults("ROME1.DBF", "ROME3.NTX"), std::vector<std::string>{});
    EXPECT_EQ(rig.kit_errors(), 0);
  }
}

// The shuffle as it was written first, record by record through the kit's
// walk, with the busy flash activating each block's window: the block-wise
// shuffle must leave the same table and index, byte for byte.
void shuffle_record_by_record(app::Program& s) {
  xbase::TableKit& kit = s.kit;
  QuizTables& t = s.data.quiz;
  s.random.seed(static_cast<uint32_t>(s.console.time_of_day_seconds()) & 0xFFFF);
  kit.table_select(t.quiz_data_table);
  kit.index_close(t.sequence_index);
  std::remove(xbase::resolve_file_name(t.sequence_index_path, xbase::real_disk()).c_str());
  kit.table_top();
  while (!kit.table_eof()) {
    if (s.frame.colours.colour_display != 0) {
      const int block = s.random.next() % 16 + 1;
      const uint8_t attr = s.random.next() % 2 == 0 ? 0x30 : 0x50;
      s.wk.window_activate(s.game.blocks[block].window);
      s.wk.window_set_attribute(attr);
      s.wk.window_clear(0);
    }
    kit.table_put_number(t.sequence_field, s.random.next() % 1000);
    kit.table_write_record(kit.table_record_number());
    kit.table_skip(1);
  }
  t.sequence_index = kit.index_create(t.sequence_index_path, "SEQUENCE");
}

// Large enough for several of the shuffle's blocks, with deleted records
// at the start, the end and on both sides of the block edges.
TEST(ItemSelection, ShuffleLeavesTheTableAndIndexOfTheRecordByRecordWalk) {
  Quiz quiz = numbered_quiz("Rome", "ROME", 14000);
  for (size_t i : {size_t{0}, size_t{1}, size_t{6553}, size_t{6554}, size_t{9000}, size_t{13998}, size_t{13999}})
    quiz.items[i].deleted = true;
  for (size_t i = 5; i < quiz.items.size(); i += 97) quiz.items[i].deleted = true;
  for (bool colour : {true, false}) {
    SCOPED_TRACE(colour);
    std::string table[2], index[2];
    for (int walk = 0; walk < 2; ++walk) {
      DataDir dir;
      dir.write({quiz});
      ProgramRig rig(dir, colour);
      open_first(rig);
      if (walk == 0)
        deal_onto_board(rig.state().session());
      else
        shuffle_record_by_record(rig.state());
      EXPECT_EQ(rig.kit_errors(), 0);
      rig.kit().table_close_all();
      table[walk] = dir.read_file("ROME1.DBF");
      index[walk] = dir.read_file("ROME3.NTX");
    }
    EXPECT_TRUE(table[0] == table[1]) << "the tables differ";
    EXPECT_TRUE(index[0] == index[1]) << "the indexes differ";
    EXPECT_GT(index[0].size(), 1024u);
  }
}

// Clue records: the one the seek lands on is read even when deleted, the
// deleted ones after it are passed over; IDs are compared in their low 16
// bits.
TEST(ItemSelection, ClueRecordsDeletedAndIdsComparedInSixteenBits) {
  DataDir dir;
  Quiz quiz = numbered_quiz("Rome", "ROME", 16);
  quiz.items[0].clues = {"One a", "One b", "One c"};  // clue records 1 to 3
  quiz.items[1].clues = {"Two a", "Two b", "Two c"};  // 4 to 6
  quiz.items[15].id = 65536 + 16;  // item_id 16; the seek of 16 stands on 65552
  quiz.items[15].clues.clear();
  quiz.extra_clues = {{65536 + 16, "Sixteen"}};
  dir.write({quiz});
  dir.mark_deleted("ROME4.DBF", 1);  // the seek's record
  dir.mark_deleted("ROME4.DBF", 5);  // the middle one of item 2
  ProgramRig rig(dir);
  open_first(rig);
  app::Program& s = rig.state();
  deal_onto_board(s.session());
  for (int i = 1; i <= 16; ++i) {
    const BlockRecord& b = s.game.blocks[i];
    SCOPED_TRACE(b.record_number);
    switch (b.record_number) {
      case 1:
        ASSERT_EQ(b.clue_count, 3);
        EXPECT_EQ(b.clue_lines[0], "One a");
        break;
      case 2:
        ASSERT_EQ(b.clue_count, 2);
        EXPECT_EQ(b.clue_lines[1], "Two c");
        break;
      case 16:
        EXPECT_EQ(b.item_id, 16);
        ASSERT_EQ(b.clue_count, 1);
        EXPECT_EQ(b.clue_lines[0], "Sixteen");
        break;
      default:
        EXPECT_EQ(b.clue_count, 3);
    }
  }
  EXPECT_EQ(rig.kit_errors(), 0);
}

TEST(BusyFlash, ColourFlashesABlockMonochromeDrawsNothing) {
  for (bool colour : {true, false}) {
    SCOPED_TRACE(colour);
    DataDir dir;
    dir.write_catalogue({});
    ProgramRig rig(dir, colour);
    ASSERT_TRUE(rig.start());
    app::Program& s = rig.state();
    s.random.seed(77);
    console::Random expected;
    expected.seed(77);
    busy_flash(s.wk, s.random, s.frame.colours, s.game);
    if (colour) {
      const int block = expected.next() % 16 + 1;
      const uint8_t attr = expected.next() % 2 == 0 ? 0x30 : 0x50;
      const BlockRecord& b = s.game.blocks[block];
      EXPECT_TRUE(rig.screen().all_attr(b.top_row, b.left_column, b.top_row + 3, b.left_column + 16, attr));
    } else {
      EXPECT_TRUE(rig.screen().all_attr(0, 0, 24, 79, 0x0F));
    }
    EXPECT_EQ(s.random.next(), expected.next());
  }
}

// ---------------------------------------------------------------- help list

Quiz quiz_with_answers(const std::vector<std::string>& answers) {
  Quiz quiz = numbered_quiz("Rome", "ROME", static_cast<int>(answers.size()));
  // An answer longer than a name is split at its blank after the fifteenth
  // character.
  for (size_t i = 0; i < answers.size(); ++i) {
    const bool split = answers[i].size() > 15;
    quiz.items[i].name1 = split ? answers[i].substr(0, 15) : answers[i];
    quiz.items[i].name2 = split ? answers[i].substr(16) : "";
  }
  return quiz;
}

std::vector<std::string> letters(int n, const std::string& prefix = "") {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(prefix + static_cast<char>('b' + i));
  return out;
}

// Runs the help list menu on the keys and returns its result and screen.
int run_help_list(ProgramRig& rig, const Keys& k, ScreenView* shown = nullptr) {
  rig.script(k);
  const int result = rig.wk().menu_run(rig.state().data.help.help_list_window);
  if (shown != nullptr) *shown = ScreenView(rig.console().frames().back());
  return result;
}

TEST(HelpList, SortedByUnsignedBytesWithEqualAnswersMerged) {
  std::vector<std::string> answers = {"Paris", "PARIS", "zebra", "\x82t\x82", "Alpha", "Alpha"};
  for (const std::string& l : letters(10, "m")) answers.push_back(l);
  DataDir dir;
  dir.write({quiz_with_answers(answers)});
  ProgramRig rig(dir);
  open_first(rig);
  deal_onto_board(rig.state().session());
  const HelpList& h = rig.state().data.help;
  EXPECT_EQ(h.help_list[0], "");
  EXPECT_EQ(h.entry_width, 13);
  const std::string pad(8, ' ');
  EXPECT_EQ(h.help_list[1], "Alpha" + pad);
  EXPECT_EQ(h.help_list[2], "Alpha");  // not offered: left as it was
  EXPECT_EQ(h.help_list[3], "PARIS" + pad);
  EXPECT_EQ(h.help_list[4], "Paris" + pad);
  EXPECT_EQ(h.help_list[15], "zebra" + pad);
  EXPECT_EQ(h.help_list[16], "\x82t\x82" + std::string(10, ' '));

  // The first item returns 1; the next one is entry 3, PARIS.
  EXPECT_EQ(run_help_list(rig, keys(Enter)), 1);
  EXPECT_EQ(run_help_list(rig, keys(Down, Enter)), 3);
  EXPECT_EQ(run_help_list(rig, keys(End, Enter)), 16);
  EXPECT_EQ(run_help_list(rig, keys(Esc)), screen::kNoChoice);
}

TEST(HelpList, BoxForNarrowAndWideAnswers) {
  struct Case {
    std::vector<std::string> answers;
    int left_border, right_border;
  };
  std::vector<std::string> wide = letters(16);
  wide[15] = std::string(15, 'w') + " " + std::string(15, 'v');
  for (const Case& c : {Case{letters(16), 32, 48}, Case{wide, 23, 57}}) {
    SCOPED_TRACE(c.left_border);
    DataDir dir;
    dir.write({quiz_with_answers(c.answers)});
    ProgramRig rig(dir);
    open_first(rig);
    deal_onto_board(rig.state().session());
    ScreenView box(console::CellGrid{});
    run_help_list(rig, keys(Esc), &box);
    EXPECT_EQ(box.ch(15, c.left_border), 0xC9);
    EXPECT_EQ(box.ch(15, c.right_border), 0xBB);
    EXPECT_EQ(box.ch(24, c.left_border), 0xC8);
    EXPECT_EQ(box.ch(24, c.right_border), 0xBC);
    const int width = c.right_border - c.left_border + 1;
    EXPECT_EQ(box.text(15, c.left_border + (width - 11) / 2, 11), " Help List ");
    EXPECT_EQ(box.attr(15, c.left_border + (width - 11) / 2), 0x70);
    // Eight rows shown: b to i; the bar on the first.
    EXPECT_EQ(box.text(16, c.left_border + 2, 1), "b");
    EXPECT_EQ(box.text(23, c.left_border + 2, 1), "i");
    EXPECT_EQ(box.attr(16, c.left_border + 2), 0x4F);
  }
}

}  // namespace
}  // namespace harness
