// The printer on this machine. GRIDWIT_PRINTER names the destination of the
// printer stream:
//   a path      the stream is appended to that file, or written to a device
//               such as /dev/usb/lp0;
//   |command    the stream is piped into a print command, e.g. "|lp -d desk";
//   unset/empty the stream is appended to GWSTUDY.PRN in the current folder.
// A destination that can be opened for writing, or a command found on PATH,
// reports kPrinterReady; anything else kPrinterNotReady.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/printer/printer.h"

namespace printer {

inline constexpr const char* kPrinterVariable = "GRIDWIT_PRINTER";
inline constexpr const char* kDefaultPrinterFile = "GWSTUDY.PRN";

// The printer that GRIDWIT_PRINTER names, read once now. A print command is
// waited for (a full pipe, its end) only while `stop_waiting` is false, so a
// program that is ending does not hang on a slow command; the command then
// goes on with what it was given.
std::unique_ptr<Printer> make_system_printer(std::function<bool()> stop_waiting = {});
// The printer for a destination written as GRIDWIT_PRINTER would hold it.
std::unique_ptr<Printer> make_printer_for(const std::string& destination,
                                          std::function<bool()> stop_waiting = {});

// Splits a print command into its words: blanks and tabs separate words;
// '...' keeps everything literally, "..." keeps everything but a backslash
// before " or \; a backslash outside quotes keeps the next character. No
// other expansion is made: the command runs without a shell. False when a
// quote is left open.
bool split_command(const std::string& command, std::vector<std::string>& words);

// The program that execvp would run for `name`: the name itself when it
// holds a '/', else the first executable file of that name on PATH. Empty
// when there is none.
std::string find_on_path(const std::string& name);

}  // namespace printer
