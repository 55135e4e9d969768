/*
 * Lays out the class results as a text report with fixed columns and as CSV. The figures and their
 * order come from the summary functions; this code adds headings, columns, cell quoting and the
 * conversion of quiz names, titles, player names and answers to UTF-8. That conversion comes
 * before padding and quoting, since both helpers expect UTF-8. items_csv gets its list ready made
 * and keeps the order it is given.
 */
#include "quizrules/results_report.h"

#include <cstdarg>
#include <cstdio>
#include <sstream>

#include "quizrules/cp437_text.h"

namespace quizrules {

namespace {

std::string padded(const std::string& utf8, size_t width) {
  // Widths count characters, not bytes.
  size_t chars = 0;
  // Bytes of the form 10xxxxxx continue a character and are not counted: an accented letter of two
  // bytes counts once, so at width 8 it is followed by seven blanks. A text longer than the width
  // is returned whole and pushes its line to the right.
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++chars;
  return chars >= width ? utf8 : utf8 + std::string(width - chars, ' ');
}

std::string name_or_mark(const std::string& cp437) { return cp437.empty() ? "(no name)" : to_utf8(cp437); }

// Declared apart from the definition because GCC takes the attribute only on a declaration. It
// makes the compiler check the arguments against the pattern.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
  char text[256];
  va_list args;
  va_start(args, pattern);
  // Anything beyond 255 characters is cut off, so titles, names and answers are streamed beside
  // this function and not passed through it.
  std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  return text;
}

}  // namespace

std::string one_decimal(double value) { return format("%.1f", value); }

std::string csv_cell(const std::string& utf8) {
  std::string cell = utf8;
  // The apostrophe is added before the quoting is decided, so it ends up inside the quotes: =A1,B1
  // becomes "'=A1,B1".
  if (!cell.empty() && (cell[0] == '=' || cell[0] == '+' || cell[0] == '-' || cell[0] == '@' || cell[0] == '\t' ||
                        cell[0] == '\r'))
    cell = "'" + cell;
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (char c : cell) {
    // A quote within a quoted cell is written twice, so 5" disk becomes "5"" disk".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string results_text(const ResultsData& data) {
  std::ostringstream out;
  const std::vector<QuizSummary> quizzes = summarise_quizzes(data);
  out << "Quizzes\n";
  if (quizzes.empty()) out << "  no results\n";
  else out << "  QUIZ      GAMES  PLAYERS  AVERAGE   MEDIAN   BEST  TITLE\n";
  for (const QuizSummary& q : quizzes)
    out << "  " << padded(to_utf8(q.quiz), 8)
        << format(" %6d %8d %8s %8s %6d  ", q.games, q.players, one_decimal(q.average).c_str(),
                  one_decimal(q.median).c_str(), q.best)
        << to_utf8(q.title) << "\n";

  out << "\nPlayers\n";
  const std::vector<PlayerSummary> players = summarise_players(data);
  if (players.empty()) out << "  no results\n";
  for (const PlayerSummary& p : players) {
    // The mark stands in only for display; players without a name are grouped under the empty
    // name.
    out << "  " << padded(name_or_mark(p.name), 10)
        << format("  %d %s, average %s, best %d\n", static_cast<int>(p.games.size()),
                  p.games.size() == 1 ? "game" : "games", one_decimal(p.average).c_str(), p.best);
    for (const PlayerGame& g : p.games)
      out << "    " << date_for_people(g.date) << " " << g.time << "  " << padded(to_utf8(g.quiz), 8)
          << format(" %6d", g.score) << (g.finished ? "" : "  left") << "\n";
  }

  out << "\nItems by miss rate\n";
  const std::vector<ItemMisses> items = items_by_miss_rate(data);
  if (items.empty()) out << "  no items played\n";
  else out << "  QUIZ      RECORD  MISSED BY  ANSWER\n";
  // The count is formatted first and then padded to 9, the length of the heading MISSED BY, so
  // that the answers line up.
  for (const ItemMisses& i : items)
    out << "  " << padded(to_utf8(i.quiz), 8) << format(" %7d  ", static_cast<int>(i.record))
        << padded(format("%d of %d", i.missed, i.met), 9) << "  " << to_utf8(i.answer) << "\n";
  return out.str();
}

std::string results_csv(const ResultsData& data) {
  std::ostringstream out;
  // The names must stay in the order in which the loop below writes its values.
  out << "game,date,time,quiz,title,player,player_number,players,score,won,missed,revealed,bonus,finished,place\r\n";
  // Numbers are written without csv_cell, so a negative score stays a number and gets no
  // apostrophe.
  for (const ResultRow& r : data.results)
    out << r.game << "," << date_for_people(r.date) << "," << csv_cell(r.time) << "," << csv_cell(to_utf8(r.quiz))
        << "," << csv_cell(to_utf8(r.title)) << "," << csv_cell(to_utf8(r.player)) << "," << r.player_number << ","
        << r.players << "," << r.score << "," << r.won << "," << r.missed << "," << r.revealed << "," << r.bonus
        << "," << (r.finished ? "finished" : "left") << "," << csv_cell(r.place) << "\r\n";
  return out.str();
}

std::string items_csv(const std::vector<ItemMisses>& items) {
  std::ostringstream out;
  out << "quiz,record,answer,missed,met,miss_rate\r\n";
  // The rate is a fraction: 3 missed of 8 met gives 0.375. An item with met at 0 gets 0.000, which
  // avoids a division by zero.
  for (const ItemMisses& i : items)
    out << csv_cell(to_utf8(i.quiz)) << "," << i.record << "," << csv_cell(to_utf8(i.answer)) << "," << i.missed
        << "," << i.met << "," << format("%.3f", i.met > 0 ? static_cast<double>(i.missed) / i.met : 0.0) << "\r\n";
  return out.str();
}

}  // namespace quizrules
