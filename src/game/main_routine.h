// The program's entry: command line, start-up, main loop, shut-down.
#pragma once

#include <functional>
#include <string>

#include "game/program_state.h"

// Runs the whole program on the given console and printer and returns its
// exit code (always 0). Only main() exits. `on_fatal` runs after the table
// kit has shown a memory error and must end the program with status 1; when
// empty, std::exit(1) is called. `file_system`, when given, is the table
// kit's way to the disk (tests make its writes fail).
int main_routine(int argc, char** argv, console::Console& console, printer::Printer& printer,
                 std::function<void()> on_fatal = {}, xbase::FileSystem* file_system = nullptr);

void read_command_line(ProgramState& s, int argc, char** argv);
bool start_up(ProgramState& s);
void main_loop(ProgramState& s);
// Clears the screen and closes every table; `window_set_exists` is false on
// the way out of a failed start-up.
void shut_down(ProgramState& s, bool window_set_exists);
