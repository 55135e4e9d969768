/*
 * Carries out one results command, which either changes the stored results or shows them.
 * command_results counts the changes asked for and refuses mixtures before any file is touched,
 * then passes a single change to change_results or reads, filters and prints. Player names are
 * converted to CP437 before they are used to match. A malformed request returns kExitUsage; a name
 * that cannot be converted or a failed read or write returns kExitFailed.
 */
#include "results_command.h"

#include "commands.h"
#include "quizrules/cp437_text.h"
#include "quizrules/results_removal.h"
#include "quizrules/results_report.h"
#include "quizrules/safe_files.h"
#include "quizrules/tool_reporter.h"

namespace quizrules {

namespace {

int usage(std::ostream& err, const std::string& message) {
  err << "gridwit-quiz: " << message << "\n";
  return kExitUsage;
}

bool name_in_cp437(const std::string& utf8, std::string* cp437, std::ostream& err) {
  std::string message;
  if (to_cp437(utf8, cp437, &message)) return true;
  err << "gridwit-quiz: " << message << "\n";
  return false;
}

// Expects exactly one change, which command_results has made sure of, so the order of the tests
// below does not matter.
int change_results(const std::string& folder, const std::string& dir, const std::map<std::string, std::string>& options,
                   const std::set<std::string>& flags, xbase::FileSystem& fs, std::ostream& out, std::ostream& err) {
  if (flags.count("--off") || flags.count("--on")) {
    const bool off = flags.count("--off") > 0;
    if (!set_results_off(folder, fs, off)) {
      err << "gridwit-quiz: cannot " << (off ? "make " : "remove ") << folder << kResultsOffName << "\n";
      return kExitFailed;
    }
    out << (off ? "results are not kept in " : "results are kept in ") << dir << "\n";
    return kExitOk;
  }
  ResultsRemoval removal;
  removal.all = flags.count("--remove-all") > 0;
  if (options.count("--remove-quiz")) removal.quiz = options.at("--remove-quiz");
  if (options.count("--remove-player") && !name_in_cp437(options.at("--remove-player"), &removal.player, err))
    return kExitFailed;
  if (options.count("--keep-results")) {
    const std::string& days = options.at("--keep-results");
    // The tests run from left to right and protect stoi: digits only, and at most five of them, so
    // the largest value is 99999 and it cannot throw. "-3" and "2.5" fail on their characters, "0"
    // on the last test.
    if (days.empty() || days.size() > 5 || days.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(days) < 1)
      return usage(err, "--keep-results takes a number of days, 1 or more");
    removal.before = first_day_kept(std::stoi(days));
  }
  RemovalCount count;
  std::string error;
  if (!remove_results(folder, fs, removal, &count, &error)) {
    err << "gridwit-quiz: " << error << "\n";
    return kExitFailed;
  }
  // Reads, for example, "removed 1 result and 3 block records from data".
  out << "removed " << count.results << (count.results == 1 ? " result" : " results") << " and " << count.blocks
      << (count.blocks == 1 ? " block record" : " block records") << " from " << dir << "\n";
  return kExitOk;
}

}  // namespace

// The caller must supply at least one positional argument, the directory; a second one is the
// quiz.
int command_results(const std::vector<std::string>& positional, const std::map<std::string, std::string>& options,
                    const std::set<std::string>& flags, xbase::FileSystem& fs, std::ostream& out, std::ostream& err) {
  const std::string& dir = positional[0];
  const std::string folder = folder_prefix(dir);
  int changes = 0;
  // Options with a value and plain flags come in separate containers, so both are counted: "--off
  // --on" gives 2 and is refused.
  for (const char* o : {"--keep-results", "--remove-player", "--remove-quiz"}) changes += options.count(o) ? 1 : 0;
  for (const char* f : {"--remove-all", "--off", "--on"}) changes += flags.count(f) ? 1 : 0;
  const bool shows = positional.size() > 1 || options.count("--player") || options.count("--since") ||
                     flags.count("--csv") || flags.count("--items");
  if (changes > 1) return usage(err, "results takes one change at a time");
  if (changes == 1 && shows) return usage(err, "a change of the results takes no QUIZ, --player, --since or --csv");
  if (flags.count("--items") && !flags.count("--csv")) return usage(err, "--items goes with --csv");
  if (changes == 1) return change_results(folder, dir, options, flags, fs, out, err);

  ResultsFilter filter;
  if (positional.size() > 1) filter.quiz = positional[1];
  if (options.count("--player") && !name_in_cp437(options.at("--player"), &filter.player, err)) return kExitFailed;
  if (options.count("--since") && !date_from_people(options.at("--since"), &filter.since))
    return usage(err, "--since takes a date as YYYY-MM-DD");

  ToolReporter reporter(err);
  ResultsData data;
  if (!read_results(folder, fs, reporter, &data)) {
    err << "gridwit-quiz: cannot read the results of " << dir << "\n";
    return kExitFailed;
  }
  const ResultsData kept = filter_results(data, filter);
  // --items is tested first because it is accepted only together with --csv; the other way round,
  // the plain CSV would win.
  if (flags.count("--items")) out << items_csv(items_by_miss_rate(kept));
  else if (flags.count("--csv")) out << results_csv(kept);
  else out << results_text(kept);
  return kExitOk;
}

}  // namespace quizrules
