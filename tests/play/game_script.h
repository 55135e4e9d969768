// Scripts of whole games for the harness: the way from the title screen to
// the board, and the turns as a player plays them (move the cursor, choose a
// block, answer, miss, reveal), with the cursor followed so that a test
// names blocks, not arrow keys.
//
// The quizzes are dealt in a known order: the harness numbers SEQUENCE by
// record, and NEXT_ITEM 1 starts the first game at record 1, so block k
// holds record k.
#pragma once

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "harness/game_harness.h"

namespace play_script {

using harness::Item;
using harness::Keys;

struct Options {
  std::string name1 = "ann";
  std::string name2;
  char help_list = 'Y';
  char one_at_a_time = 'Y';
  char study_sheet = 'N';
};

// Title screen, the first quiz of the menu, and the set-up screen.
inline Keys start(const Options& o = {}) {
  Keys k;
  k.add(harness::Enter);  // ends the title screen
  k.add(harness::Enter);  // the first quiz
  // A name of ten characters fills its field, which moves on by itself.
  k.add(o.name1);
  if (o.name1.size() < 10) k.add(harness::Enter);
  k.add(o.name2);
  if (o.name2.size() < 10) k.add(harness::Enter);
  // Each yes/no field is full after one letter; the last one ends the screen.
  k.add(o.help_list).add(o.one_at_a_time).add(o.study_sheet);
  return k;
}

// An item with its clue lines.
inline Item item(int id, std::string name1, std::string name2, std::vector<std::string> clues) {
  Item i;
  i.id = id;
  i.name1 = std::move(name1);
  i.name2 = std::move(name2);
  i.clues = std::move(clues);
  return i;
}

// `n` clue lines "Line 01 of <what>" ...
inline std::vector<std::string> lines(int n, const std::string& what) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) {
    char line[80];
    std::snprintf(line, sizeof line, "Line %02d of %s", i, what.c_str());
    out.push_back(line);
  }
  return out;
}

// A quiz dealt in record order from its first record.
inline harness::Quiz quiz(const std::string& title, std::vector<Item> items) {
  harness::Quiz q;
  q.title = title;
  q.file_name = "QUIZ";
  q.next_item = 1;
  q.items = std::move(items);
  return q;
}

// Fills a list of items up to `n` with numbered ones (ID 100 + k, answer
// "Name kk Item", three clue lines).
inline std::vector<Item> filled(std::vector<Item> items, int n = 16) {
  for (int k = static_cast<int>(items.size()) + 1; k <= n; ++k) {
    char name[24];
    std::snprintf(name, sizeof name, "Name %02d", k);
    items.push_back(item(100 + k, name, "Item", lines(3, name)));
  }
  return items;
}

// The answer of an item as the board holds it.
inline std::string answer_of(const Item& i) {
  std::string a = i.name1 + " " + i.name2;
  while (!a.empty() && a.back() == ' ') a.pop_back();
  return a;
}

// Turns on the board of a game whose deal is `items` (block k = items[k-1]).
class Turns {
 public:
  Turns(const std::vector<Item>& items, bool one_at_a_time = true)
      : items_(items), one_at_a_time_(one_at_a_time) {}

  // Arrow keys from the cursor's block to `block`, the short way round.
  Turns& move_to(int block) {
    const int row = (cursor_ - 1) / 4, column = (cursor_ - 1) % 4;
    const int to_row = (block - 1) / 4, to_column = (block - 1) % 4;
    const int down = (to_row - row + 4) % 4, right = (to_column - column + 4) % 4;
    for (int i = 0; i < (down <= 2 ? down : 0); ++i) keys_.add(harness::Down);
    for (int i = 0; i < (down > 2 ? 4 - down : 0); ++i) keys_.add(harness::Up);
    for (int i = 0; i < (right <= 2 ? right : 0); ++i) keys_.add(harness::Right);
    for (int i = 0; i < (right > 2 ? 4 - right : 0); ++i) keys_.add(harness::Left);
    cursor_ = block;
    return *this;
  }
  // Enter on the block: block play starts.
  Turns& choose(int block) {
    move_to(block);
    keys_.add(harness::Enter);
    return *this;
  }
  // Chooses the block and answers on its first line.
  Turns& win(int block) { return answer(block, answer_of(items_[block - 1])); }
  Turns& answer(int block, const std::string& typed) {
    choose(block);
    if (waits_on_first_line(block)) keys_.add(harness::Enter);
    keys_.add(typed).add(harness::Enter);
    return *this;
  }
  // A miss: Esc in the clue window, a wrong answer when the answer box opens
  // by itself, a key for the message box of a block without clue lines.
  Turns& miss(int block) {
    choose(block);
    const size_t clues = items_[block - 1].clues.size();
    if (clues == 0) {
      keys_.add(harness::Enter);
    } else if (waits_on_first_line(block)) {
      keys_.add(harness::Esc);
    } else {
      keys_.add("wrong").add(harness::Enter);
    }
    return *this;
  }
  Turns& reveal(int block) {
    move_to(block);
    keys_.add('?');
    return *this;
  }
  Turns& key(const Keys& more) {
    keys_.add(more);
    return *this;
  }
  Turns& esc() {
    keys_.add(harness::Esc);
    return *this;
  }
  // A new game starts with the cursor on block 1 and a new deal.
  Turns& new_game(const std::vector<Item>& items) {
    items_ = items;
    cursor_ = 1;
    return *this;
  }
  int cursor() const { return cursor_; }
  const Keys& keys() const { return keys_; }

 private:
  bool waits_on_first_line(int block) const {
    return one_at_a_time_ && items_[block - 1].clues.size() > 1;
  }

  std::vector<Item> items_;
  bool one_at_a_time_;
  int cursor_ = 1;
  Keys keys_;
};

// Screen position of a block's window.
inline int block_top(int block) { return 1 + 5 * ((block - 1) / 4); }
inline int block_left(int block) { return 5 + 18 * ((block - 1) % 4); }

// The index of the first frame from `from` on for which `pred` holds; -1
// when none does.
template <typename Pred>
int first_frame(const harness::GameRun& run, Pred pred, int from = 0) {
  for (size_t i = static_cast<size_t>(std::max(from, 0)); i < run.frames().size(); ++i) {
    if (pred(harness::ScreenView(run.frames()[i]))) return static_cast<int>(i);
  }
  return -1;
}

// The index of the last frame that shows the text; -1 when none does.
inline int last_frame_with(const harness::GameRun& run, std::string_view text) {
  for (size_t i = run.frames().size(); i-- > 0;) {
    if (harness::ScreenView(run.frames()[i]).contains(text)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace play_script
