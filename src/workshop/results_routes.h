// The workshop's Results part: the class results of the data folder as the
// Results page asks for them, their downloads (CSV, the class study sheet,
// study cards) and their clearing. Reached only through the workshop's
// routes, after its session (and for a change its CSRF token) is checked.
#pragma once

#include <string>

#include "web/server/route_handler.h"
#include "xbase/file_system.h"

namespace workshop {

// The Results page itself.
std::string results_page();

// True when `route` (after /workshop/api/) is one of the Results part's:
//   GET  results?period=today|week|all       the summaries, as JSON
//   GET  results/results.csv?period=...      one line per player of a game
//   GET  results/items.csv?period=...        the item statistics
//   GET  results/sheet/QUIZ.txt|.prn?period= the class study sheet
//   GET  results/cards/QUIZ.tsv?period=...   its items as study cards
//   POST results/clear {what: player|quiz|all, name, confirm}
// and then `*response` is the answer.
bool results_route(const web::HandlerRequest& request, const std::string& route, const std::string& folder,
                   xbase::FileSystem& fs, web::HandlerResponse* response);

}  // namespace workshop
