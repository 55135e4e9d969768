/*
 * Filters the results and groups them by quiz, by player and by item. The three summaries work
 * alike: a first pass gathers rows in a map under a case-folded key, with sets where different
 * games or names must be counted, and a second pass works out the figures in key order. Only the
 * item list is sorted again afterwards. Folding serves comparison alone; the spellings handed out
 * are those of the rows.
 */
#include "quizrules/results_summary.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <utility>

namespace quizrules {

namespace {

// A player of a game: its number and the player's place in it.
using GamePlayer = std::pair<int32_t, int>;

}  // namespace

std::string fold_case(const std::string& text) {
  std::string t = text;
  // Only the letters a to z change, whatever the locale. Accented letters of code page 437 keep
  // their case, so two names that differ there stay different.
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return t;
}

std::string date_for_people(const std::string& d) {
  // Anything that is not eight characters long, such as an empty date, is shown as it is.
  if (d.size() != 8) return d;
  return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2);
}

bool date_from_people(const std::string& text, std::string* yyyymmdd) {
  std::string digits;
  // Hyphens are dropped wherever they stand, so the stored form and the form for people are both
  // accepted.
  for (char c : text)
    if (c != '-') digits += c;
  if (digits.size() != 8 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  // The check above leaves digits only, so std::stoi cannot throw here. *yyyymmdd is written only
  // on success.
  const int month = std::stoi(digits.substr(4, 2)), day = std::stoi(digits.substr(6, 2));
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  *yyyymmdd = digits;
  return true;
}

// Takes its own copy because it sorts; the caller's scores keep the order in which the games
// ended.
double median_of(std::vector<int> scores) {
  if (scores.empty()) return 0;
  std::sort(scores.begin(), scores.end());
  const size_t n = scores.size();
  // For 10, 20, 30, 45 the middle two give (20 + 30) / 2.0 = 25. Dividing by 2.0 keeps the half
  // that whole numbers would lose.
  return n % 2 == 1 ? scores[n / 2] : (scores[n / 2 - 1] + scores[n / 2]) / 2.0;
}

ResultsData filter_results(const ResultsData& data, const ResultsFilter& filter) {
  ResultsData kept;
  std::set<GamePlayer> players;
  const std::string quiz = fold_case(filter.quiz), player = fold_case(filter.player);
  for (const ResultRow& r : data.results) {
    if (!quiz.empty() && fold_case(r.quiz) != quiz) continue;
    if (!player.empty() && fold_case(r.player) != player) continue;
    // Text order is date order for YYYYMMDD, and the day `since` itself is kept.
    if (!filter.since.empty() && r.date < filter.since) continue;
    kept.results.push_back(r);
    players.insert({r.game, r.player_number});
  }
  // Blocks follow their result row by game and player number, since they carry no date to filter
  // by. A block without a kept result row is dropped, even with an empty filter.
  for (const BlockRow& b : data.blocks)
    if (players.count({b.game, b.player_number})) kept.blocks.push_back(b);
  return kept;
}

std::vector<QuizSummary> summarise_quizzes(const ResultsData& data) {
  std::map<std::string, QuizSummary> by_quiz;
  std::map<std::string, std::set<int32_t>> games;
  std::map<std::string, std::set<std::string>> names;
  for (const ResultRow& r : data.results) {
    const std::string key = fold_case(r.quiz);
    QuizSummary& q = by_quiz[key];
    // The first spelling of the quiz name is kept, while for the title the last one that is not
    // empty wins.
    if (q.quiz.empty()) q.quiz = r.quiz;
    if (!r.title.empty()) q.title = r.title;
    q.scores.push_back(r.score);
    // A game of three players has three rows: it adds three scores but counts as one game.
    games[key].insert(r.game);
    names[key].insert(fold_case(r.player));
  }
  std::vector<QuizSummary> out;
  for (auto& [key, q] : by_quiz) {
    q.games = static_cast<int>(games[key].size());
    q.players = static_cast<int>(names[key].size());
    double sum = 0;
    for (int s : q.scores) sum += s;
    q.average = q.scores.empty() ? 0 : sum / static_cast<double>(q.scores.size());
    q.median = median_of(q.scores);
    q.best = q.scores.empty() ? 0 : *std::max_element(q.scores.begin(), q.scores.end());
    out.push_back(q);
  }
  return out;
}

std::vector<PlayerSummary> summarise_players(const ResultsData& data) {
  std::map<std::string, PlayerSummary> by_name;
  for (const ResultRow& r : data.results) {
    PlayerSummary& p = by_name[fold_case(r.player)];
    // The test is on the games and not on the name, because the name itself may be empty.
    if (p.games.empty()) p.name = r.player;
    p.games.push_back(PlayerGame{r.game, r.date, r.time, r.quiz, r.score, r.finished});
  }
  std::vector<PlayerSummary> out;
  for (auto& [key, p] : by_name) {
    double sum = 0;
    for (const PlayerGame& g : p.games) {
      sum += g.score;
      p.best = std::max(p.best, g.score);
    }
    // An entry is made only together with its first game, so the count is at least 1.
    p.average = sum / static_cast<double>(p.games.size());
    out.push_back(p);
  }
  return out;
}

std::vector<ItemMisses> items_by_miss_rate(const ResultsData& data) {
  using ItemKey = std::pair<std::string, int32_t>;
  std::map<ItemKey, ItemMisses> items;
  std::map<ItemKey, std::set<std::string>> met, missed;
  for (const BlockRow& b : data.blocks) {
    // Only a won or missed block counts as met; revealed and unplayed ones touch neither figure.
    if (b.outcome != BlockOutcome::kWon && b.outcome != BlockOutcome::kMissed) continue;
    const ItemKey key{fold_case(b.quiz), b.record};
    ItemMisses& item = items[key];
    if (item.quiz.empty()) {
      item.quiz = b.quiz;
      item.record = b.record;
      item.answer = b.answer;
    }
    // Sets of names count a player once however often the item came up. One who missed it in one
    // game and won it in another counts in both figures, so missed never exceeds met.
    met[key].insert(fold_case(b.player));
    if (b.outcome == BlockOutcome::kMissed) missed[key].insert(fold_case(b.player));
  }
  std::vector<ItemMisses> out;
  for (auto& [key, item] : items) {
    item.met = static_cast<int>(met[key].size());
    item.missed = static_cast<int>(missed[key].size());
    out.push_back(item);
  }
  std::stable_sort(out.begin(), out.end(), [](const ItemMisses& a, const ItemMisses& b) {
    // a.missed / a.met > b.missed / b.met, without division.
    const long left = static_cast<long>(a.missed) * b.met, right = static_cast<long>(b.missed) * a.met;
    // 2 of 3 against 5 of 8 compares 2 * 8 = 16 with 5 * 3 = 15, so the first item comes first.
    // met is at least 1 for every item here, so the products order the rates correctly.
    if (left != right) return left > right;
    // At equal rates, 2 of 4 comes before 1 of 2 because more players missed it.
    if (a.missed != b.missed) return a.missed > b.missed;
    return std::tie(a.quiz, a.record) < std::tie(b.quiz, b.record);
  });
  return out;
}

}  // namespace quizrules
