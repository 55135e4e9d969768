// The printer of a browser game: a study sheet's bytes go to the page, which
// offers them as a download. Ready while the page is there.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/printer/printer.h"

namespace printer {

// `send_sheet` takes one whole sheet; `page_there` tells whether the page is
// still connected.
std::unique_ptr<Printer> make_web_printer(std::function<void(std::string_view)> send_sheet,
                                          std::function<bool()> page_there);

}  // namespace printer
