// The program's entry: start-up, main loop, shut-down.
#pragma once

#include "app/run_options.h"
#include "platform/console/console.h"
#include "platform/printer/printer.h"
#include "app/program.h"

namespace app {

// Runs the whole program on the given console and printer and returns its
// exit code (always 0). Only main() exits.
int main_routine(const RunOptions& options, console::Console& console, printer::Printer& printer);

// Every data file name is put after the data directory, so a folder gets
// its slash here (one already there is kept).
void set_data_directory(Program& s, const std::string& folder);
bool start_up(Program& s);
void main_loop(Program& s);
// Clears the screen and closes every table; `window_set_exists` is false on
// the way out of a failed start-up.
void shut_down(Program& s, bool window_set_exists);

}  // namespace app
