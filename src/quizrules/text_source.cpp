/*
 * Turns source text into a Quiz, or into a list of errors that each name a file and a line.
 * split_source_lines cuts the content into views, SourceReader takes them in file order, and
 * finish() reports absent headers and converts the introduction gathered on the way. validate_quiz
 * runs last, and only on a quiz that was read without errors. The views point into the caller's
 * content, which must stay alive until the reading is done.
 */
#include "quizrules/text_source.h"

#include <cctype>

#include "quizrules/cp437_text.h"
#include "quizrules/intro_text.h"
#include "quizrules/quiz_rules.h"

namespace quizrules {
namespace {

enum class Keyword { kNone, kTitle, kFile, kIntro, kItem };

// The keyword at the very start of the line, and the text after its colon
// with the blanks after the colon skipped.
Keyword find_keyword(std::string_view line, std::string_view* value) {
  struct Entry {
    std::string_view word;
    Keyword keyword;
  };
  // The words must be lower case, since only the line's characters are lowered before comparing.
  static constexpr Entry kWords[] = {
      {"title:", Keyword::kTitle}, {"file:", Keyword::kFile}, {"intro:", Keyword::kIntro}, {"item:", Keyword::kItem}};
  for (const Entry& e : kWords) {
    if (line.size() < e.word.size()) continue;
    bool same = true;
    // tolower is undefined for negative values, which the bytes of UTF-8 letters can be as plain
    // char; hence the cast.
    for (size_t i = 0; i < e.word.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(line[i])) == e.word[i];
    if (same) {
      *value = trim_blanks(line.substr(e.word.size()));
      return e.keyword;
    }
  }
  // `value` is left as it was when no keyword is found.
  return Keyword::kNone;
}

bool is_comment(std::string_view trimmed) { return !trimmed.empty() && trimmed.front() == '#'; }

// The introduction's lines, converted one by one so that an error names its
// line; characters the window cannot show are refused here.
bool convert_intro_lines(const std::vector<std::pair<std::string_view, SourcePlace>>& lines,
                         std::vector<std::string>* paragraphs, std::vector<SourceError>* errors) {
  bool ok = true;
  std::vector<std::string> converted;
  for (const auto& [text, place] : lines) {
    std::string cp437;
    if (!convert_text(text, place, &cp437, errors)) {
      ok = false;
      // Goes on to the next line, so that one run reports all the bad lines.
      continue;
    }
    std::string message;
    if (has_intro_only_trouble(cp437, &message)) {
      errors->push_back({place, message});
      ok = false;
      continue;
    }
    converted.push_back(cp437);
  }
  // The caller's paragraphs are replaced only when every line was converted.
  if (ok) *paragraphs = join_paragraphs(converted);
  return ok;
}

// Reads the source as three parts, header, introduction and items, and part_ only ever moves
// forward through them. Needs read_line for each line in order and then finish() once.
class SourceReader {
 public:
  SourceReader(const std::string& file, Quiz* quiz, std::vector<SourceError>* errors)
      : file_(file), quiz_(quiz), errors_(errors) {}

  void read_line(std::string_view raw, int number) {
    const SourcePlace place{file_, number};
    const std::string_view trimmed = trim_blanks(raw);
    // Tested on the trimmed line, so an indented '#' starts a comment too. Keywords are looked for
    // in the raw line instead: " title: x" with a blank in front is body text.
    if (is_comment(trimmed)) return;
    std::string_view value;
    switch (find_keyword(raw, &value)) {
      case Keyword::kTitle:
        return header_line(value, place, "title:", &have_title_, &quiz_->title, &quiz_->title_place);
      case Keyword::kFile:
        return header_line(value, place, "file:", &have_file_, &quiz_->file_name, &quiz_->file_name_place);
      case Keyword::kIntro:
        return intro_line(value, place);
      case Keyword::kItem:
        return item_line(value, place);
      case Keyword::kNone:
        break;
    }
    switch (part_) {
      case Part::kHeader:
        if (!trimmed.empty()) error(place, "expected title:, file:, intro: or item:");
        return;
      case Part::kIntro:
        // Empty lines are kept here because they separate the paragraphs.
        intro_lines_.push_back({trimmed, place});
        return;
      case Part::kItems:
        if (trimmed.empty()) return;
        // items is not empty here: item_line alone sets kItems, and it adds an item each time.
        Item& item = quiz_->items.back();
        std::string clue;
        // Clue and place are added together, or neither is, so that index c means the same line in
        // both vectors.
        if (convert_text(trimmed, place, &clue, errors_)) {
          item.clues.push_back(clue);
          item.clue_places.push_back(place);
        }
        return;
    }
  }

  void finish() {
    // Lines count from 1, so 0 marks a place that is the file as a whole.
    quiz_->end_place = {file_, 0};
    if (!have_title_) error({file_, 0}, "the title: line is missing");
    if (!have_file_) error({file_, 0}, "the file: line is missing");
    // The result can be ignored, since failures are already in errors_, where read_text_source
    // counts them.
    convert_intro_lines(intro_lines_, &quiz_->intro, errors_);
  }

 private:
  enum class Part { kHeader, kIntro, kItems };

  void error(const SourcePlace& place, std::string message) { errors_->push_back({place, std::move(message)}); }

  void header_line(std::string_view value, const SourcePlace& place, const char* word, bool* seen, std::string* out,
                   SourcePlace* out_place) {
    if (part_ != Part::kHeader) return error(place, std::string(word) + " must come before intro: and the items");
    // The first value stands; the second is reported and not stored.
    if (*seen) return error(place, std::string(word) + " is given twice");
    *seen = true;
    *out_place = place;
    // Comes after *seen is set, so a title that cannot be converted is not also reported as
    // missing.
    convert_text(value, place, out, errors_);
  }

  void intro_line(std::string_view value, const SourcePlace& place) {
    if (part_ == Part::kItems) return error(place, "intro: must come before the first item");
    if (have_intro_) return error(place, "intro: is given twice");
    have_intro_ = true;
    part_ = Part::kIntro;
    // Text on the same line as intro: becomes the introduction's first line.
    if (!value.empty()) intro_lines_.push_back({value, place});
  }

  void item_line(std::string_view value, const SourcePlace& place) {
    // Done before the checks, so that clue lines after a faulty item: line still have an item to
    // go to and cause no errors of their own.
    part_ = Part::kItems;
    quiz_->items.push_back(Item{});
    Item& item = quiz_->items.back();
    item.place = place;
    size_t bar = value.find('|');
    // Without a bar, npos makes this the whole value. "Buenos | Aires" has its bar at 7 and splits
    // into "Buenos " and " Aires", which are trimmed below.
    std::string_view first = value.substr(0, bar);
    std::string_view second = bar == std::string_view::npos ? std::string_view() : value.substr(bar + 1);
    if (second.find('|') != std::string_view::npos)
      return error(place, "an answer has two parts at most: '|' may appear once");
    convert_text(trim_blanks(first), place, &item.name1, errors_);
    convert_text(trim_blanks(second), place, &item.name2, errors_);
  }

  // A reference, so the string given to the constructor must outlive the reader.
  const std::string& file_;
  Quiz* quiz_;
  std::vector<SourceError>* errors_;
  Part part_ = Part::kHeader;
  bool have_title_ = false;
  bool have_file_ = false;
  bool have_intro_ = false;
  // Views into the source, held until finish() converts them.
  std::vector<std::pair<std::string_view, SourcePlace>> intro_lines_;
};

}  // namespace

std::vector<std::string_view> split_source_lines(std::string_view content) {
  // Left in place, the mark would stand before the first line's keyword and keep it from being
  // recognised.
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  std::vector<std::string_view> lines;
  while (!content.empty()) {
    size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // A line end at the very end adds no empty line: "a\n" gives one line, "a\n\n" gives "a" and
    // "".
    if (end == std::string_view::npos) break;
    content.remove_prefix(end + 1);
  }
  return lines;
}

bool read_text_source(std::string_view content, const std::string& file, Quiz* quiz,
                      std::vector<SourceError>* errors) {
  // The vector may already hold errors from elsewhere, so success is judged by growth, not by
  // emptiness.
  const size_t errors_before = errors->size();
  *quiz = Quiz{};
  SourceReader reader(file, quiz, errors);
  std::vector<std::string_view> lines = split_source_lines(content);
  for (size_t i = 0; i < lines.size(); ++i) reader.read_line(lines[i], static_cast<int>(i + 1));
  reader.finish();
  // Skipped after a reading error, which would otherwise bring follow-up errors, such as an empty
  // title for one that could not be converted.
  if (errors->size() == errors_before) validate_quiz(*quiz, errors);
  return errors->size() == errors_before;
}

bool read_intro_file(std::string_view content, const std::string& file, std::vector<std::string>* paragraphs,
                     std::vector<SourceError>* errors) {
  std::vector<std::pair<std::string_view, SourcePlace>> lines;
  std::vector<std::string_view> raw = split_source_lines(content);
  // Nothing is filtered here: a line starting with '#' or with a keyword is ordinary text of the
  // introduction.
  for (size_t i = 0; i < raw.size(); ++i) lines.push_back({trim_blanks(raw[i]), {file, static_cast<int>(i + 1)}});
  return convert_intro_lines(lines, paragraphs, errors);
}

}  // namespace quizrules
