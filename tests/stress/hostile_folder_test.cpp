// The whole program on data folders damaged one file at a time, and on
// hostile ones: every damage is reported (the kit's error window or the
// program's own message), the program goes back to the menu and ends
// normally, nothing hangs, and no file the program only reads is changed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>

#include "harness/game_harness.h"
#include "stress/damage.h"
#include "stress/folder_check.h"
#include "stress/stress_run.h"

namespace stress {
namespace {

namespace fs = std::filesystem;
using harness::DataDir;
using harness::Keys;
using harness::keys;

// Title, the first quiz, straight back from the set-up screen.
Keys open_and_leave() { return keys(harness::Esc, harness::Enter, harness::Esc); }
// Title, the first quiz, one player, two blocks revealed, a third missed
// in its clue window, the quiz left, the end of the game seen.
Keys play_a_little() {
  return keys(harness::Esc, harness::Enter, "ann", harness::PgDn, '?', harness::Right, '?', harness::Right,
              harness::Enter, harness::Esc, harness::Esc, harness::Esc);
}

// The same with the study sheet on: three blocks missed, then revealed;
// the quiz left and the study sheet printed.
Keys miss_and_print() {
  Keys k = keys(harness::Esc, harness::Enter, "ann", harness::Enter, harness::Enter, harness::Enter, harness::Enter,
                'y');
  for (int b = 0; b < 3; ++b) k.add(keys(harness::Enter, harness::Esc, '?', harness::Right));
  return k.add(keys(harness::Esc, 'y'));
}

// A quiz of 100 items of three clue lines, so that both of its indexes have
// a branch page at the root, with an introduction; a catalogue of 40 quizzes
// (a branch root too) that all use its files and go on at record 5, so
// that a game walks the quiz's own SEQUENCE index rather than rebuild it.
void write_standard_folder(DataDir& dir) {
  harness::Quiz quiz = harness::numbered_quiz("Rome", "ROME", 100);
  quiz.intro = "Welcome to Rome.\r\nEvery block hides an item.\r\n";
  dir.write_quiz(quiz);
  std::vector<harness::CatalogueRecord> records = {{"Aaa Rome", "ROME", 5, 0, false}};
  for (int i = 2; i <= 40; ++i) {
    char title[16];
    std::snprintf(title, sizeof title, "Quiz %02d", i);
    records.push_back({title, "ROME", 5, 0, false});
  }
  dir.write_catalogue(records);
}

using Damage = std::function<std::string(const DataDir&, const std::string&)>;

struct Case {
  const char* name;
  const char* file;
  Damage damage;
  bool reported;  // the damage is of a kind the program can see
};

Damage table(std::string (*f)(const std::string&)) {
  return [f](const DataDir&, const std::string& bytes) { return f(bytes); };
}
Damage cut(size_t bytes) {
  return [bytes](const DataDir&, const std::string& b) { return cut_to(b, bytes); };
}
Damage page_of(const char* other) {
  return [other](const DataDir& dir, const std::string& b) { return child_at_page_of(b, dir.read_file(other)); };
}
Damage words(size_t bytes) {
  return [bytes](const DataDir&, const std::string&) {
    std::string text;
    while (text.size() < bytes) text += "lorem ipsum dolor sit amet, consectetur\r\n";
    return text;
  };
}
Damage binary(size_t bytes) {
  return [bytes](const DataDir&, const std::string&) {
    std::mt19937 random(7);
    std::string text(bytes, '\0');
    for (char& c : text) c = static_cast<char>(random() & 0xFF);
    return text;
  };
}

std::vector<Case> cases() {
  std::vector<Case> out;
  for (const char* f : {"GW.DBF", "ROME1.DBF", "ROME4.DBF"}) {
    out.push_back({"HeaderCut", f, cut(20), true});
    out.push_back({"CutInsideRecords", f, table(cut_inside_records), true});
    out.push_back({"CountPastTheEnd", f, table(count_past_the_end), true});
    out.push_back({"DescriptorsWithoutEnd", f, table(descriptors_without_end), true});
    out.push_back({"FieldWiderThanRecord", f, table(field_wider_than_record), true});
  }
  const std::pair<const char*, const char*> indexes[] = {
      {"GW.NTX", "ROME5.NTX"}, {"ROME3.NTX", "ROME5.NTX"}, {"ROME5.NTX", "ROME3.NTX"}};
  for (const auto& [f, other] : indexes) {
    out.push_back({"ShorterThanAHeader", f, cut(1000), true});
    out.push_back({"CutInsideThePages", f, cut(2500), true});
    out.push_back({"RootOutside", f, table(root_outside), true});
    out.push_back({"RootOffAPage", f, table(root_off_a_page), true});
    out.push_back({"ChildOutside", f, table(child_outside), true});
    out.push_back({"ChildAtItself", f, table(child_at_itself), true});
    out.push_back({"ChildAtPageOfAnotherIndex", f, page_of(other), true});
    out.push_back({"KeysOutOfOrder", f, table(keys_out_of_order), false});
  }
  out.push_back({"Megabytes", "ROME.TXT", words(4 << 20), false});
  out.push_back({"BinaryBytes", "ROME.TXT", binary(64 << 10), false});
  return out;
}

// The flows on the sound folder: nothing reported, the sheet printed with
// the three missed items, the catalogue's NEXT_ITEM moved on.
TEST(HostileFolder, TheSoundFolderRunsEveryFlowCleanly) {
  for (int flow = 0; flow < 3; ++flow) {
    const Keys script = flow == 0 ? open_and_leave() : flow == 1 ? play_a_little() : miss_and_print();
    DataDir dir;
    write_standard_folder(dir);
    const RunResult run = run_program(dir, script);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.reports(), 0) << run.last_screen();
    EXPECT_EQ(run.count(Dismissed::kIntro), 1);
    EXPECT_EQ(folder_faults(dir), std::vector<std::string>{});
    if (flow == 2) {
      EXPECT_EQ(dir.read_numbers("../work/GWSTUDY.DBF", "RECORD").size(), 3u);
      EXPECT_NE(run.printed.find("    3.) Clue 1 of item"), std::string::npos) << run.printed;
    }
  }
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.file << " " << c.name; }

class DamagedFile : public testing::TestWithParam<Case> {};

std::string case_name(const testing::TestParamInfo<Case>& info) {
  std::string file = info.param.file;
  file.erase(std::remove(file.begin(), file.end(), '.'), file.end());
  return file + "_" + info.param.name;
}

TEST_P(DamagedFile, IsReportedAndThePlayGoesOnWithTheFilesLeftAlone) {
  const Case& c = GetParam();
  int reports = 0;
  const std::pair<const char*, Keys> flows[] = {
      {"the quiz opened and left", open_and_leave()},
      {"a game played", play_a_little()},
      {"blocks missed and the study sheet printed", miss_and_print()},
  };
  for (const auto& [flow, script] : flows) {
    SCOPED_TRACE(flow);
    const bool play = script.list().size() > 3;
    DataDir dir;
    write_standard_folder(dir);
    dir.write_file(c.file, c.damage(dir, dir.read_file(c.file)));
    const Snapshot before = snapshot(dir.root());

    const RunResult run = run_program(dir, script);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_FALSE(run.runaway) << run.dismissed.size() << " windows; the last screen:\n" << run.last_screen();
    reports += run.reports();
    if (run.reports() > 0) {
      EXPECT_TRUE(run.menu_after_first_report()) << run.dismissed.front().text;
    }

    // Only the catalogue's NEXT_ITEM may change (a game moves it on), and
    // not when the catalogue itself is the damaged file.
    std::set<std::string> may_change;
    if (play && std::string(c.file) != "GW.DBF") may_change.insert("data/GW.DBF");
    EXPECT_EQ(changed_files(before, snapshot(dir.root()), may_change), std::vector<std::string>{});
  }
  if (c.reported) {
    EXPECT_GT(reports, 0) << "the damage went unseen";
  }
}

INSTANTIATE_TEST_SUITE_P(Stress, DamagedFile, testing::ValuesIn(cases()), case_name);

// A catalogue of 10,000 quizzes: the menu offers the first hundred in title
// order and Quit, and the write-back at exit touches those hundred only.
TEST(HostileFolder, CatalogueOfTenThousandRecords) {
  DataDir dir;
  dir.write_quiz(harness::numbered_quiz("Rome", "ROME", 20));
  std::vector<harness::CatalogueRecord> records;
  for (int i = 1; i <= 10000; ++i) {
    char title[16];
    std::snprintf(title, sizeof title, "Quiz %05d", i);
    records.push_back({title, "ROME", 7, 10, false});
  }
  dir.write_catalogue(records);
  const std::string before = dir.read_file("GW.DBF");

  const RunResult run = run_program(dir, keys(harness::Esc, harness::End, harness::Enter));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.reports(), 0) << run.last_screen();
  bool last_page = false;
  for (const console::CellGrid& g : run.frames) {
    const harness::ScreenView v(g);
    if (v.contains("Quiz 00100") && v.contains("Quit")) last_page = true;
    EXPECT_FALSE(v.contains("Quiz 00101"));
  }
  EXPECT_TRUE(last_page);
  // Records from the 101st on are as they were, byte for byte.
  const std::string after = dir.read_file("GW.DBF");
  const size_t header = get16(before, 8), length = get16(before, 10);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(header + 100 * length), before.substr(header + 100 * length));
}

// A FILENAME that leads out of the data folder, or into a folder of it, is
// refused as a missing quiz: nothing outside is opened, shown or made.
TEST(HostileFolder, FileNamesThatLeaveTheDataFolderAreRefused) {
  for (const char* name : {"../EVIL", "SUB/EVIL", "/EVIL", ".."}) {
    SCOPED_TRACE(name);
    DataDir dir;
    harness::Quiz evil = harness::numbered_quiz("Evil", "EVIL", 20);
    evil.data_index = false;
    evil.clue_index = false;
    evil.intro = "You should never see this.";
    dir.write_quiz(evil);
    // The same quiz outside the data folder and in a folder of it.
    fs::create_directories(dir.data() + "/SUB");
    for (const char* f : {"EVIL1.DBF", "EVIL4.DBF", "EVIL.TXT"}) {
      fs::copy_file(dir.path(f), dir.root() + "/" + f);
      fs::copy_file(dir.path(f), dir.data() + "/SUB/" + f);
    }
    dir.write_catalogue({{"Evil", name, 0, 0, false}});
    const Snapshot before = snapshot(dir.root());

    const RunResult run = run_program(dir, keys(harness::Esc, harness::Enter, harness::Esc));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.count(Dismissed::kMessage), 1);
    EXPECT_TRUE(run.any_dismissed_shows("Data Or Clue File Missing."));
    EXPECT_EQ(run.count(Dismissed::kIntro), 0);
    EXPECT_TRUE(run.menu_after_first_report());
    const Snapshot after = snapshot(dir.root());
    EXPECT_EQ(changed_files(before, after), std::vector<std::string>{});
    // No index was built for the files it names.
    for (const auto& [file, bytes] : after) {
      if (before.count(file) == 0) {
        EXPECT_EQ(file.find("EVIL"), std::string::npos) << file << " was made";
      }
    }
  }
}

// A clue line of 254 characters in a CLUE field of that width: the block
// shows its first 70, and the game goes on.
TEST(HostileFolder, ClueOf254Characters) {
  DataDir dir;
  harness::Quiz quiz = harness::numbered_quiz("Rome", "ROME", 20);
  quiz.clue_width = 254;
  for (harness::Item& item : quiz.items) item.clues[0] = std::string(254, 'W');
  dir.write({quiz});
  const Snapshot before = snapshot(dir.root());

  const RunResult run = run_program(
      dir, keys(harness::Esc, harness::Enter, "ann", harness::PgDn, harness::Enter, harness::Esc, harness::Esc,
                harness::Esc));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.reports(), 0) << run.last_screen();
  size_t longest = 0;
  for (const console::CellGrid& g : run.frames) {
    const harness::ScreenView v(g);
    for (int r = 0; r < 25; ++r) {
      const std::string row = v.row(r);
      size_t run_length = 0;
      for (char c : row) {
        run_length = c == 'W' ? run_length + 1 : 0;
        longest = std::max(longest, run_length);
      }
    }
  }
  EXPECT_EQ(longest, 70u);
  EXPECT_EQ(changed_files(before, snapshot(dir.root()), {"data/GW.DBF", "data/ROME1.DBF", "data/ROME3.NTX"}),
            std::vector<std::string>{});
}

}  // namespace
}  // namespace stress
