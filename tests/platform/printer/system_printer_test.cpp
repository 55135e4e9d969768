/*
 * Exercises printers made from a destination string: a plain path is appended to, and a leading
 * '|' names a command that gets the bytes on its standard input. A run goes status(), put() for
 * each byte, then finish(), which reports a failure with a text; the same printer can then start
 * another run. The tests use real files, a FIFO and child processes, so they need a POSIX system
 * with the usual small programs. The word splitting and the program search are tested on their own
 * first.
 */
#include "platform/printer/system_printer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "harness/scratch_folder.h"

namespace fs = std::filesystem;

namespace printer {
namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every byte value, line feeds and form feeds included.
std::string all_bytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

void print(Printer& p, const std::string& bytes) {
  for (char c : bytes) p.put(static_cast<uint8_t>(c));
}

class SystemPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch_.made()); }
  harness::ScratchFolder scratch_{"gw-printer"};
  // Declared after scratch_, since members are initialised in that order and this one reads its
  // path.
  fs::path dir_{scratch_.path()};
};

TEST(SplitCommandTest, Words) {
  struct Case {
    const char* command;
    std::vector<std::string> words;
  };
  // Quotes group words and vanish, and an empty pair still makes a word. Inside double quotes a
  // backslash is dropped before a quote but kept before n. Shell characters such as $, ` and ;
  // stay plain text.
  const Case cases[] = {
      {"lp", {"lp"}},
      {"lp -d x", {"lp", "-d", "x"}},
      {"  lp\t-d   x  ", {"lp", "-d", "x"}},
      {"lp -d 'desk printer'", {"lp", "-d", "desk printer"}},
      {"lp -t \"a \\\"b\\\" c\"", {"lp", "-t", "a \"b\" c"}},
      {"lp -t \"a\\nb\"", {"lp", "-t", "a\\nb"}},
      {"lp -t it\\'s", {"lp", "-t", "it's"}},
      {"lp -t a''b", {"lp", "-t", "ab"}},
      {"lp ''", {"lp", ""}},
      {"lp $HOME `x` ;rm", {"lp", "$HOME", "`x`", ";rm"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words;
    EXPECT_TRUE(split_command(c.command, words)) << c.command;
    EXPECT_EQ(words, c.words) << c.command;
  }
  std::vector<std::string> words;
  EXPECT_FALSE(split_command("lp -d 'open", words));
  EXPECT_FALSE(split_command("lp -d \"open", words));
}

TEST(FindOnPathTest, Programs) {
  EXPECT_FALSE(find_on_path("sh").empty());
  // A name with a slash is taken as a path and not searched for.
  EXPECT_EQ(find_on_path("/bin/sh"), "/bin/sh");
  EXPECT_EQ(find_on_path("gridwit-no-such-command"), "");
  EXPECT_EQ(find_on_path("/nonexistent/sh"), "");
  EXPECT_EQ(find_on_path("/tmp"), "");  // a folder is not a program
  EXPECT_EQ(find_on_path(""), "");
}

TEST_F(SystemPrinterTest, FileIsAppendedByteForByte) {
  fs::path out = dir_ / "sheet.prn";
  auto p = make_printer_for(out.string());
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(p->status(), kPrinterReady);
    print(*p, all_bytes());
    std::string error;
    EXPECT_TRUE(p->finish(error)) << error;
  }
  EXPECT_EQ(read_file(out), all_bytes() + all_bytes());
}

TEST_F(SystemPrinterTest, StatusAskedAgainPrintsOnce) {
  fs::path out = dir_ / "sheet.prn";
  auto p = make_printer_for(out.string());
  EXPECT_EQ(p->status(), kPrinterReady);
  EXPECT_EQ(p->status(), kPrinterReady);
  print(*p, "abc\f");
  std::string error;
  EXPECT_TRUE(p->finish(error));
  EXPECT_EQ(read_file(out), "abc\f");
}

TEST_F(SystemPrinterTest, UnwritableDestinationIsNotReady) {
  fs::create_directory(dir_ / "folder");
  const std::string destinations[] = {
      (dir_ / "missing" / "sheet.prn").string(),  // no such folder
      (dir_ / "folder").string(),                 // a folder
  };
  for (const std::string& d : destinations) {
    auto p = make_printer_for(d);
    EXPECT_EQ(p->status(), kPrinterNotReady) << d;
    // Bytes put after a failed status are accepted without complaint; the failure comes from
    // finish(), whose text names the destination.
    p->put('x');
    std::string error;
    EXPECT_FALSE(p->finish(error)) << d;
    EXPECT_NE(error.find(d), std::string::npos) << error;
  }
}

// A FIFO is a printer that answers at once: not ready while nobody reads it,
// ready and fed byte for byte once somebody does.
TEST_F(SystemPrinterTest, FifoAnswersTheStatusAtOnce) {
  const fs::path fifo = dir_ / "printer";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto p = make_printer_for(fifo.string());
  // Opening a FIFO for writing without O_NONBLOCK waits until somebody reads, so the status is
  // asked on another thread and given five seconds.
  auto status = std::async(std::launch::async, [&] { return p->status(); });
  if (status.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Let the waiting open go on so that the test can end.
    const int release = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    status.wait();
    ::close(release);
    FAIL() << "the status waited for a reader";
  }
  EXPECT_EQ(status.get(), kPrinterNotReady);
  std::string error;
  // Ends this run before the next status() begins another.
  p->finish(error);

  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(p->status(), kPrinterReady);
  print(*p, "ab\n\f");
  EXPECT_TRUE(p->finish(error)) << error;
  char got[8] = {};
  // The buffer is larger than the sheet, so an extra byte would show in the count.
  EXPECT_EQ(::read(reader, got, sizeof got), 4);
  EXPECT_EQ(std::string(got, 4), "ab\n\f");
  ::close(reader);
}

TEST_F(SystemPrinterTest, WithoutVariableAppendsToFileInCurrentFolder) {
  fs::path old = fs::current_path();
  fs::current_path(dir_);
  const char* saved = std::getenv(kPrinterVariable);
  // Copied because setenv and unsetenv may make the pointer from getenv invalid.
  std::string saved_value = saved ? saved : "";
  // Null stands for an unset variable and "" for one set but empty; both must lead to the default
  // file, hence two sheets in it at the end.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    if (value) {
      setenv(kPrinterVariable, value, 1);
    } else {
      unsetenv(kPrinterVariable);
    }
    auto p = make_system_printer();
    EXPECT_EQ(p->status(), kPrinterReady);
    print(*p, "sheet\n");
    std::string error;
    EXPECT_TRUE(p->finish(error));
  }
  if (saved) {
    setenv(kPrinterVariable, saved_value.c_str(), 1);
  } else {
    unsetenv(kPrinterVariable);
  }
  fs::current_path(old);
  EXPECT_EQ(read_file(dir_ / kDefaultPrinterFile), "sheet\nsheet\n");
}

TEST_F(SystemPrinterTest, VariableNamesTheDestination) {
  fs::path out = dir_ / "named.prn";
  setenv(kPrinterVariable, out.c_str(), 1);
  auto p = make_system_printer();
  // Unset before the first status(), so the destination must have been taken when the printer was
  // made.
  unsetenv(kPrinterVariable);
  EXPECT_EQ(p->status(), kPrinterReady);
  print(*p, "x\n");
  std::string error;
  EXPECT_TRUE(p->finish(error));
  EXPECT_EQ(read_file(out), "x\n");
}

TEST_F(SystemPrinterTest, CommandReceivesTheStream) {
  fs::path out = dir_ / "piped sheet.prn";
  // The quotes keep the path, which has a blank in its file name, as one word.
  auto p = make_printer_for("|tee -a \"" + out.string() + "\"");
  EXPECT_EQ(p->status(), kPrinterReady);
  // More than a pipe holds, so the writes wait for the command.
  std::string big;
  for (int i = 0; i < 1000; ++i) big += all_bytes();
  print(*p, big);
  std::string error;
  EXPECT_TRUE(p->finish(error)) << error;
  EXPECT_EQ(read_file(out), big);
}

TEST_F(SystemPrinterTest, CommandIsNotGivenToAShell) {
  fs::path marker = dir_ / "marker";
  // Without a shell, true simply gets ';', 'touch' and the path as arguments. A shell would run
  // touch and create the marker.
  auto p = make_printer_for("|true ; touch " + marker.string());
  EXPECT_EQ(p->status(), kPrinterReady);
  print(*p, "x");
  std::string error;
  p->finish(error);
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(SystemPrinterTest, CommandNotFoundIsNotReady) {
  // A missing program, no words at all, blanks alone, and a quote left open.
  const char* commands[] = {"|gridwit-no-such-command -d x", "|", "|   ", "|lp -d 'open"};
  for (const char* c : commands) {
    auto p = make_printer_for(c);
    EXPECT_EQ(p->status(), kPrinterNotReady) << c;
    print(*p, "x\n");
    std::string error;
    EXPECT_FALSE(p->finish(error)) << c;
    EXPECT_FALSE(error.empty()) << c;
  }
}

TEST_F(SystemPrinterTest, FailingOrEarlyEndingCommandIsReported) {
  std::string big(1 << 20, 'x');
  struct Case {
    const char* command;
    std::string bytes;
  };
  // An exit status of 0 is not enough: true and head end well but leave bytes unread, and that
  // counts as a failure. Writing to a pipe whose reader has gone raises SIGPIPE, which must not
  // end the test program. In the kill case the inner sh replaces $$ with its own process number.
  const Case cases[] = {
      {"|false", "x\n"},
      {"|sh -c 'exit 3'", "x\n"},
      {"|head -c 1", big},  // stops reading with the pipe full
      {"|sh -c 'kill -9 $$'", big},
      {"|true", "x\n"},  // ends at once, the sheet still in the pipe
      {"|sh -c 'head -c 2 >/dev/null'", "xyz\n"},
  };
  for (const Case& c : cases) {
    auto p = make_printer_for(c.command);
    EXPECT_EQ(p->status(), kPrinterReady) << c.command;
    print(*p, c.bytes);
    std::string error;
    EXPECT_FALSE(p->finish(error)) << c.command;
    EXPECT_FALSE(error.empty()) << c.command;
  }
  // The printer is usable again after a failed run.
  fs::path out = dir_ / "after.prn";
  auto p = make_printer_for("|tee " + out.string());
  // No status() is asked here; the run starts without it.
  print(*p, "ok");
  std::string error;
  EXPECT_TRUE(p->finish(error)) << error;
  EXPECT_EQ(read_file(out), "ok");
}

}  // namespace
}  // namespace printer
