/*
 * Runs DataDirectory against a real folder: creating it, adding, replacing, reading, removing and
 * restoring quizzes, and what is left when a write or rename fails. The fixture makes an empty
 * catalogue before each test and gives each operation a new DataDirectory, so what one call passes
 * to the next is what lies on the disk. Results are then looked at from outside, through a
 * TableKit as the game would open the tables, through check_data_directory, or by comparing
 * snapshots of the folder. Adding over a quiz and removing one both put its old files into an
 * entry under removed, which the later tests list and restore.
 */
#include "quizrules/data_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "quizrules/directory_checker.h"
#include "xbase/table_kit.h"
#include "quiz_test_support.h"
#include "quizrules/quiz_version.h"
#include "quizrules/source_writer.h"
#include "quizrules/text_source.h"

namespace {

using quiztest::ScratchDir;
using quizrules::DataDirectory;
using quizrules::Quiz;

// Gathers what the kit reports, so that a test can end by expecting no text at all. A fatal report
// is kept and returned from like any other, so the test runs on and shows the message.
class KeepReports : public xbase::Reporter {
 public:
  void report(const xbase::KitError& e) override { text += e.text + "\n"; }
  void report_fatal(const xbase::KitError& e) override { text += e.text + "\n"; }
  std::string text;
};

// Uses EXPECT and not ASSERT because gtest's ASSERT macros return without a value and so fit only
// void functions. A source that does not parse marks the test failed, and the quiz as far as it
// was read is still returned.
Quiz parse(const std::string& source) {
  Quiz quiz;
  std::vector<quizrules::SourceError> errors;
  EXPECT_TRUE(quizrules::read_text_source(source, "t.quiz", &quiz, &errors))
      << (errors.empty() ? "" : quizrules::describe(errors[0]));
  return quiz;
}

class DataDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_.file("data");
    std::string error;
    ASSERT_TRUE(make().create(&error)) << error;
  }

  // Without an argument the directory works on the plain disk; tests pass a FaultyFileSystem to
  // fail or count operations, which must live as long as the DataDirectory made here.
  DataDirectory make(xbase::FileSystem* fs = nullptr) { return DataDirectory(dir_, fs ? *fs : disk_, err_, false); }

  // Returns the outcome without expecting one, since several tests want the add to fail. The
  // message goes into last_error_, which each call overwrites, so it has to be looked at before
  // the next add.
  bool add(const std::string& source, quizrules::AddResult* result = nullptr, xbase::FileSystem* fs = nullptr) {
    quizrules::AddResult ignored;
    std::string error;
    DataDirectory dir = make(fs);
    bool ok = dir.add(parse(source), result ? result : &ignored, &error);
    last_error_ = error;
    return ok;
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // Reads the catalogue anew from the disk. A missing file name fails the test and gives an empty
  // entry, so callers need no check of their own. The name is compared exactly and must be given
  // in upper case, as the catalogue holds it.
  quizrules::CatalogueEntry record(const std::string& file_name) {
    std::vector<quizrules::CatalogueEntry> entries;
    std::string error;
    EXPECT_TRUE(make().read_catalogue(&entries, &error)) << error;
    for (const quizrules::CatalogueEntry& e : entries)
      if (e.file_name == file_name) return e;
    ADD_FAILURE() << "no " << file_name;
    return {};
  }

  // The quiz's high score and place, as a game leaves them.
  void set_record(const std::string& file_name, int32_t high_score, int32_t next_item) {
    KeepReports reports;
    xbase::TableKit kit(reports);
    kit.table_open(path("GW.DBF"));
    // The record number comes from a separate read of the catalogue; it is the number table_go and
    // table_write_record take. Only two fields are put between them, so the title and file name
    // stay.
    const int32_t number = record(file_name).record;
    kit.table_go(number);
    kit.table_put_number(kit.table_field("HIGHSCORE"), high_score);
    kit.table_put_number(kit.table_field("NEXT_ITEM"), next_item);
    kit.table_write_record(number);
    kit.table_close();
    EXPECT_EQ(reports.text, "");
  }

  // Every file of the folder, with its size and a hash of its bytes.
  std::map<std::string, std::string> snapshot() const {
    // A map, so that two snapshots compare equal whatever order the folder is listed in. Names
    // keep their case. Only the top level is listed: the folder removed shows as one name, not as
    // the files in its entries. The hashes are for comparison within one run.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      const std::string bytes = quiztest::read_bytes(entry.path().string());
      files[entry.path().filename().string()] =
          std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>()(bytes));
    }
    return files;
  }

  ScratchDir scratch_;
  std::string dir_;
  quiztest::UnsyncedDisk disk_;
  std::ostringstream err_;
  std::string last_error_;
  KeepReports reporter_for_kit_;
};

// The file name is in lower case on purpose of the tests that expect CAPS. The intro is two
// paragraphs: the line break within the first becomes a blank, the empty line parts it from the
// second. There are no items yet; capitals_source puts them on.
const char kIntroSource[] =
    "title: World Capitals\nfile: caps\nintro:\nEvery block\nhides a city.\n\nAnswer early.\n";

std::string capitals_source(int items) {
  return kIntroSource + quiztest::numbered_items(items);
}

// A field handle above 0 means the field was found. The texts come back at full field width even
// with no record in the table, which gives the widths the title (30) and file name (8) are held
// to. A second create must refuse and not empty a catalogue in use.
TEST_F(DataDirectoryTest, NewMakesAnEmptyCatalogueOnce) {
  KeepReports reports;
  xbase::TableKit kit(reports);
  kit.table_open(path("GW.DBF"));
  EXPECT_EQ(kit.table_record_count(), 0);
  for (const char* name : {"TITLE", "FILENAME", "NEXT_ITEM", "HIGHSCORE"}) EXPECT_GT(kit.table_field(name), 0) << name;
  EXPECT_EQ(kit.table_get_text(kit.table_field("TITLE")).size(), 30u);
  EXPECT_EQ(kit.table_get_text(kit.table_field("FILENAME")).size(), 8u);
  EXPECT_GT(kit.index_open(path("GW.NTX")), 0);
  EXPECT_EQ(reports.text, "");
  kit.table_close_all();
  // GW.DBF, GW.NTX and the folder's two lock files.
  EXPECT_EQ(snapshot().size(), 4u);
  EXPECT_EQ(snapshot().count("GW.LCK"), 1u);
  EXPECT_EQ(snapshot().count("GWTURN.LCK"), 1u);

  std::string error;
  EXPECT_FALSE(make().create(&error));
  EXPECT_EQ(error, dir_ + " already holds a catalogue (GW.DBF)");
}

// The directory opens as the game opens it, and every index walks in order.
TEST_F(DataDirectoryTest, QuizOpensThroughTheKitWithItsIndexes) {
  ASSERT_TRUE(add(capitals_source(17))) << last_error_;
  ASSERT_TRUE(add("title: apple\nfile: APPLE\n" + quiztest::numbered_items(16))) << last_error_;
  ASSERT_TRUE(add("title: BANANA\nfile: BANANA\n" + quiztest::numbered_items(16))) << last_error_;
  ASSERT_TRUE(add("title: Apple Pie\nfile: APIE\n" + quiztest::numbered_items(16))) << last_error_;
  // Paragraphs are written one to a line with an empty line between, ended in the DOS manner. A
  // quiz without an intro, like APPLE, gets no text file.
  EXPECT_EQ(quiztest::read_bytes(path("CAPS.TXT")), "Every block hides a city.\r\n\r\nAnswer early.\r\n");
  EXPECT_FALSE(std::filesystem::exists(path("APPLE.TXT")));

  KeepReports reports;
  xbase::TableKit kit(reports);
  kit.table_open(path("GW.DBF"));
  kit.index_open(path("GW.NTX"));
  const xbase::FieldHandle title = kit.table_field("TITLE");
  std::vector<std::string> titles;
  for (kit.table_top(); !kit.table_eof(); kit.table_skip(1)) titles.push_back(xbase::strip_trailing_blanks(kit.table_get_text(title)));
  // The index puts titles in order without regard to case. Byte order would put "Apple Pie" before
  // "apple", since capitals come first there.
  EXPECT_EQ(titles, (std::vector<std::string>{"apple", "Apple Pie", "BANANA", "World Capitals"}));

  // The clue table is opened first and the item table second, so the item table is the current one
  // for the walk below. Field handles keep to their own table, which is why the clue fields can
  // still be read.
  kit.table_open(path("CAPS4.DBF"));
  kit.index_open(path("CAPS5.NTX"));
  const xbase::FieldHandle clue_id = kit.table_field("ID"), clue = kit.table_field("CLUE");
  kit.table_open(path("CAPS1.DBF"));
  kit.index_open(path("CAPS3.NTX"));
  EXPECT_EQ(kit.table_record_count(), 17);
  const xbase::FieldHandle id = kit.table_field("ID"), name1 = kit.table_field("NAME1"),
                           name2 = kit.table_field("NAME2"), sequence = kit.table_field("SEQUENCE");
  EXPECT_EQ(kit.table_get_text(name1).size(), 15u);
  EXPECT_EQ(kit.table_get_text(sequence).size(), 3u);
  // The two ID fields must be equally wide, as the ID is what ties a clue to its item.
  EXPECT_EQ(kit.table_get_text(id).size(), kit.table_get_text(clue_id).size());
  EXPECT_EQ(kit.table_get_text(clue).size(), 70u);
  int n = 0;
  for (kit.table_top(); !kit.table_eof(); kit.table_skip(1)) {
    ++n;
    EXPECT_EQ(kit.table_record_number(), n);  // SEQUENCE 0 everywhere: record order
    EXPECT_EQ(kit.table_get_number(sequence), 0);
    EXPECT_EQ(kit.table_get_number(id), n);
    EXPECT_EQ(xbase::strip_trailing_blanks(kit.table_get_text(name1)), "Item" + std::to_string(n));
    EXPECT_EQ(xbase::strip_trailing_blanks(kit.table_get_text(name2)), "Part" + std::to_string(n));
  }
  EXPECT_EQ(n, 17);
  // Back to the clue table to seek by ID through its index. Item 17 has two clues: the seek lands
  // on the first, one skip gives the second, and as 17 is the highest ID the next skip runs off
  // the end. This shows that clues of one item keep the order of the source.
  kit.table_select(kit.table_open(path("CAPS4.DBF")));
  EXPECT_EQ(kit.table_seek_number(17), xbase::kSeekFound);
  EXPECT_EQ(xbase::strip_trailing_blanks(kit.table_get_text(clue)), "First clue of 17.");
  kit.table_skip(1);
  EXPECT_EQ(xbase::strip_trailing_blanks(kit.table_get_text(clue)), "Last clue of 17.");
  kit.table_skip(1);
  EXPECT_TRUE(kit.table_eof());
  EXPECT_EQ(reports.text, "");
}

// The place 17 was reached in a quiz of 20 items and means nothing in the new one of 16, so it
// goes back to 0, while the high score of 120 stays. The quiz keeps its record: there are still
// two entries, CAPS first, under the new title.
TEST_F(DataDirectoryTest, ReplacingKeepsTheHighScoreAndShufflesAnew) {
  ASSERT_TRUE(add(capitals_source(20)));
  ASSERT_TRUE(add("title: Other\nfile: OTHER\n" + quiztest::numbered_items(16)));
  {
    KeepReports reports;
    xbase::TableKit kit(reports);
    kit.table_open(path("GW.DBF"));
    // CAPS was added first to an empty catalogue, so it is record 1. The block around this ends
    // the kit before the next add rewrites the catalogue.
    kit.table_go(1);
    kit.table_put_number(kit.table_field("HIGHSCORE"), 120);
    kit.table_put_number(kit.table_field("NEXT_ITEM"), 17);
    kit.table_write_record(1);
  }
  quizrules::AddResult result;
  ASSERT_TRUE(add("title: Capitals Again\nfile: CAPS\n" + quiztest::numbered_items(16), &result))
      << last_error_;
  EXPECT_TRUE(result.replaced);
  EXPECT_EQ(result.high_score, 120);

  std::vector<quizrules::CatalogueEntry> entries;
  std::string error;
  ASSERT_TRUE(make().read_catalogue(&entries, &error));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].title, "Capitals Again");
  EXPECT_EQ(entries[0].file_name, "CAPS");
  EXPECT_EQ(entries[0].high_score, 120);
  EXPECT_EQ(entries[0].next_item, 0);
  EXPECT_EQ(entries[1].title, "Other");
  EXPECT_EQ(make().live_item_count("caps"), 16);
  EXPECT_FALSE(std::filesystem::exists(path("CAPS.TXT")));  // the new source has no intro
  EXPECT_TRUE(quizrules::check_data_directory(dir_, disk_).empty());
}

// A rewritten file keeps the name it had, so that a memo file beside it
// still pairs with it and scripts find it; only new files are upper case.
TEST_F(DataDirectoryTest, FilesInOtherCasesAreReplacedUnderTheirOwnNames) {
  ASSERT_TRUE(add(capitals_source(16)));
  // CAPS5.NTX is left out, so one file of the set keeps its upper-case name beside the renamed
  // ones and must still be found with them.
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"GW.DBF", "GW.dbf"}, {"GW.NTX", "gw.ntx"}, {"CAPS1.DBF", "caps1.dbf"}, {"CAPS3.NTX", "caps3.ntx"},
           {"CAPS4.DBF", "Caps4.Dbf"}, {"CAPS.TXT", "Caps.txt"}})
    std::filesystem::rename(path(from), path(to));
  quiztest::write_bytes(path("GW.dbt"), std::string(512, '\0'));
  ASSERT_TRUE(add(capitals_source(18))) << last_error_;
  ASSERT_TRUE(add("title: Rome\nfile: rome\n" + quiztest::numbered_items(16))) << last_error_;
  std::vector<std::string> names;
  for (const auto& [name, bytes] : snapshot()) names.push_back(name);
  // The list is complete, so a second copy under an upper-case name, such as CAPS1.DBF beside
  // caps1.dbf, would fail here. It is in byte order, capitals first. ROME is new and gets
  // upper-case names though its source says rome; removed is there because the second add of CAPS
  // put the old files aside.
  EXPECT_EQ(names, (std::vector<std::string>{"CAPS5.NTX", "Caps.txt", "Caps4.Dbf", "GW.LCK", "GW.dbf", "GW.dbt",
                                             "GWTURN.LCK", "ROME1.DBF", "ROME3.NTX", "ROME4.DBF", "ROME5.NTX",
                                             "caps1.dbf", "caps3.ntx", "gw.ntx", "removed"}));
  EXPECT_EQ(make().live_item_count("CAPS"), 18);
  EXPECT_TRUE(quizrules::check_data_directory(dir_, disk_).empty());
}

// What is read from the tables is compared with the parsed source, part by part, so nothing may be
// cut, padded or reordered on the way through the fixed-width fields. The name is asked for as
// "Caps" to show that its case does not matter.
TEST_F(DataDirectoryTest, ExportGivesBackTheSameQuiz) {
  const Quiz quiz = parse(capitals_source(18));
  ASSERT_TRUE(add(capitals_source(18)));
  Quiz back;
  std::string error;
  ASSERT_TRUE(DataDirectory(dir_, disk_, err_, true).read_quiz("Caps", &back, &error)) << error;
  EXPECT_EQ(back.title, quiz.title);
  EXPECT_EQ(back.file_name, "CAPS");
  EXPECT_EQ(back.intro, quiz.intro);
  ASSERT_EQ(back.items.size(), quiz.items.size());
  for (size_t i = 0; i < quiz.items.size(); ++i) {
    EXPECT_EQ(back.items[i].name1, quiz.items[i].name1);
    EXPECT_EQ(back.items[i].name2, quiz.items[i].name2);
    EXPECT_EQ(back.items[i].clues, quiz.items[i].clues);
  }
  EXPECT_FALSE(DataDirectory(dir_, disk_, err_, true).read_quiz("NONE", &back, &error));
  EXPECT_EQ(error, "the catalogue of " + dir_ + " has no quiz with the file name NONE");
}

// A failure anywhere before the files are renamed into place changes nothing.
TEST_F(DataDirectoryTest, FailedWritesLeaveTheDirectoryAsItWas) {
  ASSERT_TRUE(add(capitals_source(16)));
  // Each kind of fault is a pointer to the member function that arms it, so one loop serves for
  // all three.
  struct Fault {
    const char* kind;
    void (xbase::FaultyFileSystem::*arm)(int);
  } faults[] = {{"write", &xbase::FaultyFileSystem::fail_write_at},
                {"create", &xbase::FaultyFileSystem::fail_create_at},
                {"sync", &xbase::FaultyFileSystem::fail_sync_at}};
  int items = 20;
  for (const Fault& fault : faults) {
    ++items;  // each kind ends in a change of its own
    const std::map<std::string, std::string> before = snapshot();
    // Fails the first operation of the kind, then the second, and so on, with a new
    // FaultyFileSystem each time so that the count starts again. When n is past the last such
    // operation the add succeeds and the loop ends; by then every point of failure has been tried.
    // The limit of 2000 stops a loop that would never succeed.
    for (int n = 1;; ++n) {
      xbase::FaultyFileSystem faulty(disk_);
      (faulty.*fault.arm)(n);
      if (add(capitals_source(items), nullptr, &faulty)) break;  // past the last one
      EXPECT_EQ(snapshot(), before) << fault.kind << " " << n << " failed";
      ASSERT_LT(n, 2000);
    }
    // Shows that the add that ended the loop did change the folder. The item count goes up for
    // each kind (21, 22, 23) so that there is a change to see.
    EXPECT_NE(snapshot(), before);
  }
}

// On a network file system every write is a round trip to the servers: a
// quiz of 1,600 items goes out in a few large writes, its tables, its
// indexes and the catalogue each in one or a few.
TEST_F(DataDirectoryTest, AQuizIsWrittenInFewLargeWrites) {
  xbase::FaultyFileSystem counting(disk_);
  ASSERT_TRUE(add("title: Drill\nfile: DRILL\n" + quiztest::numbered_items(1600), nullptr, &counting)) << last_error_;
  std::map<std::string, int> per_file;
  // Counts by the name written to. The counts are printed with a failure, to show which file went
  // out in too many pieces.
  for (const auto& w : counting.write_log()) ++per_file[std::filesystem::path(w.path).filename().string()];
  std::ostringstream shown;
  for (const auto& [name, n] : per_file) shown << name << " " << n << "\n";
  for (const auto& [name, n] : per_file) EXPECT_LE(n, 3) << shown.str();
  EXPECT_LE(counting.writes(), 16) << shown.str();
  // And it is all there.
  xbase::TableKit kit(reporter_for_kit_, xbase::KitOptions{});
  EXPECT_GT(kit.table_open(path("DRILL1.DBF")), 0);
  EXPECT_EQ(kit.table_record_count(), 1600);
  EXPECT_TRUE(quizrules::check_data_directory(dir_, disk_).empty());
}

// A rename that fails while a new quiz is put in place leaves a directory
// the game can use: the catalogue names the quiz only once all of it is there.
TEST_F(DataDirectoryTest, FailedRenamesLeaveAUsableDirectory) {
  ASSERT_TRUE(add(capitals_source(16)));
  // Unlike a failed write, a failed rename may leave some of the new files behind, so the folder
  // is not compared with a snapshot: warnings from the check are allowed, problems are not. Each
  // round starts from what the last one left, so an add must also cope with the remains of one
  // that stopped halfway. The checks come before the break and so cover the add that succeeds.
  for (int n = 1;; ++n) {
    xbase::FaultyFileSystem faulty(disk_);
    faulty.fail_rename_at(n);
    const bool done = add("title: New\nfile: NEWQ\n" + quiztest::numbered_items(16), nullptr, &faulty);
    for (const quizrules::Finding& f : quizrules::check_data_directory(dir_, disk_))
      EXPECT_EQ(f.kind, quizrules::Finding::Kind::kWarning) << "rename " << n << ": " << quizrules::describe(f);
    // No working file with -NEW in its name may stay behind, whether the add failed or not.
    for (const auto& [name, bytes] : snapshot()) EXPECT_EQ(name.find("-NEW"), std::string::npos) << name;
    if (done) break;
    ASSERT_LT(n, 20);
  }
}

TEST_F(DataDirectoryTest, TheHundredAndFirstQuizIsRefused) {
  {
    KeepReports reports;
    xbase::TableKit kit(reports);
    kit.table_open(path("GW.DBF"));
    const xbase::FieldHandle title = kit.table_field("TITLE"), file = kit.table_field("FILENAME");
    // The 100 records are appended straight to the table, Q0 to Q99, with no quiz files behind
    // them; the limit counts records of the catalogue only.
    for (int i = 0; i < 100; ++i) {
      kit.table_blank_record();
      kit.table_put_text(title, "Quiz " + std::to_string(i));
      kit.table_put_text(file, "Q" + std::to_string(i));
      kit.table_append();
    }
  }
  EXPECT_FALSE(add(capitals_source(16)));
  EXPECT_EQ(last_error_, "the catalogue of " + dir_ + " already holds 100 quizzes; the game shows 100 at most");
  // Replacing takes up no new record, so it is still allowed when the catalogue is full; q7
  // matches the record Q7.
  EXPECT_TRUE(add("title: Replaced\nfile: q7\n" + quiztest::numbered_items(16))) << last_error_;
}

// A catalogue that another tool made keeps its deleted records and layout.
TEST_F(DataDirectoryTest, ForeignCatalogueIsChangedInPlace) {
  std::filesystem::copy_file(std::string(GRIDWIT_FIXTURES) + "/GW.DBF", path("GW.DBF"),
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(std::string(GRIDWIT_FIXTURES) + "/GW.NTX", path("GW.NTX"),
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(add(capitals_source(16))) << last_error_;
  KeepReports reports;
  xbase::TableKit kit(reports);
  kit.table_open(path("GW.DBF"));
  // Seven records with the new one, of which the second is deleted: a deleted record starts with
  // an asterisk. It has neither been dropped nor reused for the new quiz, so the records around it
  // keep their numbers.
  EXPECT_EQ(kit.table_record_count(), 7);
  kit.table_go(2);
  EXPECT_EQ(kit.record_buffer()[0], '*');
  kit.index_open(path("GW.NTX"));
  // The filter passes over deleted records, which leaves six titles of the seven records. The same
  // title may stand twice, since quizzes are told apart by file name.
  kit.table_set_filter(xbase::record_is_deleted);
  const xbase::FieldHandle title = kit.table_field("TITLE");
  std::vector<std::string> titles;
  for (kit.table_top(); !kit.table_eof(); kit.table_skip(1)) titles.push_back(xbase::strip_trailing_blanks(kit.table_get_text(title)));
  EXPECT_EQ(titles, (std::vector<std::string>{"Apple Pie", "BANANA", "Rome", "World Capitals", "World Capitals",
                                              "zebra facts"}));
  EXPECT_EQ(reports.text, "");
}

}  // namespace

namespace {

// A removal takes the quiz out of the catalogue (its record marked deleted,
// the index built anew) and moves its files, in whatever case they are
// named, into an entry of the trash; the other quizzes and the check are
// untouched.
TEST_F(DataDirectoryTest, RemovedQuizLeavesTheCatalogueAndItsFilesGoAside) {
  ASSERT_TRUE(add(capitals_source(16))) << last_error_;
  ASSERT_TRUE(add(quiztest::numbered_source(16, "KEEP", "Kept"))) << last_error_;
  // One file is put in lower case, and must be moved with the others and keep that name in the
  // trash.
  std::filesystem::rename(path("CAPS5.NTX"), path("caps5.ntx"));
  std::string error, trashed;
  // A name that could not be a file name and one that is merely absent are both refused.
  EXPECT_FALSE(make().remove("../x", &error));
  EXPECT_FALSE(make().remove("NOSUCH", &error));
  EXPECT_NE(error.find("holds no quiz NOSUCH"), std::string::npos) << error;
  ASSERT_TRUE(make().remove("caps", &error, &trashed)) << error;
  EXPECT_TRUE(quizrules::is_trash_name(trashed)) << trashed;

  std::vector<quizrules::CatalogueEntry> entries;
  DataDirectory dir(dir_, disk_, err_, true);
  ASSERT_TRUE(dir.read_catalogue(&entries, &error)) << error;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].file_name, "KEEP");
  for (const char* name : {"CAPS1.DBF", "CAPS3.NTX", "CAPS4.DBF", "caps5.ntx", "CAPS.TXT"}) {
    EXPECT_FALSE(std::filesystem::exists(path(name))) << name;
    EXPECT_TRUE(std::filesystem::exists(path("removed/" + trashed + "/" + name))) << name;
  }
  for (const quizrules::Finding& f : quizrules::check_data_directory(dir_, disk_))
    EXPECT_NE(f.kind, quizrules::Finding::Kind::kProblem) << quizrules::describe(f);
  // The entry is a data directory of its own that the tool's check passes.
  for (const quizrules::Finding& f : quizrules::check_data_directory(path("removed/" + trashed), disk_))
    EXPECT_NE(f.kind, quizrules::Finding::Kind::kProblem) << quizrules::describe(f);
  // The same name can be added and removed again, into an entry of its own.
  ASSERT_TRUE(add(capitals_source(17))) << last_error_;
  // The time in an entry's name goes down to the second, and both removals may fall within the
  // same one, so the name has to be made different in another way.
  std::string second;
  EXPECT_TRUE(make().remove("CAPS", &error, &second)) << error;
  EXPECT_NE(second, trashed);
  std::vector<quizrules::TrashEntry> removed;
  ASSERT_TRUE(make().list_trash(&removed, &error)) << error;
  ASSERT_EQ(removed.size(), 2u);
  EXPECT_EQ(removed[0].name, second);  // newest first
  // Two entries only: the add in between found no CAPS to replace and so put nothing into the
  // trash. The item counts, 17 then 16, tell which removal each entry is from.
  EXPECT_EQ((std::vector<int32_t>{removed[0].items, removed[1].items}), (std::vector<int32_t>{17, 16}));
}

// A name is a file name of 1 to 8 letters, digits or _, then eight digits, six digits, and if need
// be a number of one to four digits, all joined by hyphens. The bad names each miss by a little:
// nine letters, five digits at the end, a hyphen with nothing after it, an x for a hyphen. Names
// with a slash or dots are refused, as the name becomes part of a path under removed.
TEST(TrashNames, OnlyAFileNameAndATimeMakeAName) {
  for (const char* good : {"CAPS-20270103-124500", "A_1-20270103-124500-2", "abcdefgh-19991231-235959-9999"})
    EXPECT_TRUE(quizrules::is_trash_name(good)) << good;
  for (const char* bad : {"", "CAPS", "CAPS-2027", "../CAPS-20270103-124500", "CAPS-20270103-124500/..",
                          "ABCDEFGHI-20270103-124500", "CAPS-20270103x124500", "CAPS-20270103-124500-",
                          "CAPS-20270103-124500-12345", "CAPS-20270103-124500-x", "-20270103-124500"})
    EXPECT_FALSE(quizrules::is_trash_name(bad)) << bad;
}

// The high score and place of a removed quiz come back with it.
TEST_F(DataDirectoryTest, RestoredQuizComesBackWithItsTitlePlaceAndHighScore) {
  ASSERT_TRUE(add(capitals_source(16))) << last_error_;
  set_record("CAPS", 345, 7);
  std::string error, trashed;
  ASSERT_TRUE(make().remove("CAPS", &error, &trashed)) << error;
  const auto before_restore = snapshot();
  quizrules::CatalogueEntry restored;
  std::string replaced;
  // The first name is well formed but has no entry, the second is no trash name at all. Both must
  // fail with the folder as it was.
  EXPECT_FALSE(make().restore("CAPS-19990101-000000", &restored, &replaced, &error));
  EXPECT_FALSE(make().restore("../../x", &restored, &replaced, &error));
  EXPECT_EQ(snapshot(), before_restore);
  ASSERT_TRUE(make().restore(trashed, &restored, &replaced, &error)) << error;
  EXPECT_EQ(replaced, "");
  EXPECT_EQ((std::vector<std::string>{restored.title, restored.file_name}),
            (std::vector<std::string>{"World Capitals", "CAPS"}));
  // Read back from the catalogue on the disk, not taken from what restore handed out: the score
  // and place set before the removal went into the trash with the quiz.
  const quizrules::CatalogueEntry back = record("CAPS");
  EXPECT_EQ((std::vector<int32_t>{back.high_score, back.next_item}), (std::vector<int32_t>{345, 7}));
  // A restore moves the files and uses up the entry, so the same entry cannot be restored twice.
  EXPECT_FALSE(std::filesystem::exists(path("removed/" + trashed)));
  Quiz quiz;
  ASSERT_TRUE(make().read_quiz("CAPS", &quiz, &error)) << error;
  EXPECT_EQ(quiz.items.size(), 16u);
  EXPECT_EQ(quiz.intro.size(), 2u);
  for (const quizrules::Finding& f : quizrules::check_data_directory(dir_, disk_))
    EXPECT_NE(f.kind, quizrules::Finding::Kind::kProblem) << quizrules::describe(f);

  // A restore over a quiz of the same file name keeps that one in the trash.
  ASSERT_TRUE(add(capitals_source(20))) << last_error_;  // replaces: 16 items into the trash
  std::vector<quizrules::TrashEntry> removed;
  ASSERT_TRUE(make().list_trash(&removed, &error)) << error;
  // One entry only, because the restore used up the first. It holds the 16 items that the add of
  // 20 replaced, with the high score they had.
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].items, 16);
  EXPECT_EQ(removed[0].record.high_score, 345);
  ASSERT_TRUE(make().restore(removed[0].name, &restored, &replaced, &error)) << error;
  EXPECT_FALSE(replaced.empty());
  ASSERT_TRUE(make().read_quiz("CAPS", &quiz, &error)) << error;
  EXPECT_EQ(quiz.items.size(), 16u);
  ASSERT_TRUE(make().list_trash(&removed, &error)) << error;
  ASSERT_EQ(removed.size(), 1u);
  // The two versions have changed places: the 16 items are in the folder, and the 20 are in the
  // one entry left, under the name restore gave back in replaced.
  EXPECT_EQ((std::vector<std::string>{removed[0].name}), (std::vector<std::string>{replaced}));
  EXPECT_EQ(removed[0].items, 20);
  std::vector<quizrules::CatalogueEntry> entries;
  ASSERT_TRUE(make().read_catalogue(&entries, &error)) << error;
  // The swap went through the record of CAPS and added no second one.
  EXPECT_EQ(entries.size(), 1u);
}

// A publish names the version it was made from; the folder refuses, with
// nothing written, one that does not match what it holds.
TEST_F(DataDirectoryTest, AnAddThatNamesAVersionIsRefusedWhenTheQuizIsNotAtIt) {
  using quizrules::AddConflict;
  ASSERT_TRUE(add(capitals_source(16))) << last_error_;
  Quiz current;
  std::string error;
  ASSERT_TRUE(make().read_quiz("CAPS", &current, &error)) << error;
  const std::string at_first = quizrules::quiz_version(current);
  const Quiz changed = parse(capitals_source(17));
  const Quiz other = parse(quiztest::numbered_source(16, "OTHER", "Other"));
  struct Case {
    const Quiz* quiz;
    std::string expected;
    AddConflict conflict;
  } cases[] = {
      {&changed, "", AddConflict::kInUse},                  // a new quiz under a file name in use
      {&changed, "0123456789abcdef", AddConflict::kChanged},  // made from another version
      {&other, at_first, AddConflict::kRemoved},            // its quiz is not there
  };
  const auto before = snapshot();
  for (const Case& c : cases) {
    quizrules::AddResult result;
    EXPECT_FALSE(make().add(*c.quiz, &result, &error, &c.expected)) << c.expected;
    EXPECT_EQ(result.conflict, c.conflict) << c.expected;
    EXPECT_FALSE(result.replaced);
    // For a quiz that is not in the folder there is no current version to give.
    if (c.conflict != AddConflict::kRemoved) {
      EXPECT_EQ(result.current_version, at_first);
    }
  }
  EXPECT_EQ(snapshot(), before);
  // At the version it holds: replaced, and the version replaced kept.
  quizrules::AddResult result;
  ASSERT_TRUE(make().add(changed, &result, &error, &at_first)) << error;
  EXPECT_TRUE(result.replaced);
  EXPECT_TRUE(std::filesystem::exists(path("removed/" + result.trashed + "/CAPS1.DBF")));
  // The first of two edits of that version won; the second is refused.
  quizrules::AddResult late;
  // The same version is named a second time, but the folder has moved on to the 17 items. The
  // refusal gives the version of those, and the 18 items are not written.
  EXPECT_FALSE(make().add(parse(capitals_source(18)), &late, &error, &at_first));
  EXPECT_EQ(late.conflict, AddConflict::kChanged);
  ASSERT_TRUE(make().read_quiz("CAPS", &current, &error)) << error;
  EXPECT_EQ(current.items.size(), 17u);
  EXPECT_EQ(late.current_version, quizrules::quiz_version(current));
  // A new quiz under a free file name, and the version read back is the
  // version of what was added.
  const std::string none;
  ASSERT_TRUE(make().add(other, &result, &error, &none)) << error;
  Quiz back;
  ASSERT_TRUE(make().read_quiz("OTHER", &back, &error)) << error;
  // The version depends on what the quiz says and not on where it was read from: the parsed source
  // and the tables read back give the same one. Otherwise a publish made from a quiz just read
  // could be refused as changed.
  EXPECT_EQ(quizrules::quiz_version(back), quizrules::quiz_version(other));
}

}  // namespace
