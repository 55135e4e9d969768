// A game played with the real binary in tmux, on a quiz whose deal is known:
// a right answer, a wrong one, a reveal, Esc, and the study sheet printed
// through GRIDWIT_PRINTER into a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/xbase/table_kit.h"

namespace {

namespace fs = std::filesystem;

const std::string kBinary = std::string(GRIDWIT_BINARY_DIR) + "/gridwit";

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Reporter : public xbase::Reporter {
 public:
  void report(const xbase::KitError& e) override { ADD_FAILURE() << "kit error " << e.number << ": " << e.text; }
  void report_fatal(const xbase::KitError& e) override { report(e); }
};

struct TestItem {
  std::string name1, name2;
  std::vector<std::string> clues;
};

// GW.DBF with one quiz, dealt from record 1 in record order.
void write_quiz(const std::string& data, const std::vector<TestItem>& items) {
  Reporter reporter;
  xbase::TableKit kit(reporter);
  kit.table_kit_init();
  kit.table_create(data + "/GW.DBF", {{"TITLE", 'C', 30, 0}, {"FILENAME", 'C', 8, 0},
                                      {"NEXT_ITEM", 'N', 5, 0}, {"HIGHSCORE", 'N', 5, 0}});
  kit.table_blank_record();
  kit.table_put_text(kit.table_field("TITLE"), "Emperors");
  kit.table_put_text(kit.table_field("FILENAME"), "EMP");
  kit.table_put_number(kit.table_field("NEXT_ITEM"), 1);
  kit.table_put_number(kit.table_field("HIGHSCORE"), 0);
  kit.table_append();
  kit.index_create(data + "/GW.NTX", "UPPER(TITLE)");
  kit.table_close();

  kit.table_create(data + "/EMP1.DBF", {{"ID", 'N', 5, 0}, {"NAME1", 'C', 15, 0},
                                        {"NAME2", 'C', 15, 0}, {"SEQUENCE", 'N', 4, 0}});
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

class Pane {
 public:
  explicit Pane(std::string socket) : socket_(std::move(socket)) {}
  ~Pane() {
    tmux("kill-server");
    // The server leaves its socket file behind.
    const char* dir = std::getenv("TMUX_TMPDIR");
    std::error_code ignored;
    fs::remove(std::string(dir && *dir ? dir : "/tmp") + "/tmux-" + std::to_string(getuid()) + "/" + socket_,
               ignored);
  }

  std::string tmux(const std::string& args) const {
    return output_of("tmux -u -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null");
  }
  void start(const std::string& folder, const std::string& command) const {
    tmux("new-session -d -x 80 -y 25 -s play -c " + quoted(folder) + " " +
         quoted("env LC_ALL=C.UTF-8 TERM=xterm-256color sh -c " + quoted(command)));
  }
  std::string screen() const { return tmux("capture-pane -p -t play"); }
  // The pane's row as text (UTF-8).
  std::string row(int r) const {
    const std::string s = screen();
    size_t start = 0;
    for (int i = 0; i < r && start != std::string::npos; ++i) {
      start = s.find('\n', start);
      if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return "";
    return s.substr(start, s.find('\n', start) - start);
  }
  bool shows(const std::string& text, int ms = 10000) const { return waits_for(text, true, ms); }
  bool hides(const std::string& text, int ms = 10000) const { return waits_for(text, false, ms); }
  void keys(const std::string& names) const { tmux("send-keys -t play " + names); }
  void type(const std::string& text) const { tmux("send-keys -t play -l " + quoted(text)); }

 private:
  bool waits_for(const std::string& text, bool shown, int ms) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (true) {
      if ((screen().find(text) != std::string::npos) == shown) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  }

  std::string socket_;
};

class PlayInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (output_of("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    if (!fs::exists(kBinary)) GTEST_SKIP() << "the game is not built";
  }
  void TearDown() override {
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
    folder_.clear();
  }

  // A fresh folder with the quiz, the game started in the pane with the
  // printer named, and the way to the board of one player with all three
  // options on.
  void to_the_board(const Pane& pane, const std::vector<TestItem>& items, const std::string& printer) {
    TearDown();
    char pattern[] = "/tmp/gridwit-play-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    fs::create_directories(folder_ + "/data");
    write_quiz(folder_ + "/data", items);
    pane.start(folder_, "GRIDWIT_PRINTER=" + quoted(printer) + " " + quoted(kBinary) +
                            " data; echo \"exit=$?\"; sleep 60");
    ASSERT_TRUE(pane.shows("G R I D W I T")) << pane.screen();
    pane.keys("Enter");
    ASSERT_TRUE(pane.shows("Select Quiz")) << pane.screen();
    pane.keys("Enter");
    ASSERT_TRUE(pane.shows("Name Of Player 1")) << pane.screen();
    pane.type("ann");
    pane.keys("Enter Enter");
    pane.type("YYY");  // help list, one clue at a time, study sheet
    ASSERT_TRUE(pane.shows("F1=Help")) << pane.screen();
    ASSERT_TRUE(pane.shows("Emperors")) << pane.screen();
  }

  std::string folder_;
};

TEST_F(PlayInTmux, RightWrongRevealEscAndThePrintedSheet) {
  std::vector<TestItem> items = {
      {"Julius", "Caesar", {"Crossed the Rubicon", "Dictator for life"}},
      {"Nero", "", {"Fiddled while Rome burned", "Last of his line", "Son of Agrippina"}},
      {"Hadrian", "", {"Built a wall"}},
  };
  for (int k = 4; k <= 16; ++k) {
    items.push_back({"Name " + std::to_string(k), "Item", {"Clue of item " + std::to_string(k)}});
  }
  Pane pane("gridwit-play-" + std::to_string(getpid()));
  char pattern[] = "/tmp/gridwit-sheet-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string sheet_folder = pattern;
  const std::string sheet = sheet_folder + "/sheet.prn";
  ASSERT_NO_FATAL_FAILURE(to_the_board(pane, items, sheet));

  // Block 1, right on the first line: 100.
  pane.keys("Enter");
  ASSERT_TRUE(pane.shows("100 Pts.")) << pane.screen();
  EXPECT_NE(pane.screen().find("Crossed the Rubicon"), std::string::npos);
  pane.keys("Enter");
  ASSERT_TRUE(pane.shows("Answer:")) << pane.screen();
  pane.type("julius caesar");
  pane.keys("Enter");
  ASSERT_TRUE(pane.shows("Ann   100")) << pane.screen();

  // Block 2, wrong: 90, the next line at 95 Pts.; Esc leaves it missed.
  pane.keys("Right Enter");
  ASSERT_TRUE(pane.shows("Fiddled while Rome burned")) << pane.screen();
  pane.keys("Enter");
  ASSERT_TRUE(pane.shows("Answer:")) << pane.screen();
  pane.type("Brutus");
  pane.keys("Enter");
  ASSERT_TRUE(pane.shows("95 Pts.")) << pane.screen();
  EXPECT_NE(pane.screen().find("Last of his line"), std::string::npos);
  EXPECT_NE(pane.screen().find("Ann    90"), std::string::npos) << pane.screen();
  pane.keys("Escape");
  ASSERT_TRUE(pane.hides("Pts.")) << pane.screen();
  EXPECT_NE(pane.screen().find("Ann    90"), std::string::npos) << pane.screen();

  // Block 3 revealed: its name on the board, no points.
  pane.keys("Right ?");
  ASSERT_TRUE(pane.shows("Hadrian")) << pane.screen();
  // Block 1 shows its names once the cursor has left it.
  EXPECT_NE(pane.row(2).find("Julius"), std::string::npos) << pane.screen();

  // Esc: the result, then the study sheet.
  pane.keys("Escape");
  ASSERT_TRUE(pane.shows("Quiz Over!")) << pane.screen();
  pane.keys("Enter");
  ASSERT_TRUE(pane.shows("Print Study Sheet?:")) << pane.screen();
  pane.keys("Enter");
  ASSERT_TRUE(pane.shows("Select Quiz")) << pane.screen();
  pane.keys("Escape");
  ASSERT_TRUE(pane.shows("exit=0")) << pane.screen();

  std::string title = "Gridwit Study Sheet - Emperors";
  title.resize(76, ' ');
  title.replace(73, 3, "Ann");
  std::string expected = "\n\n    " + title + "\n    " + std::string(76, '-') + "\n\n";
  auto clue = [](const std::string& text) {
    std::string line = text;
    line.resize(40, ' ');
    return line + "\n";
  };
  expected += "    1.) " + clue("Fiddled while Rome burned");
  expected += "        " + clue("Last of his line");
  expected += "        " + clue("Son of Agrippina");
  expected += "        -> Nero \n\n\f";
  EXPECT_EQ(contents(sheet), expected);
  std::error_code ignored;
  fs::remove_all(sheet_folder, ignored);
}

// A print command that fails and a destination that cannot be opened, with
// the real printer layer: the game says so and goes on.
TEST_F(PlayInTmux, PrinterErrorAndPrinterNotReady) {
  struct Case {
    const char* printer;
    const char* message;
    const char* answer;  // to the message
  };
  const Case cases[] = {
      {"|false", "Printer Error - Study Sheet Not Printed.", "Enter"},
      {"|sh -c 'exec 0<&-; sleep 0.2'", "Printer Error - Study Sheet Not Printed.", "Enter"},
      {"/nonexistent-folder/sheet.prn", "Printer Not Ready, Retry?", "N"},
  };
  std::vector<TestItem> items;
  for (int k = 1; k <= 16; ++k) items.push_back({"Name " + std::to_string(k), "", {"One", "Two"}});
  for (const Case& c : cases) {
    Pane pane("gridwit-play-" + std::to_string(getpid()));
    ASSERT_NO_FATAL_FAILURE(to_the_board(pane, items, c.printer)) << c.printer;
    // A miss, Esc on the board, yes to the sheet.
    pane.keys("Enter");
    ASSERT_TRUE(pane.shows("100 Pts.")) << pane.screen();
    pane.keys("Escape");
    ASSERT_TRUE(pane.hides("Pts.")) << pane.screen();
    pane.keys("Escape");
    ASSERT_TRUE(pane.shows("Print Study Sheet?:")) << c.printer << "\n" << pane.screen();
    pane.keys("Enter");
    ASSERT_TRUE(pane.shows(c.message)) << c.printer << "\n" << pane.screen();
    pane.keys(c.answer);
    ASSERT_TRUE(pane.shows("Select Quiz")) << c.printer << "\n" << pane.screen();
    pane.keys("Escape");
    ASSERT_TRUE(pane.shows("exit=0")) << c.printer << "\n" << pane.screen();
  }
}

}  // namespace
