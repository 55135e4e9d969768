// The real gridwit binary in tmux for the signal and shared-folder tests: a
// pane on a private tmux server, a small quiz whose deal is known, and the
// checks of what a run leaves on disk and in the terminal.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/tmux_session.h"
#include "harness/scratch_folder.h"
#include "xbase/dbf_table.h"
#include "xbase/file_system.h"
#include "xbase/ntx_check.h"
#include "xbase/ntx_index.h"
#include "xbase/table_kit.h"

namespace gwtest {

namespace fs = std::filesystem;

inline const std::string kGridwitBinary = std::string(GRIDWIT_BINARY_DIR) + "/gridwit";
inline const std::string kQuizToolBinary = std::string(GRIDWIT_BINARY_DIR) + "/tools/gridwit-quiz/gridwit-quiz";

// A folder under TMPDIR, removed with everything in it at the end.
class ScratchFolder : public harness::ScratchFolder {
 public:
  ScratchFolder() : harness::ScratchFolder("gridwit-signals") {}
};

// One pane of a tmux server of our own, 80 x 25; the server goes at the end.
class Pane : public TmuxSession {
 public:
  Pane() : TmuxSession("gw-sig", "g") {}
};

// The game in a pane: the shell notes its pid and the terminal settings
// before and after the game, and its exit status on the screen. Files land
// in `folder`; `data` is the data folder named on the command line.
inline std::string game_script(const std::string& environment, const std::string& data = "data") {
  return "stty -g > stty.before; echo $$ > shell.pid; " + environment + " " + shell_quoted(kGridwitBinary) + " " +
         shell_quoted(data) + "; echo \"exit=$?\"; stty -g > stty.after; stty -a > stty.all; : > finished; sleep 60";
}

// The game process, a child of the pane's shell; 0 when there is none.
inline pid_t game_pid(const std::string& folder) {
  pid_t pid = 0;
  wait_until([&] {
    const int shell = std::atoi(contents(folder + "/shell.pid").c_str());
    if (shell <= 0) return false;
    pid = static_cast<pid_t>(std::atoi(output_of("pgrep -P " + std::to_string(shell) + " -x gridwit").c_str()));
    return pid > 0;
  });
  return pid;
}

// After the game: the main screen, the cursor shown, echo and line editing
// on, the terminal settings those from before.
inline void expect_terminal_given_back(const Pane& pane, const std::string& folder) {
  ASSERT_TRUE(wait_until([&] { return fs::exists(folder + "/finished"); })) << pane.screen();
  EXPECT_EQ(contents(folder + "/stty.after"), contents(folder + "/stty.before"));
  const std::string all = contents(folder + "/stty.all");
  for (const char* flag : {"echo", "icanon", "isig", "icrnl", "opost"}) {
    EXPECT_TRUE(stty_has(all, flag)) << flag << " is off";
  }
  EXPECT_EQ(pane.format("#{alternate_on}"), "0") << "still on the alternate screen";
  EXPECT_EQ(pane.format("#{cursor_flag}"), "1") << "the cursor is hidden";
}

// The ways of a player from the title screen to the board (with
// numbered_items quizzes: the answer of record k is "Name k Item").
inline void to_title(const Pane& p) { ASSERT_TRUE(p.shows("G R I D W I T")) << p.screen(); }

inline void to_menu(const Pane& p) {
  to_title(p);
  p.keys("Enter");
  ASSERT_TRUE(p.shows("Select Quiz")) << p.screen();
}

inline void to_setup(const Pane& p) {
  to_menu(p);
  p.keys("Enter");
  ASSERT_TRUE(p.shows("Name Of Player 1")) << p.screen();
}

// One player, Ann; help list and one clue at a time; the study sheet as asked.
inline void to_board(const Pane& p, bool study) {
  to_setup(p);
  p.type("ann");
  p.keys("Enter Enter");
  p.type(study ? "YYY" : "YYN");
  ASSERT_TRUE(p.shows("F1=Help")) << p.screen();
}

// The block under the cursor answered right on its first clue line.
// `score` is Ann's score after it, as the status line shows it.
inline void answer_right(const Pane& p, int record, const std::string& score = "Ann   100") {
  p.keys("Enter");
  ASSERT_TRUE(p.shows("100 Pts.")) << p.screen();
  p.keys("Enter");
  ASSERT_TRUE(p.shows("Answer:")) << p.screen();
  p.type("name " + std::to_string(record) + " item");
  p.keys("Enter");
  ASSERT_TRUE(p.shows(score)) << p.screen();
}

// Esc on the board: the result (shown only after points), then the menu
// (no study sheet was asked).
inline void leave_quiz(const Pane& p, bool scored = true) {
  p.keys("Escape");
  if (scored) {
    ASSERT_TRUE(p.shows("Quiz Over!")) << p.screen();
    p.keys("Enter");
  }
  ASSERT_TRUE(p.shows("Select Quiz")) << p.screen();
}

// From the menu to the board again, with the names and options kept.
inline void replay(const Pane& p) {
  p.keys("Enter");
  ASSERT_TRUE(p.shows("Name Of Player 1")) << p.screen();
  p.keys("NPage");
  ASSERT_TRUE(p.shows("F1=Help")) << p.screen();
}

class KitErrors : public xbase::Reporter {
 public:
  void report(const xbase::KitError& e) override {
    std::string text = "kit error " + std::to_string(e.number) + " " + e.text;
    for (const std::string& d : e.details) text += ": " + d;
    ADD_FAILURE() << text;
  }
  void report_fatal(const xbase::KitError& e) override { report(e); }
};

struct QuizItem {
  std::string name1, name2;
  std::vector<std::string> clues;
};

// Items "Name k" / "Item" with two clue lines each, k from 1.
inline std::vector<QuizItem> numbered_items(int count) {
  std::vector<QuizItem> items;
  for (int k = 1; k <= count; ++k) items.push_back({"Name " + std::to_string(k), "Item", {"Clue of item " + std::to_string(k), "More on item " + std::to_string(k)}});
  return items;
}

// A catalogue of one quiz, "Emperors" in the files EMP*, whose order is
// record order; the next game starts at record `next_item`.
inline void write_quiz(const std::string& data, const std::vector<QuizItem>& items, int next_item = 1,
                       int high_score = 0) {
  fs::create_directories(data);
  KitErrors errors;
  xbase::TableKit kit(errors);
  kit.table_kit_init();
  kit.table_create(data + "/GW.DBF", {{"TITLE", 'C', 30, 0}, {"FILENAME", 'C', 8, 0},
                                      {"NEXT_ITEM", 'N', 5, 0}, {"HIGHSCORE", 'N', 5, 0}});
  kit.table_blank_record();
  kit.table_put_text(kit.table_field("TITLE"), "Emperors");
  kit.table_put_text(kit.table_field("FILENAME"), "EMP");
  kit.table_put_number(kit.table_field("NEXT_ITEM"), next_item);
  kit.table_put_number(kit.table_field("HIGHSCORE"), high_score);
  kit.table_append();
  kit.index_create(data + "/GW.NTX", "UPPER(TITLE)");
  kit.table_close();

  kit.table_create(data + "/EMP1.DBF", {{"ID", 'N', 5, 0}, {"NAME1", 'C', 15, 0},
                                        {"NAME2", 'C', 15, 0}, {"SEQUENCE", 'N', 5, 0}});
  for (size_t k = 0; k < items.size(); ++k) {
    kit.table_blank_record();
    kit.table_put_number(kit.table_field("ID"), static_cast<int32_t>(k + 1));
    kit.table_put_text(kit.table_field("NAME1"), items[k].name1);
    kit.table_put_text(kit.table_field("NAME2"), items[k].name2);
    kit.table_put_number(kit.table_field("SEQUENCE"), static_cast<int32_t>(k + 1));
    kit.table_append();
  }
  kit.index_create(data + "/EMP3.NTX", "SEQUENCE");
  kit.table_close();

  kit.table_create(data + "/EMP4.DBF", {{"ID", 'N', 5, 0}, {"CLUE", 'C', 40, 0}});
  for (size_t k = 0; k < items.size(); ++k) {
    for (const std::string& clue : items[k].clues) {
      kit.table_blank_record();
      kit.table_put_number(kit.table_field("ID"), static_cast<int32_t>(k + 1));
      kit.table_put_text(kit.table_field("CLUE"), clue);
      kit.table_append();
    }
  }
  kit.index_create(data + "/EMP5.NTX", "ID");
  kit.table_close();
}

struct CatalogueRecord {
  int32_t next_item = -1;
  int32_t high_score = -1;
};

// The first catalogue record, read in record order.
inline CatalogueRecord first_catalogue_record(const std::string& data) {
  CatalogueRecord r;
  KitErrors errors;
  xbase::TableKit kit(errors);
  kit.table_kit_init();
  if (kit.table_open(data + "/GW.DBF") <= 0) return r;
  kit.table_top();
  r.next_item = kit.table_get_number(kit.table_field("NEXT_ITEM"));
  r.high_score = kit.table_get_number(kit.table_field("HIGHSCORE"));
  kit.table_close_all();
  return r;
}

// What is wrong with the table and, when given, its index: a header count
// that does not match the file's length, or any fault of the full index check.
inline std::vector<std::string> table_faults(const std::string& table_path, const std::string& index_path = "") {
  std::vector<std::string> faults;
  xbase::PosixFileSystem disk;
  std::unique_ptr<xbase::DbfTable> table;
  xbase::Status s = xbase::DbfTable::open(disk, table_path, false, &table);
  if (!s.is_ok()) return {table_path + ": does not open"};
  const uint64_t records_end = static_cast<uint64_t>(table->header_length()) +
                               static_cast<uint64_t>(table->record_count()) * static_cast<uint64_t>(table->record_length());
  const uint64_t size = fs::file_size(table_path);
  if (size != records_end && size != records_end + 1) {
    faults.push_back(table_path + ": header count " + std::to_string(table->record_count()) + " for a file of " +
                     std::to_string(size) + " bytes");
  }
  if (index_path.empty()) return faults;
  std::unique_ptr<xbase::NtxIndex> index;
  s = xbase::NtxIndex::open(disk, index_path, false, table->fields(), &index);
  if (!s.is_ok()) return {index_path + ": does not open"};
  for (const std::string& f : xbase::check_index(*table, *index).faults) faults.push_back(index_path + ": " + f);
  return faults;
}

// Every table of the one-quiz folder and of the study table, if there is one.
inline std::vector<std::string> folder_faults(const std::string& folder, const std::string& data) {
  std::vector<std::string> faults;
  const std::pair<std::string, std::string> pairs[] = {
      {data + "/GW.DBF", data + "/GW.NTX"},
      {data + "/EMP1.DBF", data + "/EMP3.NTX"},
      {data + "/EMP4.DBF", data + "/EMP5.NTX"},
      {folder + "/GWSTUDY.DBF", folder + "/GWSTUDY.NTX"},
  };
  for (const auto& [table, index] : pairs) {
    if (table.find("GWSTUDY") != std::string::npos && !fs::exists(table)) continue;
    for (const std::string& f : table_faults(table, index)) faults.push_back(f);
  }
  return faults;
}

// Tests of the game in tmux, skipped without tmux or the game: a scratch
// folder whose data/ holds forty items dealt in record order from record 1
// (the first game takes records 1 to 16, the second 17 to 32).
class GameInTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    if (!fs::exists(kGridwitBinary)) GTEST_SKIP() << "the game is not built";
    ASSERT_FALSE(folder_.path().empty());
    write_quiz(data(), numbered_items(40));
  }

  std::string data() const { return folder_.path() + "/data"; }
  const std::string& folder() const { return folder_.path(); }

  ScratchFolder folder_;
};

}  // namespace gwtest
