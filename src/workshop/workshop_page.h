// The workshop's page: one HTML document with its style and script, built
// into the program. It holds no data: everything it shows it asks for.
#pragma once

#include <string>

namespace workshop {

std::string workshop_page();

}  // namespace workshop
