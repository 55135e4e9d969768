/*
 * Answers the workshop's requests: its two pages, the exchange of the key for a session, and the
 * JSON and download routes that read or change the data folder. body_limit judges a request by its
 * head, then handle serves the pages without a session and asks for one, and for a change also the
 * CSRF token, before api is reached. The sessions and wrong-key counts are shared between requests
 * and used only under the access_ lock, which is released before api runs. JSON answers from api
 * pass through workshop_words on their way out.
 */
#include "workshop/workshop_routes.h"

#include <sstream>

#include "web/server/page_policy.h"
#include "web/server/request_rules.h"
#include "web/server/server_events.h"
#include "quizrules/csv_source.h"
#include "quizrules/cp437_text.h"
#include "quizrules/data_directory.h"
#include "quizrules/directory_checker.h"
#include "quizrules/quiz_limits.h"
#include "quizrules/quiz_rules.h"
#include "quizrules/quiz_version.h"
#include "quizrules/source_writer.h"
#include "quizrules/text_source.h"
#include "workshop/catalogue_findings.h"
#include "workshop/previews.h"
#include "workshop/sheet_import.h"
#include "workshop/quiz_form.h"
#include "workshop/results_routes.h"
#include "workshop/study_cards.h"
#include "workshop/workshop_page.h"

namespace workshop {
namespace {

using web::HandlerRequest;
using web::HandlerResponse;

constexpr const char* kCookie = "gw_workshop";
// handle compares an answer's type with this text to decide whether its body is reworded, so JSON
// answers must carry exactly this type.
constexpr const char* kJson = "application/json; charset=utf-8";
constexpr const char* kApi = "/workshop/api/";

// Bytes that are not valid UTF-8 are replaced in the output; by default dump would throw on them.
HandlerResponse json_answer(int status, const Json& body) {
  HandlerResponse r;
  r.status = status;
  r.content_type = kJson;
  r.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  return r;
}

HandlerResponse refused(int status, const std::string& message) { return json_answer(status, {{"error", message}}); }

HandlerResponse forbidden() { return refused(403, "Forbidden"); }

// The name goes between the quotes as it is, so it must hold no quote or line break. The callers
// here pass fixed names or a stem that passed is_valid_file_name.
HandlerResponse download(const std::string& name, const char* type, std::string body) {
  HandlerResponse r;
  r.content_type = type;
  r.body = std::move(body);
  r.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + name + "\"");
  return r;
}

// The value of the cookie `name` in a Cookie header.
std::string_view cookie_value(std::string_view header, std::string_view name) {
  // For "a=1; gw_workshop=xyz" the first round skips "a=1", the second drops the blank and returns
  // "xyz". The result is a view into `header` and lives no longer than it.
  while (!header.empty()) {
    const size_t semi = header.find(';');
    std::string_view part = header.substr(0, semi);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    // The first '=' parts name and value, so a value may hold further ones.
    const size_t eq = part.find('=');
    if (eq != std::string_view::npos && part.substr(0, eq) == name) return part.substr(eq + 1);
    if (semi == std::string_view::npos) break;
    header.remove_prefix(semi + 1);
  }
  return {};
}

bool same_origin(const HandlerRequest& request) {
  return web::origin_matches(request.header("origin"), request.origin);
}

// Parsing does not throw: text that is not JSON gives a discarded value, which callers must test
// for or read through text_of.
Json parse_body(const HandlerRequest& request) { return Json::parse(request.body, nullptr, false); }

// A body that is no object, a missing field and a field that is not a string all give the empty
// text.
std::string text_of(const Json& body, const char* name) {
  auto it = body.find(name);
  return body.is_object() && it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only a to z are changed; other bytes, such as those of UTF-8 letters, stay as they are.
std::string upper_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string base_name(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The byte order mark lets spreadsheet programs take the file for UTF-8. Four commas make a row of
// five empty cells, and there are as many rows as a quiz needs items at least.
std::string blank_template() {
  std::string out = "\xEF\xBB\xBF" + quizrules::csv_header_row();
  for (int i = 0; i < quizrules::kMinItems; ++i) out += ",,,,\r\n";
  return out;
}

// A finding of the folder's check as the workshop shows it: the file by its
// name alone, the kind said by the page.
std::string finding_words(const quizrules::Finding& f) {
  // A record of 0 means the finding is about the file as a whole, and then no record is named.
  return base_name(f.file) + (f.record > 0 ? " record " + std::to_string(f.record) : std::string()) + ": " + f.message;
}

// The search goes on behind the text just put in, so a `to` that contains `from` cannot make it
// run forever.
void replace_all(std::string* text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size()))
    text->replace(at, from.size(), to);
}

// An answer in the workshop's words: no path of the server's folders (the
// data folder is "the data folder", its files go by their names) and none
// of the command line's.
std::string workshop_words(std::string body, const std::string& folder) {
  // Slashes at the end are cut so that "/srv/quiz/" and "/srv/quiz" are found alike; a folder of
  // "/" alone is kept.
  std::string dir = folder;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // The longer phrases must go first. Were the bare folder replaced before the folder with its
  // slash, "/srv/quiz/FILE" would become "the data folder/FILE" instead of "FILE", and the hint
  // that holds the folder's path would no longer be found. The two phrases about adding stand in
  // the same order.
  replace_all(&body, " (gridwit-quiz new " + dir + " makes one)", "");
  replace_all(&body, dir + "/", "");
  replace_all(&body, dir, "the data folder");
  replace_all(&body, "add it again with gridwit-quiz add", "publish it again here");
  replace_all(&body, "gridwit-quiz add", "a publish");
  return body;
}

// A publish refused because the folder's quiz is not the one the form was
// made from: 409 with what the folder holds now, for the page to show
// beside the teacher's edits. Nothing was written.
HandlerResponse publish_conflict(const quizrules::Quiz& quiz, const quizrules::AddResult& result,
                                 const std::string& error) {
  // Called only when there is a conflict, so what is neither in use nor removed is a changed quiz.
  const char* kind = result.conflict == quizrules::AddConflict::kInUse     ? "in_use"
                     : result.conflict == quizrules::AddConflict::kRemoved ? "removed"
                                                                           : "changed";
  Json answer = {{"error", error + "; nothing was written"}, {"conflict", kind}, {"file_name", quizrules::upper_file_name(quiz.file_name)}};
  // JSON null tells the page that the folder gave no current version.
  answer["version"] = result.current_version.empty() ? Json(nullptr) : Json(result.current_version);
  return json_answer(409, answer);
}

}  // namespace

WorkshopRoutes::WorkshopRoutes(std::string folder, std::string key) : folder_(std::move(folder)), key_(std::move(key)) {}

// Decides from the head alone how many bytes of body a request may bring. The key exchange has its
// own limit because no session exists yet; any other change gets kUploadLimit with a live session
// and 0 without one. Asking here already counts as a use of the session. The CSRF token is not
// looked at until handle.
size_t WorkshopRoutes::body_limit(const HandlerRequest& head) {
  if (head.method == "GET" || head.method == "HEAD") return 0;
  if (head.path == std::string(kApi) + "session" && head.method == "POST") return kKeyExchangeLimit;
  std::lock_guard<std::mutex> hold(access_);
  const Session* session = sessions_.use(cookie_value(head.header("cookie"), kCookie), Sessions::Clock::now());
  return session != nullptr ? kUploadLimit : 0;
}

// The order of the checks matters: pages need no session, the key exchange makes one, and
// everything after that needs one.
HandlerResponse WorkshopRoutes::handle(const HandlerRequest& request) {
  const std::string& path = request.path;
  if (path == "/workshop" || path == "/workshop/") {
    if (request.method != "GET" && request.method != "HEAD") return refused(405, "Method Not Allowed");
    // Page and policy are made once, at the first request, and kept. The policy is worked out from
    // the page's own text, so the two must be made from the same string.
    static const std::string page = workshop_page();
    static const std::string policy = web::content_security_policy(page);
    HandlerResponse r;
    r.content_type = "text/html; charset=utf-8";
    r.body = page;
    r.headers.emplace_back("Content-Security-Policy", policy);
    return r;
  }
  if (path == "/workshop/results") {
    if (request.method != "GET" && request.method != "HEAD") return refused(405, "Method Not Allowed");
    // The same pairing of page and policy as above, for the Results page.
    static const std::string page = results_page();
    static const std::string policy = web::content_security_policy(page);
    HandlerResponse r;
    r.content_type = "text/html; charset=utf-8";
    r.body = page;
    r.headers.emplace_back("Content-Security-Policy", policy);
    return r;
  }
  if (path.rfind(kApi, 0) != 0) return refused(404, "Not Found");
  const std::string route = path.substr(std::string_view(kApi).size());
  // Must come before the session check, since the caller has no session yet. A GET of the same
  // route goes on and gets the token of its session.
  if (route == "session" && request.method == "POST") return open_session(request);

  // The token is copied out under the lock, because another request may erase the session as soon
  // as the lock is released.
  std::string csrf;
  {
    std::lock_guard<std::mutex> hold(access_);
    const Session* session = sessions_.use(cookie_value(request.header("cookie"), kCookie), Sessions::Clock::now());
    if (session == nullptr) return forbidden();
    csrf = session->csrf;
  }
  if (request.method != "GET" && request.method != "HEAD") {
    // A change: only from the workshop's own page, which alone knows the
    // session's token.
    if (!same_origin(request) || !same_secret(request.header("x-csrf-token"), csrf)) return forbidden();
  }
  // Lets a page that was loaded again, and has only its cookie, get the token back.
  if (route == "session") return json_answer(200, {{"csrf", csrf}});
  HandlerResponse r = api(request, route);
  // Downloads are left byte for byte; only JSON is reworded.
  if (r.content_type == kJson) r.body = workshop_words(std::move(r.body), folder_);
  return r;
}

// The lock is held from the block check to the new session, so two requests cannot interleave
// between looking at the count and raising it. A request from another origin is turned away first
// and is not counted as a wrong key.
HandlerResponse WorkshopRoutes::open_session(const HandlerRequest& request) {
  std::lock_guard<std::mutex> hold(access_);
  const auto now = Sessions::Clock::now();
  if (!same_origin(request)) return forbidden();
  const std::string& address = request.origin.address;
  // Asked before the key is compared, so a blocked address is refused even with the right key.
  if (wrong_keys_.blocked(address, now)) {
    web::server_events().refused(web::Refusal::kWrongKeys, address);
    return refused(429, "Too many wrong keys; try again in a few minutes");
  }
  const Json body = parse_body(request);
  // A body that is not JSON or has no key text is compared like any other text and counted when it
  // differs.
  if (!same_secret(text_of(body, "key"), key_)) {
    web::server_events().workshop_wrong_key(address, wrong_keys_.wrong(address, now), WrongKeys::kMostWrong);
    return forbidden();
  }
  const std::string id = sessions_.open(now);
  if (id.empty()) return refused(503, "No session can be made now");
  // The session was opened under this same lock and with the same `now`, so it is found.
  const Session* session = sessions_.use(id, now);
  web::server_events().workshop_login(address);
  HandlerResponse r = json_answer(200, {{"csrf", session->csrf}});
  // No lifetime of its own: the session lapses here, 12 hours after its
  // last use, however long it is used.
  std::string cookie = std::string(kCookie) + "=" + id + "; Path=/workshop; HttpOnly; SameSite=Strict";
  // Browsers do not send a Secure cookie back over plain http, so the mark is added only when the
  // request came by https through a proxy.
  if (request.origin.scheme == "https" && request.origin.through_proxy) cookie += "; Secure";
  r.headers.emplace_back("Set-Cookie", cookie);
  return r;
}

// Routes are tried in groups: the Results part, the GET routes, the two whose body is a raw file,
// and last those whose body is a JSON object. A new route must stand in the group that fits its
// body.
HandlerResponse WorkshopRoutes::api(const HandlerRequest& request, const std::string& route) {
  const bool get = request.method == "GET" || request.method == "HEAD";
  // Collects what the DataDirectory reports while it works; only a failed publish shows it.
  std::ostringstream kit_errors;
  HandlerResponse results;
  if (results_route(request, route, folder_, disk_, &results)) return results;

  if (get && route == "catalogue") {
    // The last argument is true in the routes that only read the folder and false in publish,
    // restore and remove.
    quizrules::DataDirectory dir(folder_, disk_, kit_errors, true);
    std::vector<quizrules::CatalogueEntry> entries;
    std::string error;
    if (!dir.read_catalogue(&entries, &error)) return refused(500, error);
    const std::vector<quizrules::Finding> findings = quizrules::check_data_directory(folder_, disk_);
    Json quizzes = Json::array();
    // Marks the findings shown beside a quiz; those left unmarked are listed for the folder as a
    // whole, so that none is lost.
    std::vector<bool> placed(findings.size(), false);
    for (const quizrules::CatalogueEntry& e : entries) {
      const quizrules::QuizFileNames names(e.file_name);
      Json found = Json::array();
      for (size_t i = 0; i < findings.size(); ++i) {
        // Both sides are compared in upper case and without folders, as a finding may carry a
        // path.
        const std::string file = upper_ascii(base_name(findings[i].file));
        if (file != names.data_table && file != names.data_index && file != names.clue_table &&
            file != names.clue_index && file != names.intro)
          continue;
        placed[i] = true;
        found.push_back({{"kind", findings[i].kind == quizrules::Finding::Kind::kProblem ? "problem" : "warning"},
                         {"message", finding_words(findings[i])}});
      }
      // A quiz that cannot be read stays in the list with 0 clue lines, and its findings stand
      // beside it.
      int clue_lines = 0;
      quizrules::Quiz quiz;
      std::string ignored;
      if (dir.read_quiz(e.file_name, &quiz, &ignored))
        for (const quizrules::Item& item : quiz.items) clue_lines += static_cast<int>(item.clues.size());
      quizzes.push_back({{"title", quizrules::to_utf8(e.title)},
                         {"file_name", quizrules::to_utf8(e.file_name)},
                         {"items", dir.live_item_count(e.file_name)},
                         {"clue_lines", clue_lines},
                         {"high_score", e.high_score},
                         {"next_item", e.next_item},
                         {"findings", found}});
    }
    Json general = Json::array();
    for (size_t i = 0; i < findings.size(); ++i)
      if (!placed[i])
        general.push_back({{"kind", findings[i].kind == quizrules::Finding::Kind::kProblem ? "problem" : "warning"},
                           {"message", finding_words(findings[i])}});
    return json_answer(200, {{"quizzes", quizzes}, {"findings", general}});
  }

  if (get && route == "trash") {
    quizrules::DataDirectory dir(folder_, disk_, kit_errors, true);
    std::vector<quizrules::TrashEntry> entries;
    std::string error;
    if (!dir.list_trash(&entries, &error)) return refused(500, error);
    Json list = Json::array();
    for (const quizrules::TrashEntry& e : entries)
      list.push_back({{"name", e.name},
                      {"title", quizrules::to_utf8(e.record.title)},
                      {"file_name", e.record.file_name},
                      {"high_score", e.record.high_score},
                      {"next_item", e.record.next_item},
                      {"items", e.items},
                      {"when", e.when}});
    return json_answer(200, {{"removed", list}});
  }

  if (get && route == "status") {
    const web::ServerEvents& events = web::server_events();
    return json_answer(200, {{"games_running", events.running()}, {"refusals_today", events.refusals_today()}});
  }
  if (get && route == "template.csv") return download("template.csv", "text/csv; charset=utf-8", blank_template());

  // Both routes name a quiz and share the reading below. "quiz/SPACE" leaves `kind` empty and gets
  // the form, while "download/SPACE.csv" is split at its last dot into SPACE and csv.
  if (get && (route.rfind("quiz/", 0) == 0 || route.rfind("download/", 0) == 0)) {
    std::string name = route.substr(route.find('/') + 1);
    std::string kind;
    if (route.rfind("download/", 0) == 0) {
      const size_t dot = name.rfind('.');
      if (dot == std::string::npos) return refused(404, "Not Found");
      kind = name.substr(dot + 1);
      name = name.substr(0, dot);
    }
    // Only a file name by the tool's rules ever reaches the folder.
    if (!quizrules::is_valid_file_name(name)) return refused(400, "a file name is 1 to 8 letters, digits or _");
    quizrules::DataDirectory dir(folder_, disk_, kit_errors, true);
    quizrules::Quiz quiz;
    std::string error;
    if (!dir.read_quiz(name, &quiz, &error)) return refused(404, error);
    // The version goes out with the form so that a later publish can send it back and be checked
    // against the folder.
    if (kind.empty()) return json_answer(200, {{"quiz", quiz_to_form(quiz)}, {"version", quizrules::quiz_version(quiz)}});
    const std::string stem = upper_ascii(name);
    if (kind == "quiz") {
      std::string text;
      std::vector<std::string> problems;
      // Not every quiz fits the text form; the answer then lists each problem and points to the
      // CSV form.
      if (!quizrules::write_text_source(quiz, &text, &problems)) {
        std::string message = "the text form cannot hold this quiz (the CSV form does):";
        for (const std::string& p : problems) message += " " + p + ";";
        return refused(409, message);
      }
      return download(stem + ".quiz", "text/plain; charset=utf-8", text);
    }
    if (kind == "csv") return download(stem + ".csv", "text/csv; charset=utf-8", quizrules::write_csv_source(quiz));
    if (kind == "tsv") return download(stem + "-cards.tsv", "text/tab-separated-values; charset=utf-8", quiz_cards(quiz));
    return refused(404, "Not Found");
  }

  // No GET or HEAD passes this line, so whatever follows has had its origin and token checked by
  // handle.
  if (get) return refused(404, "Not Found");
  // This route and the next must stand before parse_body, because their bodies are files and not
  // JSON.
  if (route == "import-file") {
    // The body is the file as it was chosen, in whatever encoding it has.
    return json_answer(200, import_file(request.body, std::string(request.header("x-file-name"))));
  }
  if (route == "study-cards") {
    // The body is the study sheet itself, as the game printed it.
    int items = 0;
    std::string cards = study_sheet_cards(request.body, &items);
    if (items == 0) return refused(422, "no missed item was found in that study sheet");
    return download("study-cards.tsv", "text/tab-separated-values; charset=utf-8", std::move(cards));
  }
  const Json body = parse_body(request);
  // The routes below rely on an object: value would throw on any other kind of JSON.
  if (body.is_discarded() || !body.is_object()) return refused(400, "the request is not a JSON object");

  // Findings are the result here and no failure, so the status is 200 even when `sound` is false.
  if (route == "check") {
    quizrules::Quiz quiz;
    std::vector<FormFinding> findings;
    const bool sound = quiz_from_form(body.value("quiz", Json::object()), &quiz, &findings);
    quizrules::DataDirectory dir(folder_, disk_, kit_errors, true);
    std::vector<quizrules::CatalogueEntry> entries;
    std::string ignored;
    // When the catalogue cannot be read, only the findings that need it are left out; those of the
    // form are still answered.
    if (dir.read_catalogue(&entries, &ignored)) add_catalogue_findings(entries, quiz, text_of(body, "editing"), &findings);
    return json_answer(200, {{"sound", sound}, {"findings", bounded(to_json(findings))}});
  }

  if (route == "preview") {
    quizrules::Quiz quiz;
    std::vector<FormFinding> findings;
    // The result is ignored on purpose: a quiz still being written has findings, yet what it holds
    // so far can be drawn.
    quiz_from_form(body.value("quiz", Json::object()), &quiz, &findings);
    console::CellGrid screen;
    bool drawn = false;
    if (text_of(body, "what") == "intro") {
      drawn = preview_intro(quiz, &screen);
    } else {
      const Json item = body.value("item", Json(0));
      // The kind is tested first because value with a bool default throws when the field holds
      // something else; such a field counts as false.
      const bool all = body.value("all_at_once", Json(false)).is_boolean() && body.value("all_at_once", false);
      // An item sent as a negative number, a fraction or a text is not drawn, and the page gets a
      // null screen.
      if (item.is_number_unsigned()) drawn = preview_clues(quiz, item.get<size_t>(), all, &screen);
    }
    if (!drawn) return json_answer(200, {{"screen", nullptr}});
    return json_answer(200, {{"screen", screen_to_json(screen)}});
  }

  if (route == "import") {
    const std::string kind = text_of(body, "kind");
    const std::string text = text_of(body, "text");
    if (kind == "quiz") return json_answer(200, import_text_source(text));
    if (kind == "paste") return json_answer(200, import_pasted(text));
    // The name is made up to have an ending other than .quiz, so only the text itself can make
    // import_file take it for the text form.
    if (kind == "csv") return json_answer(200, import_file(text, "upload.csv"));
    return refused(400, "import wants kind quiz, csv or paste");
  }

  // The form is checked before the folder is opened, the version is compared as part of the add,
  // and the event is recorded only once the quiz is written.
  if (route == "publish") {
    quizrules::Quiz quiz;
    std::vector<FormFinding> findings;
    if (!quiz_from_form(body.value("quiz", Json::object()), &quiz, &findings))
      return json_answer(422, {{"error", "the quiz has problems; nothing was written"},
                               {"findings", bounded(to_json(findings))}});
    // The version the form was made from: none (null or absent) for a new quiz.
    auto version = body.find("version");
    // A version that is not a string is treated like an absent one.
    const std::string expected = version != body.end() && version->is_string() ? version->get<std::string>() : "";
    quizrules::DataDirectory dir(folder_, disk_, kit_errors, false);
    quizrules::AddResult result;
    std::string error;
    if (!dir.add(quiz, &result, &error, &expected)) {
      // A conflict gets its own answer, with the folder's version for the page; any other failure
      // gives the error and what the DataDirectory reported.
      if (result.conflict != quizrules::AddConflict::kNone) return publish_conflict(quiz, result, error);
      const std::string more = kit_errors.str();
      return refused(409, error + (more.empty() ? std::string() : " (" + more + ")") + "; the folder is unchanged");
    }
    web::server_events().quiz_published(quizrules::upper_file_name(quiz.file_name), request.origin.address,
                                        result.replaced);
    quizrules::Quiz written;
    std::string ignored;
    // The version returned is that of the quiz as read back from the folder, so the page's next
    // publish is compared with what is really stored. The version of the quiz as sent serves only
    // when reading back fails.
    std::string now = quizrules::quiz_version(quiz);
    if (dir.read_quiz(quiz.file_name, &written, &ignored)) now = quizrules::quiz_version(written);
    return json_answer(200, {{"file_name", quizrules::upper_file_name(quiz.file_name)},
                             {"replaced", result.replaced},
                             {"high_score", result.high_score},
                             {"items", quiz.items.size()},
                             {"version", now},
                             {"trashed", result.trashed}});
  }

  if (route == "restore") {
    const std::string name = text_of(body, "name");
    // The name comes from the request, so its form is checked before it is used in the folder.
    if (!quizrules::is_trash_name(name)) return refused(400, "that is not the name of a removed quiz");
    quizrules::DataDirectory dir(folder_, disk_, kit_errors, false);
    quizrules::CatalogueEntry restored;
    std::string trashed, error;
    // `trashed` is filled by the restore and handed to the page along with the restored entry.
    if (!dir.restore(name, &restored, &trashed, &error)) return refused(409, error);
    web::server_events().quiz_restored(restored.file_name, request.origin.address);
    return json_answer(200, {{"file_name", restored.file_name},
                             {"title", quizrules::to_utf8(restored.title)},
                             {"high_score", restored.high_score},
                             {"trashed", trashed}});
  }

  if (route == "remove") {
    const std::string name = text_of(body, "file_name");
    if (!quizrules::is_valid_file_name(name)) return refused(400, "a file name is 1 to 8 letters, digits or _");
    // Case does not matter: "space" confirms the removal of SPACE. An absent confirmation is empty
    // and matches no valid name.
    if (upper_ascii(text_of(body, "confirm")) != upper_ascii(name))
      return refused(400, "a removal is confirmed by naming the quiz's file name again");
    quizrules::DataDirectory dir(folder_, disk_, kit_errors, false);
    std::string error, trashed;
    if (!dir.remove(name, &error, &trashed)) return refused(409, error);
    web::server_events().quiz_removed(upper_ascii(name), request.origin.address);
    // `trashed` comes from the removal itself, so the page can name what was put aside without
    // asking for the trash list.
    return json_answer(200, {{"removed", upper_ascii(name)}, {"folder", quizrules::kRemovedFolder}, {"trashed", trashed}});
  }

  // Reached by an unknown route with a JSON object as its body; with any other body the answer was
  // 400 above.
  return refused(404, "Not Found");
}

}  // namespace workshop
