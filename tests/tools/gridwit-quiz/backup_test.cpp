// gridwit-quiz backup and restore: a folder's every file there and back,
// the shared lock a backup waits for, the refusals that leave a folder as
// it was, and the two shapes of restore.
#include <archive.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "folder_backup.h"
#include "xbase/folder_lock.h"
#include "quizrules/quiz_test_support.h"

namespace {

namespace fs = std::filesystem;

// The two streams are kept apart so a test can tell that a message went to the error stream and
// not to the output.
struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// Every file under `dir` with its length and a hash of its bytes, the lock
// files left out.
std::map<std::string, std::string> files_of(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    // Names are relative to `dir`, so the listings of two different folders can be compared.
    const std::string name = e.path().lexically_relative(dir).string();
    // The relative name is compared, so only lock files at the top of the folder are skipped; one
    // in a subfolder would be listed.
    if (name == "GW.LCK" || name == "GWTURN.LCK") continue;
    // Folders get an entry of their own, so an empty folder that a backup dropped would show up as
    // a difference.
    if (!e.is_regular_file()) {
      files[name] = "(folder)";
      continue;
    }
    const std::string bytes = quiztest::read_bytes(e.path().string());
    // Length and hash keep a failed comparison readable. std::hash is only sure to repeat its
    // values within one run of the program, so these strings can't be stored as expected values.
    files[name] = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>()(bytes));
  }
  return files;
}

// A tar of the given entries (name, type, bytes), as another program may
// have written it.
void write_tar(const std::string& path, const std::vector<std::tuple<std::string, unsigned, std::string>>& entries) {
  // ASSERT_EQ below returns from this helper only: the function has to return void, and the
  // calling test goes on after a failure here.
  struct archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  for (const auto& [name, type, bytes] : entries) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_filetype(e, type);
    archive_entry_set_perm(e, 0644);
    if (type == AE_IFLNK) archive_entry_set_symlink(e, "/etc/passwd");
    // The size is part of the header, so it must be set before archive_write_header. An entry with
    // the bytes "x" gets 1, a link gets 0 and no data.
    archive_entry_set_size(e, type == AE_IFREG ? static_cast<la_int64_t>(bytes.size()) : 0);
    archive_write_header(a, e);
    if (type == AE_IFREG) archive_write_data(a, bytes.data(), bytes.size());
    archive_entry_free(e);
  }
  // Closing writes out the end of the archive, so the file is complete before a test hands it to
  // restore.
  archive_write_close(a);
  archive_write_free(a);
}

// Each test gets its own object, and with it a new scratch folder that SetUp fills, so a test may
// change or replace data() freely.
class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This must come first, because it makes the folder the writes below go into. If it fails, the
    // test body is not run.
    ASSERT_EQ(run({"samples", data()}).code, 0);
    // Results and a removed quiz stand for everything a folder gathers.
    scratch_.write("data/GWRESULT.DBF", "results of the games");
    // Plain text is enough in these tables, since the tests compare bytes and not records.
    scratch_.write("data/GWBLOCKS.DBF", "blocks of the games");
    // The folder is made here because ScratchDir::write opens a file but makes no folder for it.
    fs::create_directory(data() + "/removed");
    scratch_.write("data/removed/OLD1.DBF", "a removed quiz");
  }

  // Without `input` the command gets an empty CommandInput, which means there is nothing to read
  // an answer or a source from. Tests that need one pass a stream and whether it counts as a
  // terminal.
  Outcome run(const std::vector<std::string>& args, const quizrules::CommandInput& input = {}) {
    std::ostringstream out, err;
    int code = quizrules::run_command(args, disk_, out, err, input);
    return {code, out.str(), err.str()};
  }

  std::string data() const { return scratch_.file("data"); }

  quiztest::ScratchDir scratch_;
  quiztest::UnsyncedDisk disk_;
};

TEST_F(BackupTest, EveryFileThereAndBack) {
  for (const char* name : {"b.tar", "b.tar.gz"}) {
    const std::string backup = scratch_.file(name);
    Outcome made = run({"backup", data(), backup});
    ASSERT_EQ(made.code, 0) << made.err;
    // rfind with position 0 can only match at the start, so a result of 0 means that the output
    // begins with this text.
    EXPECT_EQ(made.out.rfind("backed up " + data() + " to " + backup + ": ", 0), 0u) << made.out;
    // The nine permission bits must be exactly 0600: the owner reads and writes, and group and
    // others get nothing.
    EXPECT_EQ(fs::status(backup).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    const std::string into = scratch_.file(std::string("restored-") + name);
    Outcome restored = run({"restore", backup, into});
    ASSERT_EQ(restored.code, 0) << restored.err;
    // The maps must match both ways, so a file too many in the restored folder fails as well as
    // one that is lacking.
    EXPECT_EQ(files_of(into), files_of(data())) << name;
    EXPECT_EQ(run({"check", into}).code, 0);
  }
  // No half-written backup is left anywhere.
  for (const auto& e : fs::directory_iterator(scratch_.path()))
    EXPECT_EQ(e.path().filename().string().find(".part-"), std::string::npos) << e.path();
}

TEST_F(BackupTest, ABackupWaitsForAChangeUnderWay) {
  xbase::FolderLock writer;
  ASSERT_TRUE(writer.acquire(data() + "/"));
  // The count is read after the writer has its lock and before the thread starts, so a rise can
  // only come from the backup.
  const uint64_t waits = xbase::lock_wait_counts().waits.load();
  const std::string backup = scratch_.file("b.tar");
  Outcome made{};
  // The thread writes `made` by reference, so the test must not read it before the join.
  std::thread t([&] { made = run({"backup", data(), backup}); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Watching the counter shows that the backup has reached the lock, which a fixed sleep could
  // not. The deadline turns a backup that never waits into a failed check below instead of an
  // endless loop.
  while (xbase::lock_wait_counts().waits.load() == waits && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  // This has to be EXPECT: an ASSERT would return while the thread is still joinable, and
  // destroying such a std::thread ends the program.
  EXPECT_GT(xbase::lock_wait_counts().waits.load(), waits) << "the backup did not wait for the lock";
  EXPECT_FALSE(fs::exists(backup));
  // The release must come before the join, or the join would wait for a backup that itself waits
  // for this lock.
  writer.release();
  t.join();
  EXPECT_EQ(made.code, 0) << made.err;
  EXPECT_TRUE(fs::exists(backup));
}

TEST_F(BackupTest, RestoreOverAFolderOnlyWhenConfirmed) {
  const std::string backup = scratch_.file("b.tar");
  ASSERT_EQ(run({"backup", data(), backup}).code, 0);
  const auto backed_up = files_of(data());
  // The folder goes on: a quiz added after the backup.
  ASSERT_EQ(run({"add", data(), scratch_.write("new.quiz", quiztest::numbered_source(16))}).code, 0);
  const auto now = files_of(data());
  // Without this check the comparisons below could pass even if a restore did nothing.
  ASSERT_NE(now, backed_up);

  // No input is given, so the question can't be asked and the command has to refuse by itself.
  Outcome refused = run({"restore", backup, data()});
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("is not empty"), std::string::npos) << refused.err;
  EXPECT_EQ(files_of(data()), now);

  // On a terminal the question is asked; anything but yes is a no.
  std::istringstream no("n\n");
  Outcome declined = run({"restore", backup, data()}, {&no, true});
  EXPECT_EQ(declined.code, 1);
  // The question goes to the error stream, not to the output.
  EXPECT_NE(declined.err.find("? [y/N] "), std::string::npos) << declined.err;
  EXPECT_EQ(files_of(data()), now);
  std::istringstream yes("y\n");
  EXPECT_EQ(run({"restore", backup, data()}, {&yes, true}).code, 0);
  // The added quiz is gone again: a restore replaces the content of the folder and does not merge
  // into it.
  EXPECT_EQ(files_of(data()), backed_up);

  // new.quiz is still in the scratch folder from the first add. Adding it again gives --replace
  // something to take away.
  ASSERT_EQ(run({"add", data(), scratch_.file("new.quiz")}).code, 0);
  Outcome replaced = run({"restore", backup, data(), "--replace"});
  EXPECT_EQ(replaced.code, 0) << replaced.err;
  EXPECT_EQ(files_of(data()), backed_up);
}

TEST_F(BackupTest, BadBackupsLeaveTheFolderAsItWas) {
  const auto before = files_of(data());
  struct Case {
    const char* name;
    // Name, type and bytes, in the order write_tar takes them. In escape.tar the second name goes
    // into q, back out with the first `..` and above the top with the second. The good entry
    // before it shows that a late refusal must not leave earlier entries behind.
    std::vector<std::tuple<std::string, unsigned, std::string>> entries;
    const char* message;
  } cases[] = {
      {"escape.tar", {{"q/GW.DBF", AE_IFREG, "x"}, {"q/../../evil", AE_IFREG, "x"}}, "outside its folder"},
      {"absolute.tar", {{"/tmp/GW.DBF", AE_IFREG, "x"}}, "outside its folder"},
      {"link.tar", {{"q/GW.DBF", AE_IFREG, "x"}, {"q/PASSWD", AE_IFLNK, ""}}, "neither a file nor a folder"},
      {"nocat.tar", {{"q/NOTES.TXT", AE_IFREG, "x"}}, "holds no catalogue"},
  };
  for (const Case& c : cases) {
    const std::string tar = scratch_.file(c.name);
    write_tar(tar, c.entries);
    // --replace is given so that the refusal comes from the backup's content and not from the
    // folder being full.
    Outcome r = run({"restore", tar, data(), "--replace"});
    EXPECT_EQ(r.code, 1) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find("is unchanged"), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(files_of(data()), before) << c.name;
  }
  // This is one level above the scratch folder, where `q/../../evil` would land if unpacked
  // straight into it.
  EXPECT_FALSE(fs::exists(scratch_.path() + "/../evil"));
  const std::string not_tar = scratch_.write("notes.txt", "not a tar at all");
  EXPECT_EQ(run({"restore", not_tar, scratch_.file("fresh")}).code, 1);
  // A refused restore must not leave behind the folder it was to make. The next line relies on
  // this too, as it backs up a folder that does not exist.
  EXPECT_FALSE(fs::exists(scratch_.file("fresh")));
  EXPECT_EQ(run({"backup", scratch_.file("fresh"), scratch_.file("x.tar")}).code, 1);
}

TEST_F(BackupTest, RestoreTellsABackupFromADataDirectory) {
  const std::string backup = scratch_.file("b.tar");
  ASSERT_EQ(run({"backup", data(), backup}).code, 0);
  // Code 1 stands for a command that was understood but failed, 2 for wrong usage.
  const struct {
    std::vector<std::string> args;
    int code;
    const char* message;
  } cases[] = {
      // A data directory first: a removed quiz of it is taken back.
      {{"restore", data(), "NOSUCH"}, 1, "\"NOSUCH\" is not the name of a removed quiz"},
      {{"restore", data(), "NOSUCH", "--replace"}, 2, "--replace is for a backup"},
      // Neither a file nor a folder.
      {{"restore", scratch_.file("missing"), data()}, 1, "does not exist"},
      {{"restore", "/dev/null", data()}, 1, "neither a backup file nor a data directory"},
      // A backup first and a file second.
      {{"restore", backup, backup}, 1, "is not a folder"},
      {{"restore", backup}, 2, "restore takes 2 arguments"},
  };
  for (const auto& c : cases) {
    Outcome r = run(c.args);
    // args[1] names the case in a failure, so a new case needs at least two arguments.
    EXPECT_EQ(r.code, c.code) << c.args[1];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args[1] << ": " << r.err;
  }
}

TEST_F(BackupTest, AddReadsASourceFromStandardInput) {
  // The `-` below takes the place of the source's file name. The false beside the stream says that
  // it is not a terminal.
  std::istringstream text("title: Piped\nfile: piped\n" + quiztest::numbered_items(16));
  Outcome added = run({"add", data(), "-"}, {&text, false});
  EXPECT_EQ(added.code, 0) << added.err;
  EXPECT_EQ(added.out, "added PIPED (\"Piped\", 16 items)\n");
  std::string rows;
  // Each row is like `Name0,,A clue`, with the second answer part left empty. Sixteen rows are the
  // fewest a quiz may have.
  for (int i = 0; i < 16; ++i) rows += "Name" + std::to_string(i) + ",,A clue\n";
  std::istringstream csv(rows);
  Outcome csv_added = run({"add", data(), "-", "--title", "Rows", "--file", "ROWS"}, {&csv, false});
  EXPECT_EQ(csv_added.code, 0) << csv_added.err;
  Outcome nothing = run({"add", data(), "-"});
  EXPECT_EQ(nothing.code, 1);
  EXPECT_EQ(nothing.err, "gridwit-quiz: there is no standard input to read\n");
}

// Two services starting at once on an empty folder: the first fills it,
// the second waits for the fill and finds it done.
TEST(SamplesIfEmptyTest, OneFillsTheOtherFindsItDone) {
  quiztest::ScratchDir scratch;
  quiztest::UnsyncedDisk disk;
  const std::string dir = scratch.file("quizzes");
  fs::create_directory(dir);
  // The fill lock held here, so that both must wait for it.
  const int held = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // One Outcome for each thread, so the two never write to the same object.
  Outcome runs[2];
  std::vector<std::thread> services;
  for (Outcome& r : runs) {
    // `r` refers to the array element and not to a loop copy, so the capture stays valid after the
    // loop moves on.
    services.emplace_back([&r, &disk, &dir] {
      std::ostringstream out, err;
      r.code = quizrules::run_command({"samples", dir, "--if-empty"}, disk, out, err);
      r.out = out.str();
      r.err = err.str();
    });
  }
  EXPECT_TRUE(quizrules::folder_is_empty(dir));
  ::close(held);
  // `held` was the only descriptor of its open file, so closing it gave up the lock. The outcomes
  // may be read only after both joins.
  for (std::thread& t : services) t.join();
  // Which thread gets the lock first is up to the system, so the loop accepts either answer from
  // each and counts the fills.
  int filled = 0;
  for (const Outcome& r : runs) {
    EXPECT_EQ(r.code, 0) << r.err;
    if (r.out.rfind("made " + dir + ": 5 sample quizzes", 0) == 0) {
      ++filled;
      // With --if-empty the hint is how to list the quizzes as another user, not how to play them.
      EXPECT_EQ(r.out.find("play them with"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("list them with: sudo -u "), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.out, dir + " holds files already; no samples were added\n");
    }
  }
  EXPECT_EQ(filled, 1);
  std::ostringstream out, err;
  // A clean check shows that the second run did not disturb what the first one wrote.
  EXPECT_EQ(quizrules::run_command({"check", dir}, disk, out, err), 0) << out.str();
}

}  // namespace
