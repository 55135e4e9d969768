#include "workshop/workshop_page.h"

// Written by the build from page/workshop.html.
extern const char gridwit_workshop_html[];

namespace workshop {

std::string workshop_page() { return gridwit_workshop_html; }

}  // namespace workshop
