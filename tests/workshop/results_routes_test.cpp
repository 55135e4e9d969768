// The Results part of the workshop over a folder of known results: the
// summaries of a period, the chart and its text, the class study sheet and
// cards of the most missed items, and a clearing that needs its name.
#include "workshop/results_routes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "quizrules/data_directory.h"
#include "quizrules/quiz_test_support.h"
#include "quizrules/results_removal.h"
#include "quizrules/results_tables.h"
#include "quizrules/text_source.h"
#include "quizrules/tool_reporter.h"
#include "workshop/results_chart.h"
#include "xbase/folder_lock.h"

namespace {

using Json = nlohmann::json;

// Each test gets its own scratch folder with one quiz, NUMBERS. add() appends games to it through
// the same library calls a tool would use, and ask() calls the route function directly, so no
// server or socket takes part.
class ResultsRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = scratch_.path() + "/";
    std::ostringstream err;
    quizrules::DataDirectory dir(scratch_.path(), disk_, err, false);
    std::string error;
    ASSERT_TRUE(dir.create(&error)) << error;
    quizrules::Quiz quiz;
    std::vector<quizrules::SourceError> errors;
    // The title holds the three characters that markup must escape, so the JSON, the chart and the
    // sheet can each be checked for their own treatment of it.
    ASSERT_TRUE(quizrules::read_text_source(quiztest::numbered_source(20, "NUMBERS", "Numbers <&>"), "n.quiz", &quiz,
                                            &errors));
    quizrules::AddResult added;
    ASSERT_TRUE(dir.add(quiz, &added, &error)) << error;
  }

  // One player's game of NUMBERS: blocks k hold records k; `missed` were
  // missed, the rest won.
  void add(const std::string& player, int score, const std::vector<int>& missed, xbase::DbfDate date) {
    // Every game holds 16 blocks, all met by the player, so `missed` only has an effect for
    // numbers 1 to 16. A failed ASSERT in here ends add() alone and the calling test goes on.
    quizrules::GameResult g;
    g.date = date;
    g.time = "09:00:00";
    g.quiz = "NUMBERS";
    g.title = "Numbers <&>";
    g.place = "web";
    quizrules::PlayerResult r;
    r.name = player;
    r.score = score;
    for (int k = 1; k <= 16; ++k) {
      quizrules::BlockResult b;
      b.block = k;
      b.record = k;
      b.answer = "Item" + std::to_string(k) + " Part" + std::to_string(k);
      b.outcome = quizrules::BlockOutcome::kWon;
      for (int m : missed)
        if (m == k) b.outcome = quizrules::BlockOutcome::kMissed;
      r.blocks.push_back(b);
    }
    g.players.push_back(r);
    std::ostringstream err;
    quizrules::ToolReporter reporter(err);
    xbase::TableKit kit(reporter);
    xbase::FolderLock lock;
    // The folder lock is taken before the append and held until add() returns.
    lock.acquire(folder_);
    ASSERT_GT(quizrules::append_game_result(kit, folder_, g), 0) << err.str();
  }

  web::HandlerResponse ask(const std::string& method, const std::string& route, const std::string& query = "",
                           const std::string& body = "") {
    web::HandlerRequest request;
    request.method = method;
    request.query = query;
    request.body = body;
    web::HandlerResponse response;
    // The return value says that the route belongs to the Results part, not that the request
    // succeeded: answers of 400, 404 and 405 also come back with true.
    EXPECT_TRUE(workshop::results_route(request, route, scratch_.path(), disk_, &response)) << route;
    return response;
  }

  // Splits the eight digits of first_day_kept(1) into year, month and day. stoi reads in base ten,
  // so a month "08" gives 8 and is not taken as octal.
  static xbase::DbfDate today() {
    const std::string d = quizrules::first_day_kept(1);
    return {std::stoi(d.substr(0, 4)), std::stoi(d.substr(4, 2)), std::stoi(d.substr(6, 2))};
  }

  quiztest::ScratchDir scratch_;
  quiztest::UnsyncedDisk disk_;
  std::string folder_;
};

TEST_F(ResultsRoutesTest, SummariesOfAPeriod) {
  add("Ann", 300, {3}, today());
  add("Bob", 100, {3, 5}, today());
  // Cy's game is years old: it counts in the period "all" but falls outside "today", which is why
  // the number of games below drops from 3 to 2.
  add("Cy", 50, {7}, {2020, 5, 1});
  const Json all = Json::parse(ask("GET", "results").body);
  EXPECT_EQ(all["period"], "all");
  EXPECT_EQ(all["off"], false);
  ASSERT_EQ(all["quizzes"].size(), 1u);
  EXPECT_EQ(all["quizzes"][0]["games"], 3);
  // The scores 50, 100 and 300 have 100 in the middle; the median is text with one decimal, not a
  // number.
  EXPECT_EQ(all["quizzes"][0]["median"], "100.0");
  EXPECT_EQ(all["quizzes"][0]["title"], "Numbers <&>");
  // Item 3 was missed by Ann and by Bob, items 5 and 7 once each, so it leads the list. It was met
  // 3 times because Cy had it too and won it.
  EXPECT_EQ(all["items"][0]["answer"], "Item3 Part3");
  EXPECT_EQ(all["items"][0]["missed"], 2);
  EXPECT_EQ(all["items"][0]["met"], 3);

  const Json today_only = Json::parse(ask("GET", "results", "period=today").body);
  EXPECT_EQ(today_only["quizzes"][0]["games"], 2);
  EXPECT_EQ(today_only["players"].size(), 2u);
  EXPECT_EQ(Json::parse(ask("GET", "results", "period=week").body)["quizzes"][0]["best"], 300);
  EXPECT_EQ(ask("GET", "results", "period=month").status, 400);
  EXPECT_EQ(ask("GET", "results/nothing").status, 404);
  // A route of another part must be declined before the response is touched; the null pointer
  // would show any write to it.
  EXPECT_FALSE(workshop::results_route(web::HandlerRequest{}, "catalogue", folder_, disk_, nullptr));

  ASSERT_TRUE(quizrules::set_results_off(folder_, disk_, true));
  EXPECT_EQ(Json::parse(ask("GET", "results").body)["off"], true);
}

TEST_F(ResultsRoutesTest, TheChartAndItsTextAlternative) {
  quizrules::QuizSummary q;
  q.quiz = "NUMBERS";
  q.title = "Numbers <&>";
  EXPECT_EQ(workshop::scores_chart_text(q), "No scores.");
  // The scores are out of size order on purpose, so the text must keep the order played while
  // still finding the lowest and the highest.
  q.scores = {300, 100, 0};
  const std::string svg = workshop::scores_chart_svg(q, "7");
  EXPECT_NE(svg.find("role=\"img\" aria-labelledby=\"chart-title-7 chart-text-7\""), std::string::npos);
  EXPECT_NE(svg.find("<title id=\"chart-title-7\">Scores of Numbers &lt;&amp;&gt;</title>"), std::string::npos) << svg;
  EXPECT_NE(svg.find("<desc id=\"chart-text-7\">3 scores in the order played: 300, 100, 0. Lowest 0, highest 300.</desc>"),
            std::string::npos);
  EXPECT_EQ(svg.find("Numbers <"), std::string::npos);
  // 70 scores are more than the chart shows. The 49 characters compared below end after the second
  // score, enough to see the count, the note on the last 60 and the start of the list.
  q.scores.assign(70, 5);
  q.scores.back() = 9;
  EXPECT_EQ(workshop::scores_chart_text(q).substr(0, 49), "60 scores (the last 60) in the order played: 5, 5");
  size_t bars = 0;
  // Counting goes by the tag, so the chart may hold no rectangle other than its bars. The SVG is
  // built anew for each search, and positions carry over because equal input gives equal text.
  for (size_t at = workshop::scores_chart_svg(q, "1").find("<rect"); at != std::string::npos;
       at = workshop::scores_chart_svg(q, "1").find("<rect", at + 1))
    ++bars;
  EXPECT_EQ(bars, workshop::kChartBars);
}

TEST_F(ResultsRoutesTest, TheClassSheetAndCardsHoldTheMostMissedFirst) {
  add("Ann", 300, {9}, today());
  add("Bob", 100, {9, 4}, today());
  // The quiz is asked for in lower case, yet the file name offered carries its stored name in
  // capitals.
  const web::HandlerResponse prn = ask("GET", "results/sheet/numbers.prn");
  ASSERT_EQ(prn.status, 200) << prn.body;
  EXPECT_NE(prn.headers[0].second.find("NUMBERS-class-all.PRN"), std::string::npos);
  // The left part is 37 characters and "Class" is 5, so 80 - 37 - 5 = 38 blanks put the word flush
  // with column 80.
  const std::string heading = "    Gridwit Study Sheet - Numbers <&>" + std::string(80 - 37 - 5, ' ') + "Class";
  EXPECT_EQ(prn.body.substr(0, 2 + heading.size() + 1), "\n\n" + heading + "\n");
  // Item 9 was missed twice and item 4 once. The printed numbers 1 and 2 carry the order, so the
  // two positions need not be compared.
  const size_t nine = prn.body.find("    1.) First clue of 9."), four = prn.body.find("    2.) First clue of 4.");
  EXPECT_NE(nine, std::string::npos) << prn.body;
  EXPECT_NE(four, std::string::npos) << prn.body;
  EXPECT_NE(prn.body.find("        -> Item9 Part9\n\n"), std::string::npos);
  EXPECT_EQ(prn.body.back(), '\f');

  EXPECT_EQ(ask("GET", "results/sheet/NUMBERS.txt").body, prn.body) << "ASCII reads the same either way";
  const web::HandlerResponse cards = ask("GET", "results/cards/NUMBERS.tsv");
  EXPECT_EQ(cards.body, "First clue of 9.<br>Last clue of 9.\tItem9 Part9\n"
                        "First clue of 4.<br>Last clue of 4.\tItem4 Part4\n");
  EXPECT_EQ(ask("GET", "results/sheet/NUMBERS.pdf").status, 404);
  // A name that cannot be a quiz name is a bad request (400), while a well-formed name of no quiz
  // is not found (404).
  EXPECT_EQ(ask("GET", "results/sheet/../GW.prn").status, 400);
  EXPECT_EQ(ask("GET", "results/sheet/OTHER.prn").status, 404);
  EXPECT_EQ(ask("GET", "results/sheet/NUMBERS.prn", "period=today").status, 200);
}

TEST_F(ResultsRoutesTest, AClearingNeedsWhatGoesNamedAgain) {
  add("Ann", 300, {9}, today());
  add("Bob", 100, {9, 4}, today());
  EXPECT_EQ(ask("POST", "results/clear", "", R"({"what": "player", "name": "Ann", "confirm": "Bob"})").status, 400);
  EXPECT_EQ(ask("GET", "results/clear").status, 405);
  EXPECT_EQ(ask("POST", "results").status, 405);
  // Both players are still there, so the three refused requests above removed nothing.
  EXPECT_EQ(Json::parse(ask("GET", "results").body)["players"].size(), 2u);
  // The confirmation may differ in case from the name. Ann's single game goes with its 16 block
  // records, which are the two counts in the answer.
  const web::HandlerResponse gone = ask("POST", "results/clear", "", R"({"what": "player", "name": "Ann", "confirm": "ann"})");
  ASSERT_EQ(gone.status, 200) << gone.body;
  EXPECT_EQ(Json::parse(gone.body), Json({{"results", 1}, {"blocks", 16}}));
  EXPECT_EQ(Json::parse(ask("GET", "results").body)["players"][0]["name"], "Bob");
  EXPECT_EQ(ask("POST", "results/clear", "", R"({"what": "all", "confirm": "all"})").status, 200);
  EXPECT_TRUE(Json::parse(ask("GET", "results").body)["quizzes"].empty());
}

}  // namespace
