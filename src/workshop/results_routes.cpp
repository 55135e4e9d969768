/*
 * Answers the workshop's requests about results: a JSON summary, CSV files, study sheets and cards
 * for what a class missed, and the clearing of results. results_route() returns false for a route
 * that is not its own; otherwise it fills the response and returns true, also when it refuses. It
 * checks method and route first, then read_period() reads and filters the results once, and the
 * summary, the CSV files and class_sheet() work from that filtered data. Clearing branches off
 * before this, to clear(). Helpers that can fail hand back a finished response made by refused().
 */
#include "workshop/results_routes.h"

#include <sstream>

#include "quizrules/class_study_sheet.h"
#include "quizrules/cp437_text.h"
#include "quizrules/data_directory.h"
#include "quizrules/quiz.h"
#include "quizrules/quiz_limits.h"
#include "quizrules/quiz_rules.h"
#include "quizrules/results_removal.h"
#include "quizrules/results_report.h"
#include "quizrules/tool_reporter.h"
#include "workshop/quiz_form.h"
#include "workshop/results_chart.h"
#include "workshop/study_cards.h"

// Written by the build from page/results.html.
extern const char gridwit_results_html[];

namespace workshop {
namespace {

using web::HandlerRequest;
using web::HandlerResponse;

HandlerResponse json_answer(int status, const Json& body) {
  HandlerResponse r;
  r.status = status;
  r.content_type = "application/json; charset=utf-8";
  // Bytes that are not valid UTF-8 become the replacement character; with its default handler
  // dump() would throw on them.
  r.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  return r;
}

HandlerResponse refused(int status, const std::string& message) { return json_answer(status, {{"error", message}}); }

// The name goes into the quoted header value as it stands, so it must hold no quote or line break.
// Callers build it from fixed words, a checked period and a catalogue name that matches a checked
// one.
HandlerResponse download(const std::string& name, const char* type, std::string body) {
  HandlerResponse r;
  r.content_type = type;
  r.body = std::move(body);
  r.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + name + "\"");
  return r;
}

// The value of `name` in a query string (no escapes: the page sends plain
// words only).
std::string query_value(const std::string& query, const std::string& name) {
  // The name is compared together with its "=", so "period" does not match "periods=x", and the
  // first match wins. "a=1&period=week" gives "week"; a missing parameter and an empty one both
  // give the empty string.
  std::istringstream parts(query);
  std::string part;
  while (std::getline(parts, part, '&'))
    if (part.rfind(name + "=", 0) == 0) return part.substr(name.size() + 1);
  return "";
}

// An empty folder stays empty: adding the slash would turn it into the root directory.
std::string folder_prefix_of(const std::string& folder) {
  return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// The first day of the period the page asks for; empty for all.
bool period_start(const HandlerRequest& request, std::string* period, std::string* since) {
  *period = query_value(request.query, "period");
  // The word goes back to the caller, which puts it into the JSON answer and the download names,
  // so nothing but the three known words may pass.
  if (period->empty()) *period = "all";
  if (*period == "all") since->clear();
  else if (*period == "today") *since = quizrules::first_day_kept(1);
  else if (*period == "week") *since = quizrules::first_day_kept(7);
  else return false;
  return true;
}

// On false the response is already filled and the caller only has to return. The results are read
// whole and filtered afterwards, so the period does not affect whether they can be read.
bool read_period(const HandlerRequest& request, const std::string& folder, xbase::FileSystem& fs,
                 quizrules::ResultsData* data, std::string* period, HandlerResponse* response) {
  quizrules::ResultsFilter filter;
  if (!period_start(request, period, &filter.since)) {
    *response = refused(400, "the period is today, week or all");
    return false;
  }
  // Collects what the reader reports, so that a failure can be answered with its reason.
  std::ostringstream told;
  quizrules::ToolReporter reporter(told);
  quizrules::ResultsData all;
  if (!quizrules::read_results(folder_prefix_of(folder), fs, reporter, &all)) {
    *response = refused(500, "the results cannot be read: " + told.str());
    return false;
  }
  *data = quizrules::filter_results(all, filter);
  return true;
}

Json summaries(const quizrules::ResultsData& data, const std::string& period, const std::string& folder,
               xbase::FileSystem& fs) {
  Json quizzes = Json::array();
  // Numbers the charts from 1, so that the element ids inside their SVGs differ on the page.
  int n = 0;
  for (const quizrules::QuizSummary& q : quizrules::summarise_quizzes(data)) {
    quizzes.push_back({{"quiz", quizrules::to_utf8(q.quiz)},
                       {"title", quizrules::to_utf8(q.title)},
                       {"games", q.games},
                       {"players", q.players},
                       {"average", quizrules::one_decimal(q.average)},
                       {"median", quizrules::one_decimal(q.median)},
                       {"best", q.best},
                       {"chart", scores_chart_svg(q, std::to_string(++n))},
                       {"chart_text", scores_chart_text(q)}});
  }
  Json players = Json::array();
  for (const quizrules::PlayerSummary& p : quizrules::summarise_players(data)) {
    Json games = Json::array();
    for (const quizrules::PlayerGame& g : p.games)
      games.push_back({{"date", quizrules::date_for_people(g.date)},
                       {"time", g.time},
                       {"quiz", quizrules::to_utf8(g.quiz)},
                       {"score", g.score},
                       {"finished", g.finished}});
    players.push_back({{"name", quizrules::to_utf8(p.name)},
                       {"average", quizrules::one_decimal(p.average)},
                       {"best", p.best},
                       {"games", games}});
  }
  Json items = Json::array();
  for (const quizrules::ItemMisses& i : quizrules::items_by_miss_rate(data))
    items.push_back({{"quiz", quizrules::to_utf8(i.quiz)},
                     {"record", i.record},
                     {"answer", quizrules::to_utf8(i.answer)},
                     {"missed", i.missed},
                     {"met", i.met}});
  return {{"period", period},
          {"off", quizrules::results_are_off(folder_prefix_of(folder), fs)},
          {"quizzes", quizzes},
          {"players", players},
          {"items", items}};
}

// The quiz's items that someone missed, the most missed first.
std::vector<int32_t> missed_records(const quizrules::ResultsData& data, const std::string& quiz) {
  // Keeps the order of items_by_miss_rate() and drops items that were met but not missed. An empty
  // list means that there is nothing to study.
  std::vector<int32_t> records;
  for (const quizrules::ItemMisses& i : quizrules::items_by_miss_rate(data))
    if (quizrules::fold_case(i.quiz) == quizrules::fold_case(quiz) && i.missed > 0) records.push_back(i.record);
  return records;
}

// The sheet as text, as the game's page offers its printed sheet: each
// byte through the code page, the tab, line and page ends kept as they are.
std::string sheet_text(const std::string& sheet) {
  // run gathers the bytes between two control characters and is converted when the next one comes.
  // What follows the last control character is converted after the loop.
  std::string out, run;
  for (char c : sheet) {
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r') {
      out += quizrules::to_utf8(run) + c;
      run.clear();
    } else {
      run += c;
    }
  }
  return out + quizrules::to_utf8(run);
}

// Finds the quiz in the catalogue, picks its missed records, reads those items and formats them by
// kind. Once the entry is found, its own file name is used for reading and for the download, so
// the case typed in the request does not matter there.
HandlerResponse class_sheet(const quizrules::ResultsData& data, const std::string& name, const std::string& kind,
                            const std::string& period, const std::string& folder, xbase::FileSystem& fs) {
  std::ostringstream ignored;
  quizrules::DataDirectory dir(folder, fs, ignored, true);
  std::vector<quizrules::CatalogueEntry> entries;
  std::string error;
  if (!dir.read_catalogue(&entries, &error)) return refused(500, error);
  const quizrules::CatalogueEntry* entry = nullptr;
  for (const quizrules::CatalogueEntry& e : entries)
    if (quizrules::fold_case(e.file_name) == quizrules::fold_case(name)) entry = &e;
  if (entry == nullptr) return refused(404, "the catalogue has no quiz " + name);
  const std::vector<int32_t> records = missed_records(data, entry->file_name);
  // Ends here, so no sheet without items is made.
  if (records.empty()) return refused(404, "nobody missed an item of " + name + " in that period");
  std::vector<quizrules::SheetItem> items;
  if (!quizrules::read_sheet_items(folder_prefix_of(folder), fs, entry->file_name, records, &items, &error))
    return refused(500, error);
  const std::string stem = quizrules::upper_file_name(entry->file_name) + "-class-" + period;
  if (kind == "tsv") {
    // quiz_cards() takes a Quiz, so a temporary one is filled with the missed items only.
    quizrules::Quiz quiz;
    for (const quizrules::SheetItem& s : items) {
      quizrules::Item item;
      item.name1 = s.name1;
      item.name2 = s.name2;
      for (const std::string& clue : s.clues) item.clues.push_back(xbase::strip_trailing_blanks(clue));
      quiz.items.push_back(item);
    }
    return download(stem + "-cards.tsv", "text/tab-separated-values; charset=utf-8", quiz_cards(quiz));
  }
  const std::string sheet = quizrules::format_study_sheet(entry->title, quizrules::kClassSheetName, items);
  // The prn form is the formatted sheet byte for byte, so it is sent without a character set; the
  // txt form goes through sheet_text() to become UTF-8.
  if (kind == "prn") return download(stem + ".PRN", "application/octet-stream", sheet);
  return download(stem + ".txt", "text/plain; charset=utf-8", sheet_text(sheet));
}

HandlerResponse clear(const HandlerRequest& request, const std::string& folder, xbase::FileSystem& fs) {
  // The last argument turns exceptions off: text that is not JSON comes back as a discarded value,
  // which the next test refuses.
  const Json body = Json::parse(request.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return refused(400, "the request is not a JSON object");
  const std::string what = body.value("what", std::string()), name = body.value("name", std::string()),
                    confirm = body.value("confirm", std::string());
  // One of all, quiz and player is set below, as what says. named is the text that confirm has to
  // repeat, in either case of letters: ALL, or the name given.
  quizrules::ResultsRemoval removal;
  std::string named;
  if (what == "all") {
    removal.all = true;
    named = "ALL";
  } else if (what == "quiz" || what == "player") {
    if (name.empty()) return refused(400, "name the " + what + " whose results go");
    // The removal gets the name in code page 437, and a name that cannot be converted is refused.
    // named keeps the UTF-8 text because confirm, which it is compared with, arrives in the same
    // form.
    std::string cp437, message;
    if (!quizrules::to_cp437(name, &cp437, &message)) return refused(400, message);
    (what == "quiz" ? removal.quiz : removal.player) = cp437;
    named = name;
  } else {
    return refused(400, "clear wants what: player, quiz or all");
  }
  // The page asks the teacher to type what goes; a request without it
  // changes nothing.
  if (quizrules::fold_case(confirm) != quizrules::fold_case(named))
    return refused(400, "a clearing is confirmed by typing " + std::string(what == "all" ? "ALL" : "the name") +
                            " again");
  quizrules::RemovalCount count;
  std::string error;
  if (!quizrules::remove_results(folder_prefix_of(folder), fs, removal, &count, &error)) return refused(409, error);
  return json_answer(200, {{"results", count.results}, {"blocks", count.blocks}});
}

}  // namespace

std::string results_page() { return gridwit_results_html; }

bool results_route(const HandlerRequest& request, const std::string& route, const std::string& folder,
                   xbase::FileSystem& fs, HandlerResponse* response) {
  if (route != "results" && route.rfind("results/", 0) != 0) return false;
  const bool get = request.method == "GET" || request.method == "HEAD";
  // Clearing changes the stored results, so GET and HEAD are refused. It stands before the general
  // method test because that test would turn away the requests it serves.
  if (route == "results/clear") {
    *response = get ? refused(405, "Method Not Allowed") : clear(request, folder, fs);
    return true;
  }
  if (!get) {
    *response = refused(405, "Method Not Allowed");
    return true;
  }
  // What is asked is checked before the folder is read.
  std::string name, kind;
  const bool sheet = route.rfind("results/sheet/", 0) == 0, cards = route.rfind("results/cards/", 0) == 0;
  if (sheet || cards) {
    // The search starts at 8, the length of "results/", and so finds the slash after "sheet" or
    // "cards": "results/sheet/BIRDS.txt" leaves "BIRDS.txt".
    const std::string file = route.substr(route.find('/', 8) + 1);
    const size_t dot = file.rfind('.');
    // Without a dot both parts are empty, and the empty name is refused by the next test.
    name = dot == std::string::npos ? "" : file.substr(0, dot);
    kind = dot == std::string::npos ? "" : file.substr(dot + 1);
    // Only a file name by the tool's rules ever reaches the folder.
    if (!quizrules::is_valid_file_name(name)) {
      *response = refused(400, "a file name is 1 to 8 letters, digits or _");
      return true;
    }
    // class_sheet() relies on this: it tests for tsv and prn and treats what is left as txt.
    if (sheet ? (kind != "txt" && kind != "prn") : kind != "tsv") {
      *response = refused(404, "Not Found");
      return true;
    }
  } else if (route != "results" && route != "results/results.csv" && route != "results/items.csv") {
    *response = refused(404, "Not Found");
    return true;
  }
  // Other routes have been refused by now, so the last branch below is reached only by sheets and
  // cards, with name and kind set.
  quizrules::ResultsData data;
  std::string period;
  // The refusal is already in the response, so the request counts as handled.
  if (!read_period(request, folder, fs, &data, &period, response)) return true;
  if (route == "results")
    *response = json_answer(200, summaries(data, period, folder, fs));
  else if (route == "results/results.csv")
    *response = download("results-" + period + ".csv", "text/csv; charset=utf-8", quizrules::results_csv(data));
  else if (route == "results/items.csv")
    *response = download("items-" + period + ".csv", "text/csv; charset=utf-8",
                         quizrules::items_csv(quizrules::items_by_miss_rate(data)));
  else
    *response = class_sheet(data, name, kind, period, folder, fs);
  return true;
}

}  // namespace workshop
