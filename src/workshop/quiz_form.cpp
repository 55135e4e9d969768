/*
 * Turns a quiz into the JSON the page edits and back, converting texts between UTF-8 and code page
 * 437, and makes CSV of pasted cells. On the way back, quiz_from_form() gives each part a
 * SourcePlace that names a form field where a source file would stand, so add_findings() can put
 * the shared rules' errors at the right field. Errors decide the result; mapped characters and
 * warnings are collected apart from them and stop nothing.
 */
#include "workshop/quiz_form.h"

#include "quizrules/cp437_mapping.h"
#include "quizrules/cp437_text.h"
#include "quizrules/intro_text.h"
#include "quizrules/quiz_rules.h"
#include "quizrules/text_source.h"

namespace workshop {
namespace {

using quizrules::SourceError;
using quizrules::SourcePlace;

// A missing name and a value that is not a string both give the empty string, so a malformed form
// is judged by the rules and raises no type error here.
std::string text_of(const Json& form, const char* name) {
  auto it = form.find(name);
  return it != form.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string item_field(size_t item) { return "item." + std::to_string(item + 1); }

// A rule's message names lines of a source; in the form they are items.
std::string form_message(std::string message) {
  for (size_t at = message.find("(line "); at != std::string::npos; at = message.find("(line ", at))
    message.replace(at, 6, "(item ");
  return message;
}

void add_findings(const std::vector<SourceError>& errors, bool problem, std::vector<FormFinding>* findings) {
  for (const SourceError& e : errors) {
    std::string field = e.place.file;
    std::string message = form_message(e.message);
    if (field == "intro" && e.place.line > 0) message = "line " + std::to_string(e.place.line) + ": " + message;
    // Two findings of one item tell their clue lines apart.
    const size_t clue = field.find(".clue.");
    if (clue != std::string::npos) message = "clue line " + field.substr(clue + 6) + ": " + message;
    // A message about the introduction that was placed at the quiz as a whole moves to the intro
    // field. It is known by its first words, so this depends on the wording of the rules'
    // messages.
    if (field == "items" && message.rfind("the introduction", 0) == 0) field = "intro";
    findings->push_back({field, problem, message});
  }
}

}  // namespace

Json to_json(const std::vector<FormFinding>& findings) {
  Json out = Json::array();
  for (const FormFinding& f : findings)
    out.push_back({{"field", f.field}, {"kind", f.problem ? "problem" : "warning"}, {"message", f.message}});
  return out;
}

Json quiz_to_form(const quizrules::Quiz& quiz) {
  Json form;
  form["title"] = quizrules::to_utf8(quiz.title);
  form["file_name"] = quizrules::to_utf8(quiz.file_name);
  std::string intro;
  for (size_t i = 0; i < quiz.intro.size(); ++i) {
    if (i > 0) intro += "\n\n";
    intro += quizrules::to_utf8(quiz.intro[i]);
  }
  form["intro"] = intro;
  Json items = Json::array();
  for (const quizrules::Item& item : quiz.items) {
    Json clues = Json::array();
    for (const std::string& c : item.clues) clues.push_back(quizrules::to_utf8(c));
    items.push_back({{"name1", quizrules::to_utf8(item.name1)}, {"name2", quizrules::to_utf8(item.name2)},
                     {"clues", clues}});
  }
  form["items"] = items;
  return form;
}

bool quiz_from_form(const Json& form, quizrules::Quiz* quiz, std::vector<FormFinding>* findings) {
  *quiz = quizrules::Quiz{};
  quiz->title_place = {"title", 0};
  quiz->file_name_place = {"file_name", 0};
  quiz->end_place = {"items", 0};
  std::vector<SourceError> errors, changes;
  if (!form.is_object()) {
    findings->push_back({"items", true, "the quiz is not a form"});
    return false;
  }
  quizrules::convert_text_mapped(quizrules::trim_blanks(text_of(form, "title")), quiz->title_place, &quiz->title,
                                 &errors, &changes);
  // The file name is checked as given: any character but letters, digits
  // and '_' is refused by the rules.
  const std::string file_name(quizrules::trim_blanks(text_of(form, "file_name")));
  quizrules::convert_text(file_name, quiz->file_name_place, &quiz->file_name, &errors);
  // Something was typed but nothing came through the conversion: "?" makes the rules see a bad
  // name and not a missing one.
  if (quiz->file_name.empty() && !file_name.empty()) quiz->file_name = "?";
  const std::string intro = text_of(form, "intro");
  if (!quizrules::trim_blanks(intro).empty()) {
    // Mapped as the other texts are; the introduction's own rules see the
    // result, and a character without a form stays a problem there.
    std::string mapped;
    std::vector<quizrules::Cp437Change> intro_changes;
    std::string message;
    quizrules::to_cp437_mapped(intro, &mapped, &intro_changes, &message);
    for (const quizrules::Cp437Change& c : intro_changes) changes.push_back({{"intro", 0}, quizrules::describe(c)});
    // The reader is given UTF-8 in both cases: the text as typed when nothing was mapped,
    // otherwise the mapped text converted back.
    quizrules::read_intro_file(intro_changes.empty() ? intro : quizrules::to_utf8(mapped), "intro", &quiz->intro,
                               &errors);
  }

  auto items = form.find("items");
  if (items != form.end() && items->is_array()) {
    for (size_t i = 0; i < items->size(); ++i) {
      const Json& entry = (*items)[i];
      quizrules::Item item;
      const std::string field = item_field(i);
      // The line is the item's number, which is what lets form_message() change the word "line" to
      // "item" and keep the figure.
      item.place = {field, static_cast<int>(i + 1)};
      if (entry.is_object()) {
        quizrules::convert_text_mapped(quizrules::trim_blanks(text_of(entry, "name1")), item.place, &item.name1,
                                       &errors, &changes);
        quizrules::convert_text_mapped(quizrules::trim_blanks(text_of(entry, "name2")), item.place, &item.name2,
                                       &errors, &changes);
        auto clues = entry.find("clues");
        if (clues != entry.end() && clues->is_array()) {
          for (size_t c = 0; c < clues->size(); ++c) {
            const Json& line = (*clues)[c];
            if (!line.is_string()) continue;
            const std::string_view text = quizrules::trim_blanks(line.get_ref<const std::string&>());
            if (text.empty()) continue;
            // The number counts the form's own lines, skipped ones included: of "a", "" and "b",
            // the last is clue 3 here although it is the quiz's second clue.
            const SourcePlace place{field + ".clue." + std::to_string(c + 1), static_cast<int>(c + 1)};
            // Kept even when a character has no form: the problem names it,
            // and the item still has its clue line.
            std::string cp437;
            quizrules::convert_text_mapped(text, place, &cp437, &errors, &changes);
            item.clues.push_back(cp437);
            // Pushed together with the clue, because the check for # below looks up the place by
            // the clue's index.
            item.clue_places.push_back(place);
          }
        }
      }
      // An entry that is not an object still becomes an item, with empty texts, so item numbers
      // keep matching the form's rows.
      quiz->items.push_back(std::move(item));
    }
  }
  quizrules::validate_quiz(*quiz, &errors);
  // What the .quiz source cannot hold is refused here, so that every quiz
  // published can be downloaded as one.
  for (const quizrules::Item& item : quiz->items) {
    if (item.name1.find('|') != std::string::npos || item.name2.find('|') != std::string::npos)
      errors.push_back({item.place, "an answer part cannot hold | (the .quiz source would split the answer there)"});
    for (size_t c = 0; c < item.clues.size(); ++c)
      if (!item.clues[c].empty() && item.clues[c][0] == '#')
        errors.push_back({item.clue_places[c], "a clue line cannot start with # (the .quiz source would read it as a comment)"});
  }
  for (const std::string& paragraph : quiz->intro)
    if (!paragraph.empty() && paragraph[0] == '#')
      errors.push_back({{"intro", 0}, "a paragraph cannot start with # (the .quiz source would read it as a comment)"});
  // Taken from the errors alone, after the last check that can add one.
  const bool sound = errors.empty();
  add_findings(errors, true, findings);
  add_findings(changes, false, findings);
  std::vector<SourceError> warnings;
  quizrules::find_quiz_warnings(*quiz, &warnings);
  add_findings(warnings, false, findings);
  return sound;
}

// Gathers one cell at a time, which end_cell() writes in quotes with its inner quotes doubled.
// row_open records that a row has begun even when its current cell is empty: "a" and a tab before
// the line end give two cells, the second empty, while an empty line gives no row.
std::string pasted_cells_to_csv(std::string_view pasted) {
  std::string csv;
  std::string cell;
  bool row_open = false;
  auto end_cell = [&] {
    std::string quoted = "\"";
    for (char c : cell) {
      if (c == '"') quoted += '"';
      quoted += c;
    }
    csv += quoted + "\"";
    cell.clear();
  };
  size_t pos = 0;
  while (pos < pasted.size()) {
    const char c = pasted[pos];
    // A quote opens a quoted cell only while the cell is empty; in 5" it is an ordinary character,
    // and the cell is written as "5""".
    if (c == '"' && cell.empty()) {
      // A quoted cell: up to the quote that is not doubled.
      ++pos;
      while (pos < pasted.size()) {
        if (pasted[pos] == '"') {
          if (pos + 1 < pasted.size() && pasted[pos + 1] == '"') {
            cell += '"';
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        cell += pasted[pos++];
      }
      // Set even when the quotes held nothing, so a row of one empty quoted cell is still written.
      row_open = true;
      continue;
    }
    if (c == '\t') {
      end_cell();
      csv += ',';
      row_open = true;
      ++pos;
      continue;
    }
    if (c == '\r' || c == '\n') {
      if (row_open || !cell.empty()) {
        end_cell();
        csv += "\r\n";
      }
      row_open = false;
      // CR LF is stepped over as one line end.
      pos += (c == '\r' && pos + 1 < pasted.size() && pasted[pos + 1] == '\n') ? 2 : 1;
      continue;
    }
    cell += c;
    row_open = true;
    ++pos;
  }
  // The last row may lack a line break and is closed here.
  if (row_open || !cell.empty()) {
    end_cell();
    csv += "\r\n";
  }
  return csv;
}

}  // namespace workshop
