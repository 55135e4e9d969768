// The program's entry: command line, start-up, main loop, shut-down.
#pragma once

#include "frame/program_state.h"

#include <string>

// Runs the whole program on the given console and printer and returns its
// exit code (always 0). Only main() exits.
int main_routine(int argc, char** argv, console::Console& console, printer::Printer& printer);

void read_command_line(ProgramState& s, int argc, char** argv);
bool start_up(ProgramState& s);
