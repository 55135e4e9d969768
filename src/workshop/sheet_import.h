// What an import makes, for the workshop's page: pasted cells, an uploaded
// CSV, spreadsheet or .quiz source, read by the quiz rules' own readers
// into a form, with what was done to the cells and what stopped the import.
// Nothing is written.
#pragma once

#include <string>
#include <string_view>

#include "workshop/quiz_form.h"

namespace workshop {

// The most findings or messages one answer lists; then "and N more".
inline constexpr size_t kMaxListed = 100;

// An uploaded file: its kind found from its bytes first (a .quiz source
// saved as .txt is one), then from its name.
Json import_file(std::string_view bytes, const std::string& name);

// Cells pasted from a spreadsheet (tab-separated rows).
Json import_pasted(std::string_view pasted);

// A .quiz source given as text.
Json import_text_source(std::string_view text);

// At most kMaxListed of `messages`, then "and N more".
Json bounded(const Json& messages);

}  // namespace workshop
