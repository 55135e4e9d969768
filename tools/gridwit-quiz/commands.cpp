/*
 * Turns the words of a command line into one operation on a quiz data directory and an exit
 * status. run_command finds the command's row in kShapes, and parse_arguments sorts the remaining
 * words into an Arguments value by that row, so the command functions can index their required
 * positionals without checking counts again. The catalogue commands work through a DataDirectory,
 * the others through free functions. The calls that can fail hand back a flag and an error text,
 * which goes to err with the program's name in front, while results go to out and can be
 * redirected on their own.
 */
#include "commands.h"
#include "results_command.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "folder_backup.h"
#include "quizrules/cp437_text.h"
#include "quizrules/csv_source.h"
#include "quizrules/data_directory.h"
#include "quizrules/directory_checker.h"
#include "quizrules/quiz_rules.h"
#include "quizrules/safe_files.h"
#include "quizrules/sample_folder.h"
#include "quizrules/sheet_files.h"
#include "quizrules/source_writer.h"
#include "quizrules/text_source.h"

namespace quizrules {
namespace {

// The commands in the order of the manual page.
constexpr const char* kUsage =
    "usage: gridwit-quiz samples DIR [--if-empty]\n"
    "       gridwit-quiz new DIR\n"
    "       gridwit-quiz add DIR SOURCE.quiz\n"
    "       gridwit-quiz add DIR SOURCE.csv --title TITLE --file NAME [--intro TEXTFILE]\n"
    "       gridwit-quiz add DIR SOURCE.xlsx|SOURCE.ods --title TITLE --file NAME [--intro TEXTFILE]\n"
    "       gridwit-quiz check DIR\n"
    "       gridwit-quiz export DIR NAME [--csv]\n"
    "       gridwit-quiz list DIR\n"
    "       gridwit-quiz results DIR [QUIZ] [--player NAME] [--since DATE] [--csv [--items]]\n"
    "       gridwit-quiz results DIR --keep-results DAYS | --remove-player NAME | --remove-quiz QUIZ\n"
    "                            | --remove-all | --off | --on\n"
    "       gridwit-quiz removed DIR\n"
    "       gridwit-quiz restore DIR NAME\n"
    "       gridwit-quiz backup DIR FILE\n"
    "       gridwit-quiz restore FILE DIR [--replace]\n"
    "       gridwit-quiz --help | --version\n";

// Goes to out when help is asked for, whereas kUsage goes to err after bad usage. Nothing ties the
// two texts to kShapes, so a new command or option has to be entered in all three.
constexpr const char* kHelp =
    "usage: gridwit-quiz COMMAND DIR ...\n"
    "Makes, checks and shares the data directories of the quiz game gridwit.\n"
    "\n"
    "  gridwit-quiz samples DIR [--if-empty]\n"
    "      makes DIR a new data directory of the sample quizzes built into the\n"
    "      tool, with the player's guide GW.DOC; a folder that holds a\n"
    "      catalogue already is refused; with --if-empty, a folder that holds\n"
    "      anything is left as it is (a service's first start)\n"
    "  gridwit-quiz new DIR\n"
    "      makes an empty catalogue in DIR, and the folder when it is missing\n"
    "  gridwit-quiz add DIR SOURCE.quiz\n"
    "      adds the quiz of a text source to the catalogue, or replaces the\n"
    "      quiz of the same file name (its high score is kept)\n"
    "  gridwit-quiz add DIR SOURCE.csv --title TITLE --file NAME [--intro TEXTFILE]\n"
    "      the same from a CSV source, one row per item: name1, name2, clues;\n"
    "      its encoding, its separator and a row of column names are found;\n"
    "      a SOURCE of - is read from standard input (CSV with --title and --file)\n"
    "  gridwit-quiz add DIR SOURCE.xlsx|SOURCE.ods --title TITLE --file NAME [--intro TEXTFILE]\n"
    "      the same from the first sheet of a workbook\n"
    "  gridwit-quiz check DIR\n"
    "      checks everything the game relies on; exit status 1 on problems\n"
    "  gridwit-quiz export DIR NAME [--csv]\n"
    "      writes the quiz of file name NAME to standard output as a source,\n"
    "      in the text form or as CSV\n"
    "  gridwit-quiz list DIR\n"
    "      lists the quizzes in menu order with their item counts, places in\n"
    "      the shuffled order and high scores\n"
    "  gridwit-quiz results DIR [QUIZ] [--player NAME] [--since DATE] [--csv [--items]]\n"
    "      the class results kept in DIR: per quiz the games, players, average,\n"
    "      median and best score, per player the games, and the items by miss\n"
    "      rate; of one quiz, one player, from a day on (YYYY-MM-DD); --csv\n"
    "      writes the results (--items: the item statistics) as CSV\n"
    "  gridwit-quiz results DIR --keep-results DAYS\n"
    "      removes the results of the days before the last DAYS days\n"
    "  gridwit-quiz results DIR --remove-player NAME | --remove-quiz QUIZ | --remove-all\n"
    "      removes one player's, one quiz's or all results\n"
    "  gridwit-quiz results DIR --off | --on\n"
    "      stops or starts keeping results in DIR (the file GWRESULT.OFF)\n"
    "  gridwit-quiz removed DIR\n"
    "      lists the removed quizzes and replaced versions kept in DIR/removed,\n"
    "      newest first\n"
    "  gridwit-quiz restore DIR NAME\n"
    "      puts the removed quiz NAME (as removed lists it) back into the\n"
    "      catalogue with its title, place and high score; a quiz of the same\n"
    "      file name goes into DIR/removed first\n"
    "  gridwit-quiz backup DIR FILE\n"
    "      writes every file of DIR (quizzes, catalogue with high scores and\n"
    "      places, results, removed quizzes) to the tar FILE (.tar.gz: gzip),\n"
    "      under the folder's shared lock: games may go on meanwhile\n"
    "  gridwit-quiz restore FILE DIR [--replace]\n"
    "      puts the backup FILE in DIR: a new or empty folder, or with\n"
    "      --replace (or a yes on a terminal) in place of everything in DIR,\n"
    "      under the folder's exclusive lock\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 a failure or problems found, 2 a usage error.\n"
    "See gridwit-quiz(1) for the quiz source format.\n";

// Option and flag names keep their leading dashes. An option given an empty value, as in --title=,
// still counts as given, because the commands test for the key and not for the text.
struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;  // valued options, "--title" -> text
  std::set<std::string> flags;                 // "--csv"
};

// What parse_arguments accepts for one command: from positional to positional + optional plain
// words, the options in valued, which each need a value, and the flags, which take none.
struct CommandShape {
  const char* name;
  size_t positional;
  std::set<std::string> valued;
  std::set<std::string> flags;
  size_t optional = 0;  // positional arguments that may follow
};

// A name has to be in this table to get past run_command's lookup. A new row also needs its own
// branch in run_command, since a name with no branch there ends up running list.
const CommandShape kShapes[] = {
    {"new", 1, {}, {}},
    {"add", 2, {"--title", "--file", "--intro"}, {}},
    {"check", 1, {}, {}},
    {"export", 2, {}, {"--csv"}},
    {"list", 1, {}, {}},
    {"samples", 1, {}, {"--if-empty"}},
    {"results", 1, {"--player", "--since", "--keep-results", "--remove-player", "--remove-quiz"},
     {"--csv", "--items", "--remove-all", "--off", "--on"}, 1},
    {"removed", 1, {}, {}},
    {"backup", 2, {}, {}},
    {"restore", 2, {}, {"--replace"}},
};

// Parses the words after the command; false with a message on bad usage.
bool parse_arguments(const CommandShape& shape, const std::vector<std::string>& words, Arguments* args,
                     std::string* message) {
  // A word is an option only when it starts with two dashes and has something after them. A lone
  // "-", which add takes as standard input, is therefore a positional argument, and so is "-x".
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w.size() > 2 && w.compare(0, 2, "--") == 0) {
      std::string name = w, value;
      bool has_value = false;
      // Splits at the first equals sign, so --title=a=b gives the name --title and the value a=b.
      size_t eq = w.find('=');
      if (eq != std::string::npos) {
        name = w.substr(0, eq);
        value = w.substr(eq + 1);
        has_value = true;
      }
      // A flag written with a value, such as --csv=1, fails this test. It is not in valued either,
      // so it is refused below as an unknown option.
      if (shape.flags.count(name) && !has_value) {
        args->flags.insert(name);
        continue;
      }
      if (!shape.valued.count(name)) {
        *message = "unknown option " + name + " for " + shape.name;
        return false;
      }
      if (!has_value) {
        if (i + 1 >= words.size()) {
          *message = name + " needs a value";
          return false;
        }
        // Takes the next word whatever it looks like, even one with leading dashes. Advancing i
        // keeps that word from being parsed again as an option or a positional argument.
        value = words[++i];
      }
      // A repeated valued option is refused rather than letting the last one win. A repeated flag
      // does no harm, as flags is a set.
      if (args->options.count(name)) {
        *message = name + " is given twice";
        return false;
      }
      args->options[name] = value;
      continue;
    }
    args->positional.push_back(w);
  }
  // With positional 1 and optional 1, results accepts one or two words; restore, with 2 and 0,
  // accepts exactly two.
  if (args->positional.size() < shape.positional || args->positional.size() > shape.positional + shape.optional) {
    *message = std::string(shape.name) + " takes " + std::to_string(shape.positional) +
               (shape.positional == 1 ? " argument" : " arguments");
    return false;
  }
  return true;
}

// Only text is lower-cased, so the suffix has to be passed in lower case. The cast to unsigned
// char is needed because std::tolower is undefined for negative values, which bytes above 127 can
// be where char is signed.
bool ends_with_no_case(const std::string& text, const std::string& suffix) {
  if (text.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - suffix.size() + i])) != suffix[i]) return false;
  return true;
}

// Changes only the bytes a to z, whatever the locale; accented letters and other bytes stay as
// they are.
std::string upper_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

void print_errors(const std::vector<SourceError>& errors, std::ostream& err) {
  for (const SourceError& e : errors) err << describe(e) << "\n";
}

int command_new(const Arguments& args, xbase::FileSystem& fs, std::ostream& out, std::ostream& err) {
  // The last argument is false in the commands that change the directory (new, add and restore)
  // and true in those that only read it (export, list and removed).
  DataDirectory dir(args.positional[0], fs, err, false);
  std::string error;
  if (!dir.create(&error)) {
    err << "gridwit-quiz: " << error << "\n";
    return kExitFailed;
  }
  out << "made an empty catalogue in " << dir.dir() << "\n";
  return kExitOk;
}

// A spreadsheet's source: CSV, or a workbook as a spreadsheet saves it;
// standard input holds CSV when the command line names its title and file.
bool is_csv_source(const Arguments& args) {
  const std::string& source = args.positional[1];
  // Either option alone is enough to make standard input CSV, so that add_usage_problem can then
  // ask for the missing one. With neither, "-" is read as a text source.
  if (source == "-") return args.options.count("--title") || args.options.count("--file");
  // The name's ending decides, not the content, so the usage check can run before the source is
  // opened.
  return ends_with_no_case(source, ".csv") || ends_with_no_case(source, ".xlsx") || ends_with_no_case(source, ".ods");
}

// What a source needs on the command line; empty when all is there.
std::string add_usage_problem(const Arguments& args) {
  // run_command calls this before command_add, and read_source depends on it: once it returns an
  // empty string, a CSV or spreadsheet source is known to have both --title and --file.
  if (is_csv_source(args)) {
    if (!args.options.count("--title") || !args.options.count("--file"))
      return "a CSV or spreadsheet source needs --title and --file";
  } else if (!args.options.empty()) {
    return "--title, --file and --intro are for CSV and spreadsheet sources";
  }
  return std::string();
}

// Reads the source named on the command line into a checked quiz.
bool read_source(const Arguments& args, xbase::FileSystem& fs, const CommandInput& input, Quiz* quiz,
                 std::ostream& err) {
  const bool from_input = args.positional[1] == "-";
  // This name stands in for the path in messages and is handed to the source readers. The choice
  // between CSV and text is still made from args, where the word remains "-".
  const std::string source = from_input ? "standard input" : args.positional[1];
  std::string content;
  if (from_input) {
    if (input.in == nullptr) {
      err << "gridwit-quiz: there is no standard input to read\n";
      return false;
    }
    content.assign(std::istreambuf_iterator<char>(*input.in), std::istreambuf_iterator<char>());
  } else if (!read_file(fs, source, &content)) {
    err << "gridwit-quiz: cannot read " << source << ": " << std::strerror(errno) << "\n";
    return false;
  }
  std::vector<SourceError> errors, warnings;
  bool ok = false;
  if (is_csv_source(args)) {
    CsvQuizOptions options;
    // at() throws when the key is absent; add_usage_problem has already made sure that both keys
    // are there.
    options.title = args.options.at("--title");
    options.file_name = args.options.at("--file");
    ok = true;
    if (args.options.count("--intro")) {
      const std::string& intro = args.options.at("--intro");
      std::string text;
      if (!read_file(fs, intro, &text)) {
        err << "gridwit-quiz: cannot read " << intro << ": " << std::strerror(errno) << "\n";
        return false;
      }
      // A faulty introduction does not end the reading. The sheet is still read below, so the
      // errors of both are shown in one run.
      ok = read_intro_file(text, intro, &options.intro, &errors);
    }
    // The call stands to the left of && so that it runs even when the introduction has already
    // failed. The other way round, a false ok would skip the sheet and its errors.
    ok = read_sheet_source(content, source, options, quiz, &errors, &warnings) && ok;
  } else {
    ok = read_text_source(content, source, quiz, &errors);
  }
  if (!ok) {
    print_errors(errors, err);
    err << "gridwit-quiz: nothing was written\n";
    return false;
  }
  // Warnings are printed only for a quiz that was read without errors, and they do not change the
  // result: the quiz is still added.
  find_quiz_warnings(*quiz, &warnings);
  for (const SourceError& w : warnings) err << describe(w.place) << ": warning: " << w.message << "\n";
  return true;
}

int command_add(const Arguments& args, xbase::FileSystem& fs, const CommandInput& input, std::ostream& out,
                std::ostream& err) {
  Quiz quiz;
  // The source is read and checked in full before the data directory is touched, so a faulty
  // source cannot leave a half-made change behind.
  if (!read_source(args, fs, input, &quiz, err)) return kExitFailed;
  DataDirectory dir(args.positional[0], fs, err, false);
  AddResult result;
  std::string error;
  if (!dir.add(quiz, &result, &error)) {
    err << "gridwit-quiz: " << error << "\n" << "gridwit-quiz: the data directory is unchanged\n";
    return kExitFailed;
  }
  out << (result.replaced ? "replaced " : "added ") << upper_file_name(quiz.file_name) << " (\"" << to_utf8(quiz.title)
      << "\", " << quiz.items.size() << " items)";
  if (result.replaced) out << ", high score " << result.high_score << " kept";
  out << "\n";
  return kExitOk;
}

int command_check(const Arguments& args, xbase::FileSystem& fs, std::ostream& out, std::ostream&) {
  std::vector<Finding> findings = check_data_directory(args.positional[0], fs);
  int problems = 0, warnings = 0;
  for (const Finding& f : findings) {
    out << describe(f) << "\n";
    (f.kind == Finding::Kind::kProblem ? problems : warnings) += 1;
  }
  out << args.positional[0] << ": " << problems << (problems == 1 ? " problem, " : " problems, ") << warnings
      << (warnings == 1 ? " warning\n" : " warnings\n");
  // Only problems affect the status. A directory with no problems and three warnings prints "0
  // problems, 3 warnings" and still returns kExitOk.
  return problems == 0 ? kExitOk : kExitFailed;
}

int command_export(const Arguments& args, xbase::FileSystem& fs, std::ostream& out, std::ostream& err) {
  DataDirectory dir(args.positional[0], fs, err, true);
  Quiz quiz;
  std::string error;
  if (!dir.read_quiz(args.positional[1], &quiz, &error)) {
    err << "gridwit-quiz: " << error << "\n";
    return kExitFailed;
  }
  if (args.flags.count("--csv")) {
    out << write_csv_source(quiz);
    return kExitOk;
  }
  // The text is built completely before any of it is written to out, so a quiz that the text form
  // cannot hold leaves a redirected output file empty rather than cut short.
  std::string text;
  std::vector<std::string> problems;
  if (!write_text_source(quiz, &text, &problems)) {
    for (const std::string& p : problems) err << "gridwit-quiz: " << p << "\n";
    err << "gridwit-quiz: the text form cannot hold this quiz; export --csv holds it\n";
    return kExitFailed;
  }
  out << text;
  return kExitOk;
}

// Pads to width columns. The caller passes the character count because utf8_text.size() counts
// bytes, and an accented letter takes two or more in UTF-8. pad("FILE", 9, 4) adds five spaces; a
// text of width characters or more comes back whole, with no space after it.
std::string pad(const std::string& utf8_text, size_t width, size_t chars) {
  return chars >= width ? utf8_text : utf8_text + std::string(width - chars, ' ');
}

int command_list(const Arguments& args, xbase::FileSystem& fs, std::ostream& out, std::ostream& err) {
  DataDirectory dir(args.positional[0], fs, err, true);
  std::vector<CatalogueEntry> entries;
  std::string error;
  if (!dir.read_catalogue(&entries, &error)) {
    err << "gridwit-quiz: " << error << "\n";
    return kExitFailed;
  }
  // The game's order: the byte order of the upper-cased titles.
  std::stable_sort(entries.begin(), entries.end(), [](const CatalogueEntry& a, const CatalogueEntry& b) {
    // The stable sort leaves titles that differ only in the case of their ASCII letters in
    // catalogue order.
    return upper_ascii(a.title) < upper_ascii(b.title);
  });
  out << pad("TITLE", 31, 5) << pad("FILE", 9, 4) << "  ITEMS   NEXT   HIGH\n";
  for (const CatalogueEntry& e : entries) {
    int32_t items = dir.live_item_count(e.file_name);
    // With a 32-bit int the longest line is 10 + 1 + 11 + 1 + 11 characters, 35 bytes with the
    // terminator, so nothing is cut off.
    char numbers[64];
    // A negative count is shown as "-". The temporary string behind c_str() lives until the whole
    // snprintf call has ended, so the pointer stays valid.
    std::snprintf(numbers, sizeof numbers, "%7s %6d %6d", items < 0 ? "-" : std::to_string(items).c_str(),
                  static_cast<int>(e.next_item), static_cast<int>(e.high_score));
    // The widths come from the stored strings, before to_utf8, because these hold one byte per
    // character.
    out << pad(to_utf8(e.title), 31, e.title.size()) << pad(to_utf8(e.file_name), 9, e.file_name.size()) << numbers
        << "\n";
  }
  out << entries.size() << (entries.size() == 1 ? " quiz\n" : " quizzes\n");
  return kExitOk;
}

int command_removed(const Arguments& args, xbase::FileSystem& fs, std::ostream& out, std::ostream& err) {
  DataDirectory dir(args.positional[0], fs, err, true);
  std::vector<TrashEntry> entries;
  std::string error;
  if (!dir.list_trash(&entries, &error)) {
    err << "gridwit-quiz: " << error << "\n";
    return kExitFailed;
  }
  out << pad("NAME", 27, 4) << pad("TITLE", 31, 5) << "  ITEMS   HIGH\n";
  // The entries are printed in the order list_trash gives them; unlike command_list, nothing is
  // sorted here.
  for (const TrashEntry& e : entries) {
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%7s %6d", e.items < 0 ? "-" : std::to_string(e.items).c_str(),
                  static_cast<int>(e.record.high_score));
    out << pad(e.name, 27, e.name.size()) << pad(to_utf8(e.record.title), 31, e.record.title.size()) << numbers
        << "\n";
  }
  out << entries.size() << (entries.size() == 1 ? " removed quiz\n" : " removed quizzes\n");
  return kExitOk;
}

// restore DIR NAME: an entry of DIR's trash back into its catalogue.
int command_restore_removed(const Arguments& args, xbase::FileSystem& fs, std::ostream& out, std::ostream& err) {
  DataDirectory dir(args.positional[0], fs, err, false);
  CatalogueEntry restored;
  std::string trashed, error;
  if (!dir.restore(args.positional[1], &restored, &trashed, &error)) {
    err << "gridwit-quiz: " << error << "\n";
    return kExitFailed;
  }
  out << "restored " << restored.file_name << " (\"" << to_utf8(restored.title) << "\", high score "
      << restored.high_score << ")\n";
  // An empty name means that no quiz had to make way for the restored one.
  if (!trashed.empty()) out << "the quiz it replaced is kept in removed as " << trashed << "\n";
  return kExitOk;
}

// Counts in decimal megabytes with one digit after the point: 2340000 bytes give "2.3 MB", and
// 40000 bytes give "0.0 MB".
std::string megabytes(unsigned long long bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

// Backup and its restore work directly on paths, without the xbase::FileSystem that the catalogue
// commands pass on.
int command_backup(const Arguments& args, std::ostream& out, std::ostream& err) {
  BackupCount count;
  std::string error;
  if (!write_backup(args.positional[0], args.positional[1], &count, &error)) {
    err << "gridwit-quiz: " << error << "\n" << "gridwit-quiz: no backup was written\n";
    return kExitFailed;
  }
  out << "backed up " << args.positional[0] << " to " << args.positional[1] << ": " << count.files << " files, "
      << megabytes(count.bytes) << "\n";
  return kExitOk;
}

// restore FILE DIR: the backup FILE into the folder DIR.
int command_restore_backup(const Arguments& args, const CommandInput& input, std::ostream& out, std::ostream& err) {
  const std::string& file = args.positional[0];
  const std::string& dir = args.positional[1];
  bool replace = args.flags.count("--replace") > 0;
  // The question is asked only on a terminal, and only when the folder holds something. In a
  // script without --replace, replace stays false and restore_backup is left to accept or refuse
  // the folder.
  if (!replace && input.terminal && input.in != nullptr && !folder_is_empty(dir)) {
    // The question goes to err to keep out for results, and it is flushed because the program now
    // waits for the answer.
    err << "Put the backup " << file << " in place of everything in " << dir
        << " (its quizzes, high scores, places and results)? [y/N] " << std::flush;
    std::string answer;
    std::getline(*input.in, answer);
    // Just these four spellings agree. An empty line, the end of input or "Yes" leaves the folder
    // unchanged and returns kExitFailed.
    replace = answer == "y" || answer == "Y" || answer == "yes" || answer == "YES";
    if (!replace) {
      err << "gridwit-quiz: " << dir << " is unchanged\n";
      return kExitFailed;
    }
  }
  BackupCount count;
  std::string error;
  if (!restore_backup(file, dir, replace, &count, &error)) {
    err << "gridwit-quiz: " << error << "\n";
    return kExitFailed;
  }
  out << "restored " << dir << " from " << file << ": " << count.files << " files, " << megabytes(count.bytes)
      << "\n";
  return kExitOk;
}

int command_restore(const Arguments& args, xbase::FileSystem& fs, const CommandInput& input, std::ostream& out,
                    std::ostream& err) {
  // The first argument says which restore: a backup (a file) is put in the
  // folder named second; a data directory takes back a removed quiz.
  struct stat st {};
  // stat follows symbolic links, so a link to a backup file counts as the file and a link to a
  // folder as the folder.
  const bool exists = ::stat(args.positional[0].c_str(), &st) == 0;
  if (exists && S_ISREG(st.st_mode)) return command_restore_backup(args, input, out, err);
  if (exists && S_ISDIR(st.st_mode)) {
    // Both forms of restore share one row in kShapes, so the parser lets --replace through for
    // either; the form that takes back a removed quiz has to refuse it here.
    if (args.flags.count("--replace")) {
      err << "gridwit-quiz: --replace is for a backup: restore FILE DIR --replace\n";
      return kExitUsage;
    }
    return command_restore_removed(args, fs, out, err);
  }
  err << "gridwit-quiz: " << args.positional[0]
      << (exists ? " is neither a backup file nor a data directory\n" : " does not exist\n")
      << "gridwit-quiz: restore FILE DIR puts a backup in place; restore DIR NAME takes back a removed quiz\n";
  return kExitFailed;
}

// Holds an exclusive flock on the folder itself while it lives: a fill of
// the folder is one program's at a time. (The folder's GW.LCK cannot serve:
// every table written during the fill takes it.)
class FillLock {
 public:
  // O_DIRECTORY makes the open fail on anything but a folder, and O_CLOEXEC keeps the descriptor,
  // and the lock with it, from passing to a program started by exec.
  explicit FillLock(const std::string& dir) : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    // Without LOCK_NB the call waits until another holder lets go.
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  // Closing the descriptor also releases the lock, so no separate unlock is needed.
  ~FillLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time, and the first of the two to go would end
  // the lock early.
  FillLock(const FillLock&) = delete;
  FillLock& operator=(const FillLock&) = delete;

 private:
  int fd_;
};

// samples DIR --if-empty: the first of several services starting at once
// fills the folder; the others wait for it and find it filled.
// The folder is a service's, read in its log: the way to look at it is as
// the folder's user (a terminal game run by someone else could not write it).
int command_samples_if_empty(const Arguments& args, xbase::FileSystem& fs, std::ostream& out, std::ostream& err) {
  const std::string& dir = args.positional[0];
  // An existing folder is fine here. The folder has to be there before the next step, because
  // FillLock opens the folder itself.
  if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    err << "gridwit-quiz: cannot make the folder " << dir << ": " << std::strerror(errno) << "\n";
    return kExitFailed;
  }
  // The lock is taken before the test for emptiness and held until the function returns. Testing
  // first would let two programs both find the folder empty and both fill it.
  FillLock lock(dir);
  if (!folder_is_empty(dir)) {
    out << dir << " holds files already; no samples were added\n";
    return kExitOk;
  }
  // The report is caught in a string first, so that one of its lines can be dropped before the
  // rest goes to out.
  std::ostringstream made;
  std::string error;
  if (!make_sample_folder(dir, fs, made, err, &error)) {
    err << "gridwit-quiz: " << error << "\n";
    return kExitFailed;
  }
  std::istringstream lines(made.str());
  for (std::string line; std::getline(lines, line);) {
    // rfind with position 0 can match only at the start of the line, so this drops lines that
    // begin with the phrase and keeps any that merely contain it.
    if (line.rfind("play them with: ", 0) != 0) out << line << "\n";
  }
  // getpwuid returns null when the user id has no account entry, as can happen in a container; the
  // hint then falls back to a fixed user name.
  const passwd* user = ::getpwuid(::geteuid());
  out << "list them with: sudo -u " << (user != nullptr ? user->pw_name : "gridwit") << " gridwit-quiz list " << dir
      << "\n";
  return kExitOk;
}

int command_samples(const Arguments& args, xbase::FileSystem& fs, std::ostream& out, std::ostream& err) {
  // Only the --if-empty form takes the fill lock and filters the report; the plain form lets
  // make_sample_folder write straight to out.
  if (args.flags.count("--if-empty")) return command_samples_if_empty(args, fs, out, err);
  std::string error;
  if (!make_sample_folder(args.positional[0], fs, out, err, &error)) {
    err << "gridwit-quiz: " << error << "\n";
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

int run_command(const std::vector<std::string>& args, xbase::FileSystem& fs, std::ostream& out, std::ostream& err,
                const CommandInput& input) {
  // The words start at the command, without the program's name. Help and version are recognised
  // only when they stand alone; with a further word, "--help" is looked up as a command and
  // refused.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
    out << kHelp;
    return kExitOk;
  }
  if (args.size() == 1 && args[0] == "--version") {
    out << "gridwit-quiz " << GRIDWIT_VERSION << "\n";
    return kExitOk;
  }
  if (args.empty()) {
    err << kUsage;
    return kExitUsage;
  }
  // Stays null when no row has the name. Otherwise it points into the static table, so it remains
  // valid for the whole call.
  const CommandShape* shape = nullptr;
  for (const CommandShape& s : kShapes)
    if (args[0] == s.name) shape = &s;
  std::string message;
  Arguments parsed;
  if (shape == nullptr) {
    message = "unknown command " + args[0];
  } else if (parse_arguments(*shape, std::vector<std::string>(args.begin() + 1, args.end()), &parsed, &message)) {
    const std::string name = shape->name;
    // An empty message means the usage is sound. Text from add_usage_problem skips the dispatch
    // and is printed below like a parsing error.
    if (name == "add") message = add_usage_problem(parsed);
    if (message.empty()) {
      if (name == "new") return command_new(parsed, fs, out, err);
      if (name == "add") return command_add(parsed, fs, input, out, err);
      if (name == "backup") return command_backup(parsed, out, err);
      if (name == "restore") return command_restore(parsed, fs, input, out, err);
      if (name == "check") return command_check(parsed, fs, out, err);
      if (name == "export") return command_export(parsed, fs, out, err);
      if (name == "samples") return command_samples(parsed, fs, out, err);
      // The parts are passed separately because Arguments is local to this file's unnamed
      // namespace and cannot be named in results_command.h.
      if (name == "results") return command_results(parsed.positional, parsed.options, parsed.flags, fs, out, err);
      if (name == "removed") return command_removed(parsed, fs, out, err);
      // Only list is left at this point, as every other name in kShapes has returned above.
      return command_list(parsed, fs, out, err);
    }
  }
  // Reached with a message from an unknown command, from parse_arguments or from
  // add_usage_problem; no command has run by then, so nothing has been read or changed.
  err << "gridwit-quiz: " << message << "\n" << kUsage;
  return kExitUsage;
}

}  // namespace quizrules
