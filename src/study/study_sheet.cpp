// The printed study sheet: for each player who missed items, every missed
// item with all its clue lines and its answer, in ascending record number.
#include "study/study_sheet.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace study {
namespace {

constexpr int kTitleWidth = 76;
// The page is ended after the clue line that brings the count past this;
// the answer and empty lines are not tested, so a page can reach 58 lines.
constexpr int kPageLines = 55;
constexpr char kLineFeed = '\n';
constexpr char kFormFeed = '\f';

void print_text(printer::Printer& printer, std::string_view text) {
  for (char ch : text) printer.put(static_cast<uint8_t>(ch));
}

// A yes/no prompt in an entry-form window; returns the flag as it was left.
int16_t ask(screen::WindowKit& wk, const frame::ColourScheme& c, int right, std::string_view prompt,
            int field_column) {
  int16_t answer = 1;
  const screen::WindowHandle w = wk.window_define(8, 21, 12, right);
  wk.window_save_under();
  wk.window_set_attribute(c.attr_form);
  wk.window_set_border(screen::kBorderSingle, c.attr_form);
  wk.window_activate(w);
  wk.window_clear(0);
  wk.window_write(1, 1, prompt);
  wk.field_set_attribute(c.attr_form_field);
  wk.field_define_logical(1, field_column, answer);
  wk.field_set_picture("Y");
  // Whatever key ends the read, the value in the field decides.
  wk.field_read_all();
  wk.window_deactivate(w);
  wk.window_close(w);
  return answer;
}

}  // namespace

int16_t check_printer(screen::WindowKit& wk, printer::Printer& printer, const frame::ColourScheme& colours) {
  while (true) {
    const uint8_t status = printer.status();
    // Only these two count as not ready, whatever the other bits say.
    if (status != 0x08 && status != 0xC8) return 1;
    const int16_t retry_answer = ask(wk, colours, 51, "Printer Not Ready, Retry?", 27);
    // After a hang-up the Y left in the field is nobody's answer.
    if (!retry_answer || wk.console().hung_up()) return 0;
  }
}

void print_sheet_heading(printer::Printer& printer, const SheetHeading& heading, int player,
                         int16_t& lines_on_page) {
  const std::string& name = player == 1 ? heading.player_names[1] : heading.player_names[2];
  std::string title = "Gridwit Study Sheet - " + heading.quiz_title;
  title.resize(kTitleWidth, ' ');
  // The name ends in the last position; a longer one would start the line.
  const size_t n = std::min(name.size(), title.size());
  title.replace(title.size() - n, n, name.substr(name.size() - n));

  std::string lines;
  lines += kLineFeed;
  lines += kLineFeed;
  lines += "    " + title + kLineFeed;
  lines += "    " + std::string(kTitleWidth, '-') + kLineFeed;
  lines += kLineFeed;
  print_text(printer, lines);
  lines_on_page = 5;
}

void print_study_sheet(xbase::TableKit& kit, screen::WindowKit& wk, printer::Printer& printer,
                       const frame::ColourScheme& colours, const quizdata::QuizTables& quiz, const StudyTable& study,
                       const SheetHeading& heading) {
  const int16_t print_answer = ask(wk, colours, 45, "Print Study Sheet?:", 21);
  // After a hang-up the default Y is nobody's answer.
  if (!print_answer || wk.console().hung_up()) return;
  if (!check_printer(wk, printer, colours)) return;

  kit.table_select(study.study_table);
  kit.table_top_unfiltered();
  int16_t sheet_player = static_cast<int16_t>(kit.table_get_number(study.player_field));
  int16_t lines_on_page = 0;
  int16_t item_number = 0;
  print_sheet_heading(printer, heading, sheet_player, lines_on_page);

  while (!kit.table_eof()) {
    const int16_t player = static_cast<int16_t>(kit.table_get_number(study.player_field));
    if (player != sheet_player) {
      item_number = 0;
      sheet_player = player;
      print_text(printer, std::string(1, kFormFeed));
      print_sheet_heading(printer, heading, sheet_player, lines_on_page);
    }
    ++item_number;

    const int32_t record = kit.table_get_number(study.record_field);
    kit.table_select(quiz.quiz_data_table);
    kit.table_go(record);
    const std::string item_id_text = kit.table_get_text(quiz.item_id_field);
    const std::string answer_line = xbase::strip_trailing_blanks(kit.table_get_text(quiz.name1_field)) +
                                    " " +
                                    xbase::strip_trailing_blanks(kit.table_get_text(quiz.name2_field));

    // Every clue record of the item, at its full stored width; deleted ones
    // and those past the twentieth too.
    kit.table_select(quiz.clue_table);
    kit.table_seek_text(item_id_text);
    bool first_line = true;
    while (!kit.table_eof() && kit.table_get_text(quiz.clue_id_field) == item_id_text) {
      std::string line;
      if (first_line) {
        char number[16];
        std::snprintf(number, sizeof number, " %4d.) ", item_number);
        line = number;
      } else {
        line = "        ";
      }
      first_line = false;
      line += kit.table_get_text(quiz.clue_field);
      line += kLineFeed;
      print_text(printer, line);
      ++lines_on_page;
      if (lines_on_page > kPageLines) {
        // The item goes on on the new page without its number.
        print_text(printer, std::string(1, kFormFeed));
        print_sheet_heading(printer, heading, sheet_player, lines_on_page);
      }
      kit.table_skip_unfiltered(1);
    }

    print_text(printer, "        -> " + answer_line + kLineFeed);
    ++lines_on_page;
    print_text(printer, std::string(1, kLineFeed));
    ++lines_on_page;

    kit.table_select(study.study_table);
    kit.table_skip_unfiltered(1);
  }
  print_text(printer, std::string(1, kFormFeed));
  kit.table_select(quiz.quiz_data_table);

  std::string error;
  if (!printer.finish(error)) {
    wk.message_box("", {"Printer Error - Study Sheet Not Printed.", "", "Press Any Key..."});
  }
}

}  // namespace study
